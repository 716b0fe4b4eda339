// The log writers produce files that the tool's readers (and the export
// tools of libevtx and libevt) read back whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "logs/evt/file_reader.h"
#include "logs/evtx/file_reader.h"
#include "logwriter/event_mix.h"
#include "support/collecting_sink.h"
#include "tool_fixture.h"

namespace zivirozo::logs::testing {
namespace {

std::vector<LogEvent> read_back(const std::string& path, LogKind kind,
                                std::vector<std::string>* problems = nullptr) {
    const std::string bytes = read_file(path);
    const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size());
    CollectingSink sink;
    MemorySource source(file);
    if (kind == LogKind::kEvtx)
        evtx::read(source, sink);
    else
        evt::read(source, sink);
    if (problems)
        *problems = sink.problems;
    else
        EXPECT_EQ(sink.problems, std::vector<std::string>{});
    std::vector<LogEvent> events;
    for (const ReadRecord& record : sink.records) events.push_back(record.event);
    return events;
}

void expect_same(const LogEvent& got, const LogEvent& want, const std::string& which) {
    SCOPED_TRACE(which);
    EXPECT_EQ(got.record_number, want.record_number);
    EXPECT_EQ(got.time_generated, want.time_generated);
    EXPECT_EQ(got.time_written, want.time_written);
    EXPECT_EQ(got.event_id, want.event_id);
    EXPECT_EQ(got.event_type, want.event_type);
    EXPECT_EQ(got.event_category, want.event_category);
    EXPECT_EQ(got.source, want.source);
    EXPECT_EQ(got.computer, want.computer);
    EXPECT_EQ(got.user_sid, want.user_sid);
    EXPECT_EQ(got.strings, want.strings);
    EXPECT_EQ(got.data, want.data);
}

LogEvent event(std::uint32_t event_id, std::uint16_t type, std::vector<std::string> strings,
               Bytes data) {
    LogEvent e;
    e.event_id = event_id;
    e.event_type = type;
    e.event_category = 3;
    e.source = "Service Control Manager";
    e.computer = "SRV-STOR01";
    e.strings = std::move(strings);
    e.data = std::move(data);
    return e;
}

std::vector<LogEvent> awkward_events() {
    std::vector<LogEvent> events = {
        event(0x40001B7C, event_type::kInformation, {"Windows Update", ""}, {1, 2, 3, 4, 5}),
        event(0xC004000B, event_type::kError, {}, {}),
        event(0x80040032, event_type::kWarning,
              {"D:\\Pr\u00fcfberichte\\\u00dcbersicht \u20ac", "\u65e5\u672c\u8a9e"},
              ErrorLogPacket{.event_word = 0xF0000000}.bytes()),
        // A string that reads as hex stays a string; hex-like data stays data.
        event(0x00000007, event_type::kInformation, {"ABCD"}, {}),
        event(0x00000008, event_type::kInformation, {"00FF"}, {0x00, 0xFF}),
    };
    events[0].user_sid = "S-1-5-21-3623811015-3361044348-30300820-1013";
    events[2].source = "Ntfs \u00e9";
    events[2].computer = "H\u00d6ST";
    return numbered(events);
}

class WrittenFormat : public ToolTest, public ::testing::WithParamInterface<LogKind> {};

INSTANTIATE_TEST_SUITE_P(Formats, WrittenFormat, ::testing::Values(LogKind::kEvtx, LogKind::kEvt),
                         [](const ::testing::TestParamInfo<LogKind>& param) {
                             return param.param == LogKind::kEvtx ? "evtx" : "evt";
                         });

TEST_P(WrittenFormat, ReadsBackEveryField) {
    const auto events = awkward_events();
    const WrittenLog log = write_log("log", GetParam(), events);
    const auto got = read_back(log.path, GetParam());
    ASSERT_EQ(got.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i)
        expect_same(got[i], as_read(events[i], GetParam()), "event " + std::to_string(i + 1));
}

TEST_P(WrittenFormat, ReadsBackALogOfManyChunks) {
    EventMix mix(3);
    std::vector<LogEvent> events;
    for (int i = 0; i < 3000; ++i) events.push_back(mix.next());
    const WrittenLog log = write_log("log", GetParam(), events);
    const auto got = read_back(log.path, GetParam());
    ASSERT_EQ(got.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i)
        expect_same(got[i], as_read(events[i], GetParam()), "event " + std::to_string(i + 1));
}

// The export tools of libevtx and libevt read the files without a complaint.
TEST_P(WrittenFormat, ExportToolsReadEveryRecord) {
    const char* tool = GetParam() == LogKind::kEvtx ? "evtxexport" : "evtexport";
    if (std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) != 0)
        GTEST_SKIP() << tool << " is not installed";
    EventMix mix(5);
    std::vector<LogEvent> events;
    for (int i = 0; i < 500; ++i) events.push_back(mix.next());
    const WrittenLog log = write_log("log", GetParam(), events);
    const std::string out = path("export.txt"), err = path("export.err");
    const int status = std::system(
        (std::string(tool) + " '" + log.path + "' >'" + out + "' 2>'" + err + "'").c_str());
    EXPECT_EQ(status, 0) << read_file(err);
    const std::string exported = read_file(out);
    std::size_t records = 0;
    for (std::size_t at = 0; (at = exported.find("Event number", at)) != std::string::npos; ++at)
        ++records;
    EXPECT_EQ(records, events.size());
    EXPECT_EQ(read_file(err), "");
}

}  // namespace
}  // namespace zivirozo::logs::testing
