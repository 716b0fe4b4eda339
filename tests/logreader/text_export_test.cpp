// Text exports of a log are told from other text: they get the hint to
// export the log in a form that keeps the events' data.
#include <gtest/gtest.h>

#include <string>

#include "zivirozo/logs/input.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs {
namespace {

struct Sample {
    const char* name;
    std::string head;
    bool text_export;
};

class TextExports : public ::testing::TestWithParam<Sample> {};

TEST_P(TextExports, AreToldFromOtherText) {
    const std::string& head = GetParam().head;
    EXPECT_EQ(
        is_text_export(std::span(reinterpret_cast<const std::uint8_t*>(head.data()), head.size())),
        GetParam().text_export);
}

std::string utf16(std::string_view text) {
    return "\xFF\xFE" + utf8_to_utf16le(text);
}

INSTANTIATE_TEST_SUITE_P(
    Heads, TextExports,
    ::testing::Values(
        Sample{"ViewerCsv",
               "Level,Date and Time,Source,Event ID,Task Category\r\n"
               "Error,3/1/2024 8:00:14 AM,Halvoren,11,None,\"The driver detected...\"\r\n",
               true},
        Sample{"ViewerTabs", "Level\tDate and Time\tSource\tEvent ID\tTask Category\r\n", true},
        Sample{"ViewerCsvUtf16", utf16("Level,Date and Time,Source,Event ID,Task Category\r\n"),
               true},
        Sample{"ViewerCsvUtf8Mark",
               "\xEF\xBB\xBFLevel,Date and Time,Source,Event ID,Task Category\r\n", true},
        Sample{"OlderViewerCsv",
               "3/1/2004,8:00:14 AM,Halvoren,Error,None,11,N/A,SRV-STOR01,The driver detected\r\n",
               true},
        Sample{"OlderViewerText",
               "01.03.2004\t08:00:14\tTessvik\tWarning\tNone\t11\tN/A\tSRV\tThe driver\r\n", true},
        Sample{"PowerShellTyped",
               "#TYPE System.Diagnostics.Eventing.Reader.EventLogRecord\r\n\"Message\",\"Id\"\r\n",
               true},
        Sample{"PowerShellUntyped",
               "\"Message\",\"Id\",\"Version\",\"ProviderName\",\"RecordId\",\"TimeCreated\"\r\n",
               true},
        Sample{"GetEventLogCsv",
               "\"EventID\",\"MachineName\",\"Data\",\"Index\",\"EntryType\",\"Source\"\r\n", true},
        // Other languages' exports, told by their layout: the words differ.
        Sample{"GermanCsv",
               "Ebene,Datum und Uhrzeit,Quelle,Ereignis-ID,Aufgabenkategorie\r\n"
               "Fehler,01.03.2024 08:00:14,Halvoren,11,Keine,\"Der Treiber hat...\"\r\n",
               true},
        Sample{"GermanSemicolons",
               "Ebene;Datum und Uhrzeit;Quelle;Ereignis-ID;Aufgabenkategorie\r\n"
               "Warnung;01.03.2024 08:00:14;Halvoren;11;Keine;Der Treiber\r\n",
               true},
        Sample{"FrenchTabs",
               "Niveau\tDate et heure\tSource\tID de l\u2019\u00e9v\u00e9nement\tCat\u00e9gorie de "
               "la t\u00e2che\r\nErreur\t01/03/2024 08:00:14\tHalvoren\t11\tAucun\tLe pilote\r\n",
               true},
        Sample{"SpanishCsvUtf16",
               utf16("Nivel,Fecha y hora,Origen,Id. del evento,Categor\u00eda de la tarea\r\n"
                     "Informaci\u00f3n,01/03/2024 8:00:14,Tessvik,11,Ninguno,El controlador\r\n"),
               true},
        Sample{"ItalianCsv",
               "\xEF\xBB\xBFLivello,Data e ora,Origine,ID evento,Categoria attivit\u00e0\n"
               "Errore,01/03/2024 08:00:14,Tessvik,11,Nessuna,Il driver\n",
               true},
        Sample{"PortugueseCsv",
               "N\u00edvel,Data e Hora,Fonte,Identifica\u00e7\u00e3o do Evento,Categoria da "
               "Tarefa\r\nErro,01/03/2024 08:00:14,Halvoren,11,Nenhum,O driver\r\n",
               true},
        Sample{"JapaneseCsvUtf16",
               utf16("\u30ec\u30d9\u30eb,\u65e5\u4ed8\u3068\u6642\u523b,\u30bd\u30fc\u30b9,"
                     "\u30a4\u30d9\u30f3\u30c8 ID,\u30bf\u30b9\u30af\u306e\u30ab\u30c6\u30b4\u30ea"
                     "\r\n\u30a8\u30e9\u30fc,2024/03/01 8:00:14,Halvoren,11,\u306a\u3057,"
                     "\u30c9\u30e9\u30a4\u30d0\u30fc\r\n"),
               true},
        Sample{"ChineseTabs",
               "\u7ea7\u522b\t\u65e5\u671f\u548c\u65f6\u95f4\t\u6765\u6e90\t\u4e8b\u4ef6 "
               "ID\t\u4efb\u52a1\u7c7b\u522b\r\n\u9519\u8bef\t2024/3/1 8:00:14\tTessvik\t11\t"
               "\u65e0\t\u9a71\u52a8\u7a0b\u5e8f\r\n",
               true},
        Sample{"HalfOfTheDayBeforeTheClock",
               "A,B,C,D,E\r\n\uc624\ub958,2024-03-01 \uc624\uc804 8:00:14,Halvoren,11,\uc5c6\uc74c,"
               "x\r\n",
               true},
        Sample{"OlderViewerGerman",
               "01.03.2004,08:00:14,Halvoren,Fehler,Keine,11,Nicht zutreffend,SRV-STOR01,Der "
               "Treiber\r\n",
               true},
        Sample{"OlderViewerJapaneseUtf16",
               utf16("2004/03/01\t8:00:14\tHalvoren\t\u30a8\u30e9\u30fc\t\u306a\u3057\t11\tN/A\tSRV"
                     "\t\u30c9\u30e9\u30a4\u30d0\u30fc\r\n"),
               true},
        // The layout with a field of another shape is some other table.
        Sample{"FiveNamesOverAFileList",
               "name,size,date,owner,kind\r\nSystem.evtx,69632,2024-03-01 08:00,admin,log,x\r\n",
               false},
        Sample{"FiveNamesOverAShortDate",
               "Ebene,Datum und Uhrzeit,Quelle,Ereignis-ID,Aufgabenkategorie\r\n"
               "Fehler,01.03 08:00:14,Halvoren,11,Keine,Der Treiber\r\n",
               false},
        Sample{"FiveNamesOverAWordForTheEvent",
               "Ebene,Datum und Uhrzeit,Quelle,Ereignis-ID,Aufgabenkategorie\r\n"
               "Fehler,01.03.2024 08:00:14,Halvoren,elf,Keine,Der Treiber\r\n",
               false},
        Sample{"SixNamesOverARow",
               "Ebene,Datum und Uhrzeit,Quelle,Ereignis-ID,Aufgabenkategorie,Text\r\n"
               "Fehler,01.03.2024 08:00:14,Halvoren,11,Keine,Der Treiber\r\n",
               false},
        Sample{"OtherCsv", "name,size,date\r\nSystem.evtx,69632,2024-03-01\r\n", false},
        Sample{"Prose", "Please find the System log attached, as you asked.\r\n", false},
        Sample{"LevelButNoHeader", "Level,Date and Time,Source\r\n", false}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zivirozo::logs
