// The XML export reader: the events of an export are those of the .evtx
// holding the same records, in every layout and encoding Windows writes;
// damage is told with its line and column; what could make memory grow is
// refused at once.
#include <gtest/gtest.h>

#include <string>

#include "logwriter/event_mix.h"
#include "logwriter/evtx_writer.h"
#include "logwriter/xml_writer.h"
#include "support/collecting_sink.h"
#include "zivirozo/logs/input.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs {
namespace {

using testing::CollectingSink;

constexpr std::uint32_t kRecords = 400;

template <typename Writer, typename... Style>
Bytes write_events(std::uint32_t records, Style... style) {
    Bytes out;
    BytesOutput output(out);
    Writer writer(output, style...);
    EventMix mix(7);
    for (std::uint32_t i = 0; i < records; ++i) writer.add(mix.next());
    writer.finish();
    return out;
}

Bytes bytes_of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

CollectingSink read_as(LogFormat format, const Bytes& bytes) {
    CollectingSink sink;
    MemorySource source(bytes);
    read_log(format, source, sink);
    return sink;
}

CollectingSink read_xml(std::string_view text) {
    return read_as(LogFormat::kXmlEvents, bytes_of(text));
}

struct Layout {
    const char* name;
    XmlStyle style;
};

class XmlLayouts : public ::testing::TestWithParam<Layout> {};

TEST_P(XmlLayouts, GiveTheEventsOfTheEvtxHoldingTheSameRecords) {
    const Bytes evtx = write_events<EvtxWriter>(kRecords);
    const Bytes xml = write_events<XmlWriter>(kRecords, GetParam().style);
    ASSERT_EQ(recognise(xml), LogFormat::kXmlEvents);
    const CollectingSink from_evtx = read_as(LogFormat::kEvtx, evtx);
    const CollectingSink from_xml = read_as(LogFormat::kXmlEvents, xml);
    EXPECT_EQ(from_xml.all_problems(), "");
    ASSERT_EQ(from_xml.records.size(), from_evtx.records.size());
    for (std::size_t i = 0; i < from_evtx.records.size(); ++i) {
        const LogEvent& want = from_evtx.records[i].event;
        const LogEvent& got = from_xml.records[i].event;
        SCOPED_TRACE("record " + std::to_string(want.record_number));
        EXPECT_EQ(got.record_number, want.record_number);
        EXPECT_EQ(got.time_generated, want.time_generated);
        EXPECT_EQ(got.event_id, want.event_id);
        EXPECT_EQ(got.event_type, want.event_type);
        EXPECT_EQ(got.source, want.source);
        EXPECT_EQ(got.computer, want.computer);
        EXPECT_EQ(got.user_sid, want.user_sid);
        EXPECT_EQ(got.strings, want.strings);
        EXPECT_EQ(got.data, want.data);
    }
}

INSTANTIATE_TEST_SUITE_P(AsWindowsWritesThem, XmlLayouts,
                         ::testing::Values(Layout{"EventViewerUtf8", {true, false}},
                                           Layout{"EventViewerUtf16", {true, true}},
                                           Layout{"QueryStreamUtf8", {false, false}},
                                           Layout{"QueryStreamUtf16", {false, true}}),
                         [](const auto& row) { return std::string(row.param.name); });

// Where a cut falls on the sixth event's line: the five before it are read.
TEST(XmlExport, CutShortGivesTheEventsBeforeTheCutAndItsPlace) {
    for (const bool rooted : {true, false}) {
        SCOPED_TRACE(rooted ? "rooted" : "stream");
        const Bytes whole = write_events<XmlWriter>(20, XmlStyle{rooted, false});
        const std::string text(whole.begin(), whole.end());
        // Line of the sixth event: after the declaration and <Events> line when rooted.
        std::size_t at = 0;
        const int line = rooted ? 8 : 6;
        for (int i = 1; i < line; ++i) at = text.find('\n', at) + 1;
        const std::size_t cut = at + 40;  // inside <System>'s first tags
        const CollectingSink sink = read_xml(text.substr(0, cut));
        EXPECT_EQ(sink.records.size(), 5u);
        ASSERT_EQ(sink.problems.size(), 1u) << sink.all_problems();
        EXPECT_EQ(sink.problems[0].rfind("line " + std::to_string(line) + ", column ", 0), 0u)
            << sink.problems[0];
        EXPECT_NE(sink.problems[0].find("cut short"), std::string::npos) << sink.problems[0];
    }
}

TEST(XmlExport, DamageInTheMiddleIsToldWithItsLineAndColumn) {
    const CollectingSink sink = read_xml(
        "<Events>\n<Event><System><Provider Name='Halvoren'/></System></Event>\n"
        "<Event><System></Sys></Event></Events>");
    EXPECT_EQ(sink.records.size(), 1u);
    ASSERT_EQ(sink.problems.size(), 1u);
    EXPECT_EQ(sink.problems[0],
              "line 3, column 18: an element is closed by another element's end tag");
}

// A stream of events is given a root of its own: the places it tells are
// still the file's, on the declaration's line too.
TEST(XmlExport, PlacesInARootlessStreamAreTheFilesOwn) {
    const CollectingSink sink = read_xml("<?xml version='1.0'?><Event></Evnt>");
    ASSERT_EQ(sink.problems.size(), 1u);
    EXPECT_EQ(sink.problems[0].substr(0, 18), "line 1, column 31:");
}

struct Refusal {
    const char* name;
    std::string xml;
    const char* what;
};

std::string nested(std::size_t depth) {
    std::string out = "<Events><Event>";
    for (std::size_t i = 0; i < depth; ++i) out += "<a>";
    return out;
}

class Refused : public ::testing::TestWithParam<Refusal> {};

// Refused where they start: the reader never holds more than a piece of them.
TEST_P(Refused, AtOnceWithNoEventRead) {
    const CollectingSink sink = read_xml(GetParam().xml);
    EXPECT_TRUE(sink.records.empty());
    ASSERT_EQ(sink.problems.size(), 1u) << sink.all_problems();
    EXPECT_NE(sink.problems[0].find(GetParam().what), std::string::npos) << sink.problems[0];
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, Refused,
    ::testing::Values(
        Refusal{
            "EntityExpansion",
            "<?xml version='1.0'?>\n<!DOCTYPE Events [<!ENTITY a 'aaaaaaaaaa'>"
            "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'><!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;'>]>"
            "\n<Events><Event><EventData><Data>&c;</Data></EventData></Event></Events>",
            "document type declaration"},
        Refusal{"DeepNesting", nested(1'000'000), "nested more than 64 deep"},
        Refusal{"EndlessTag",
                "<Events><Event><System><Provider Name='" + std::string(17 << 20, 'x'),
                "longer than 16 MiB"},
        Refusal{"UndefinedEntity", "<Events><Event>&bomb;</Event></Events>",
                "entity that is not defined"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(XmlExport, AnEventBeyondWhatALogHoldsIsSkippedAndReadingGoesOn) {
    const std::string huge(5 << 20, 'x');
    const CollectingSink sink = read_xml(
        "<Events>\n<Event><EventData><Data>" + huge +
        "</Data></EventData></Event>\n<Event><System><Provider Name='Tessvik'/></System></Event>"
        "</Events>");
    ASSERT_EQ(sink.records.size(), 1u);
    EXPECT_EQ(sink.records[0].event.source, "Tessvik");
    ASSERT_EQ(sink.problems.size(), 1u);
    EXPECT_EQ(sink.problems[0].rfind("event at line 2: its texts exceed 4 MiB", 0), 0u);
}

// Events logged with a manifest carry UserData; the strings are those the
// .evtx reader takes from it: attribute values, then leaf texts, in order.
TEST(XmlExport, UserDataAndEventSourceNameReadAsTheEvtxReaderReadsThem) {
    const CollectingSink sink = read_xml(
        "<Events><Event><System><Provider Name='Long-Provider' EventSourceName='Halvoren'/>"
        "<EventID>11</EventID><Level>3</Level></System>"
        "<UserData><Info xmlns='urn:x' Kind='k1'><Port>7</Port><Flag Set='yes'/><Empty/>"
        "</Info></UserData></Event></Events>");
    ASSERT_EQ(sink.records.size(), 1u) << sink.all_problems();
    const LogEvent& event = sink.records[0].event;
    EXPECT_EQ(event.source, "Halvoren");
    EXPECT_EQ(event.event_id, 11u);
    EXPECT_EQ(event.event_type, event_type::kWarning);
    EXPECT_EQ(event.strings, (std::vector<std::string>{"k1", "7", "yes", ""}));
}

struct Head {
    const char* name;
    std::string bytes;
    LogFormat format;
};

class Recognised : public ::testing::TestWithParam<Head> {};

TEST_P(Recognised, ByTheFirstElement) {
    EXPECT_EQ(recognise(bytes_of(GetParam().bytes)), GetParam().format);
}

std::string utf16(std::string_view text, bool mark) {
    return (mark ? std::string("\xFF\xFE") : std::string()) + utf8_to_utf16le(text);
}

INSTANTIATE_TEST_SUITE_P(
    Heads, Recognised,
    ::testing::Values(
        Head{"EventViewer", "<?xml version=\"1.0\"?>\r\n<Events>\r\n<Event>",
             LogFormat::kXmlEvents},
        Head{"QueryStream", "<Event xmlns='x'><System>", LogFormat::kXmlEvents},
        Head{"Utf8Mark", "\xEF\xBB\xBF<Events>", LogFormat::kXmlEvents},
        Head{"Utf16Mark", utf16("<?xml version='1.0' encoding='UTF-16'?><Events>", true),
             LogFormat::kXmlEvents},
        Head{"Utf16NoMark", utf16("<Event><System>", false), LogFormat::kXmlEvents},
        Head{"Prefixed", "<e:Events xmlns:e='x'>", LogFormat::kXmlEvents},
        Head{"CommentFirst", "<!-- saved --><?pi x?>\n<Events>", LogFormat::kXmlEvents},
        Head{"OtherRoot", "<?xml version='1.0'?><html><Events>", LogFormat::kUnknown},
        Head{"LongerName", "<EventsLog>", LogFormat::kUnknown},
        Head{"NameCutOff", "<Even", LogFormat::kUnknown},
        Head{"Evtx", std::string("ElfFile\0", 8), LogFormat::kEvtx}),
    [](const auto& row) { return std::string(row.param.name); });

// A stream that is no binary log is read further where it may be XML, so
// that an export piped in is recognised.
TEST(XmlExport, RecognisedOnAStream) {
    const Bytes xml = write_events<XmlWriter>(3, XmlStyle{true, true});
    std::size_t at = 0;
    StreamSource stream([&](std::span<std::uint8_t> out, std::string&) {
        const std::size_t n = std::min<std::size_t>({out.size(), xml.size() - at, 5});
        std::copy_n(xml.begin() + static_cast<std::ptrdiff_t>(at), n, out.begin());
        at += n;
        return n;
    });
    std::uint8_t head[kDescribedHead];
    const std::size_t got = read_head(stream, head);
    EXPECT_EQ(recognise(std::span<const std::uint8_t>(head, got)), LogFormat::kXmlEvents);
    CollectingSink sink;
    read_log(LogFormat::kXmlEvents, stream, sink);
    EXPECT_EQ(sink.records.size(), 3u);
    EXPECT_EQ(sink.all_problems(), "");
}

}  // namespace
}  // namespace zivirozo::logs
