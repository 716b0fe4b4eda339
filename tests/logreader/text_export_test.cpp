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
        Sample{"OtherCsv", "name,size,date\r\nSystem.evtx,69632,2024-03-01\r\n", false},
        Sample{"Prose", "Please find the System log attached, as you asked.\r\n", false},
        Sample{"LevelButNoHeader", "Level,Date and Time,Source\r\n", false}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zivirozo::logs
