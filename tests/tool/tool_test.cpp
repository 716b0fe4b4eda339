// The zivirozo program end to end: logs written by the project's writers,
// decoded as a user runs it.
#include <nlohmann/json.hpp>

#include "logs/base/crc32.h"
#include "logs/base/little_endian.h"
#include "logwriter/event_mix.h"
#include "logwriter/xml_writer.h"
#include "tool_fixture.h"
#include "zivirozo/logs/input.h"
#include "zivirozo/logs/render.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs::testing {
namespace {

LogEvent with_event_id(LogEvent event, std::uint32_t event_id) {
    event.event_id = event_id;
    return event;
}

LogEvent service_event() {
    LogEvent event;
    event.source = "Service Control Manager";
    event.computer = "SRV-STOR01";
    event.event_id = 0x40001B7C;
    event.strings = {"Windows Update", "running"};
    event.data = {'w', 0, 'u', 0, 0, 0};
    return event;
}

// Both families, several codes, and records that are not for the library.
std::vector<LogEvent> mixed_log() {
    return numbered({
        adapter_event("Halvoren", 0xF0000000, 0x12240570),            // SCSI error
        service_event(), adapter_event("Tessvik", 0xF0050001, 0x10),  // resource failure
        adapter_event("disk", 0xF0000000, 0x12240570),                // another driver's event 11
        adapter_event("Tessvik", 0xF0030021, 0x0201A0E0, {}),         // no strings: no adapter line
        with_event_id(adapter_event("Halvoren", 0xF0060000), 0xC0040009),  // event 9
        adapter_event("Halvoren", 0xF0EE0000, 0xAABBCCDD,
                      {"\\Device\\RaidPort1", "second"}),  // two strings; no handler: dump
        adapter_event("HALVOREN", 0xF1000000, 5),          // source in other letter case
    });
}

const std::vector<std::size_t> kDecoded = {0, 2, 4, 6, 7};

std::string printed(const std::vector<LogEvent>& events,
                    const std::vector<std::size_t>& which = kDecoded) {
    std::string out;
    for (const std::size_t i : which) out += printed_event(events[i]);
    return out;
}

// What the program prints for an event whose source an alias maps to `family`.
std::string printed_as(LogEvent event, const std::string& family) {
    const std::string source = event.source;
    event.source = family;
    std::string out = printed_event(event);
    const std::size_t at = out.find(", " + family + ", event");
    return out.replace(at + 2, family.size(), source + " (as " + family + ")");
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (const std::uint8_t byte : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        out += pair;
    }
    return out;
}

std::string without(std::string text, const std::string& part) {
    for (std::size_t at; (at = text.find(part)) != std::string::npos;) text.erase(at, part.size());
    return text;
}

struct KindCase {
    LogKind kind;
    const char* file;
};

void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.file;
}

class EveryFormat : public ToolTest, public ::testing::WithParamInterface<KindCase> {};

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat,
                         ::testing::Values(KindCase{LogKind::kEvtx, "log.evtx"},
                                           KindCase{LogKind::kEvt, "log.evt"},
                                           KindCase{LogKind::kAnsiRecords, "log.records"}));

TEST_P(EveryFormat, DecodesTheAdapterEventsAndSkipsTheRest) {
    const auto events = mixed_log();
    const WrittenLog log = write_log(GetParam().file, GetParam().kind, events);
    const ToolRun run = this->run({log.path});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, printed(events));
    EXPECT_NE(run.err.find("8 records read, 5 decoded, 3 skipped, 0 unreadable"), std::string::npos)
        << run.err;

    // The same from standard input.
    const ToolRun piped = this->run({}, read_file(log.path));
    EXPECT_EQ(piped.exit_code, 0) << piped.err;
    EXPECT_EQ(piped.out, run.out);
}

// What customers send instead of the log: its XML export is read as the
// log; its text exports, which hold no data, are refused with the way out.
using ExportTest = ToolTest;

TEST_F(ExportTest, ReadsAnXmlExportAsTheLogAndRefusesATextExport) {
    const auto events = mixed_log();
    Bytes xml;
    BytesOutput output(xml);
    XmlWriter writer(output, XmlStyle{true, true});
    for (const LogEvent& event : events) writer.add(event);
    writer.finish();
    write_file(path("System.xml"), std::string(xml.begin(), xml.end()));
    for (const bool piped : {false, true}) {
        const ToolRun run =
            piped ? this->run({}, read_file(path("System.xml"))) : this->run({path("System.xml")});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.out, printed(events));
        EXPECT_NE(run.err.find("8 records read, 5 decoded, 3 skipped, 0 unreadable"),
                  std::string::npos)
            << run.err;
    }
    write_file(path("System.csv"),
               "Level,Date and Time,Source,Event ID,Task Category\r\n"
               "Error,3/1/2024 8:00:00 AM,Halvoren,11,None,\"The driver detected\"\r\n");
    const ToolRun csv = this->run({path("System.csv")});
    EXPECT_EQ(csv.exit_code, 1);
    EXPECT_EQ(csv.err, "zivirozo: " + path("System.csv") +
                           ": offset 0x0: " + std::string(kTextExportHint) + "\n");
}

TEST_P(EveryFormat, ReportsADamagedRecordAndDecodesTheRecordsAroundIt) {
    const auto events = mixed_log();
    const WrittenLog log = write_log(GetParam().file, GetParam().kind, events);
    std::string bytes = read_file(log.path);
    // Break the length of record 4 (another driver's event, between two adapter events).
    const std::uint64_t at = log.record_offsets[3] + (GetParam().kind == LogKind::kEvtx ? 4 : 0);
    bytes[at] = '\x7F';
    bytes[at + 1] = '\x7F';
    write_file(log.path, bytes);

    const ToolRun run = this->run({log.path});
    EXPECT_EQ(run.exit_code, 3);  // read, with damage
    // .evtx files lose the chain after a damaged record: libevtx recovers the rest.
    EXPECT_EQ(without(run.out, ", recovered"), printed(events));
    char offset[32];
    std::snprintf(offset, sizeof offset, "offset 0x%llX",
                  static_cast<unsigned long long>(log.record_offsets[3]));
    // An .evt record keeps its closing length, which frames it still.
    const std::string where =
        GetParam().kind == LogKind::kEvt
            ? "record 4 at " + std::string(offset) + ": its length field is damaged"
            : offset;
    EXPECT_NE(run.err.find(log.path + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(where), std::string::npos) << run.err;
}

// Cut inside record 551: each of the 550 whole records before the cut is
// listed, in order, the adapter events decoded, and nothing after them.
TEST_P(EveryFormat, ReportsATruncatedFileAndDecodesWhatCameBefore) {
    EventMix mix(7);
    std::vector<LogEvent> events;
    for (int i = 0; i < 600; ++i) events.push_back(mix.next());  // several .evtx chunks
    const WrittenLog log = write_log(GetParam().file, GetParam().kind, events);
    for (LogEvent& event : events) event = as_read(event, GetParam().kind);
    const std::string whole = read_file(log.path);
    constexpr std::size_t kWhole = 550;
    write_file(log.path, whole.substr(0, log.record_offsets[kWhole] + 30));

    const ToolRun run = this->run({"--all", log.path});
    EXPECT_EQ(run.exit_code, 3);  // read, with damage
    EXPECT_NE(run.err.find("truncated"), std::string::npos) << run.err;
    std::string expected;
    std::size_t adapter_events = 0;
    for (std::size_t i = 0; i < kWhole; ++i) {
        const std::string printed = printed_event(events[i]);
        if (events[i].event_id == 0xC004000B &&
            (events[i].source == "Halvoren" || events[i].source == "Tessvik")) {
            ++adapter_events;
            expected += printed;
        } else {
            expected += printed.substr(0, printed.find('\n')) + ": not an adapter event\n";
        }
    }
    EXPECT_GT(adapter_events, 10u);
    EXPECT_EQ(run.out, expected);
}

// A log without records still has its header; a file of no records at all
// has no bytes, and an empty file is no log.
TEST_P(EveryFormat, ReadsAnEmptyLogAndRefusesAnEmptyFile) {
    const WrittenLog log = write_log(GetParam().file, GetParam().kind, {});
    const bool empty = GetParam().kind == LogKind::kAnsiRecords;
    for (const bool piped : {false, true}) {
        const ToolRun run = piped ? this->run({}, read_file(log.path)) : this->run({log.path});
        EXPECT_EQ(run.exit_code, empty ? 1 : 0) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(empty ? ": empty file\n"
                                     : "0 records read, 0 decoded, 0 skipped, 0 unreadable"),
                  std::string::npos)
            << run.err;
    }
}

using ToolRunTest = ToolTest;

TEST_F(ToolRunTest, KeepsTheLibrarysBytesWithCrlfAndConvertsThemOtherwise) {
    auto events = numbered({adapter_event("Tessvik", 0xF0070000, 0, {"Port \u00e9\u20ac\u65e5"})});
    const WrittenLog log = write_log("log.evtx", LogKind::kEvtx, events);

    const ToolRun native = run({log.path});
    EXPECT_EQ(native.out, printed(events, {0}));
    EXPECT_EQ(native.out.find('\r'), std::string::npos);
    EXPECT_NE(native.out.find("Adapter:   Port \u00e9\u20ac?\n"), std::string::npos);

    const ToolRun exact = run({"--crlf", log.path});
    const std::string text = library_text(events[0]);
    EXPECT_NE(text.find("Adapter:   Port \xE9\x80?\r\n"), std::string::npos);
    EXPECT_EQ(exact.out, "Record 1, 2024-03-01 08:00:00 UTC, Tessvik, event 11 (0xC004000B)\r\n" +
                             text + "\r\n");

    // The names of several inputs are in the same code page as the rest.
    const WrittenLog named = write_log("Syst\u00e8me \u65e5.evtx", LogKind::kEvtx, events);
    const ToolRun two = run({"--crlf", named.path, log.path});
    EXPECT_TRUE(two.out.starts_with("==> " + path("Syst") + "\xE8me ?.evtx <==\r\n")) << two.out;
}

// A dirty .evtx file can hold more chunks than its header counts; libevtx
// recovers their records, and the tool keeps those whose record number the
// log does not hold already.
TEST_F(ToolRunTest, KeepsARecoveredRecordOnlyWhenTheLogDoesNotHoldItsNumber) {
    const auto events = mixed_log();
    auto later = events;
    for (LogEvent& event : later) event.record_number += 100;
    const std::string log = read_file(write_log("log.evtx", LogKind::kEvtx, events).path);
    const std::string other = read_file(write_log("other.evtx", LogKind::kEvtx, later).path);
    constexpr std::size_t kFirstChunk = 4096;
    constexpr std::size_t kChunkSize = 65536;
    write_file(path("same.evtx"), log + log.substr(kFirstChunk, kChunkSize));
    write_file(path("newer.evtx"), log + other.substr(kFirstChunk, kChunkSize));

    const ToolRun same = run({path("same.evtx")});
    EXPECT_EQ(same.exit_code, 0) << same.err;
    EXPECT_EQ(same.out, printed(events));
    EXPECT_NE(same.err.find("8 records read, 5 decoded"), std::string::npos) << same.err;

    const ToolRun newer = run({path("newer.evtx")});
    EXPECT_EQ(newer.exit_code, 0) << newer.err;
    EXPECT_EQ(without(newer.out, ", recovered"), printed(events) + printed(later));
    EXPECT_NE(newer.err.find("16 records read (8 recovered), 10 decoded"), std::string::npos)
        << newer.err;
}

TEST_F(ToolRunTest, WritesOneJsonObjectPerRecord) {
    const auto events = mixed_log();
    const WrittenLog log = write_log("log.evtx", LogKind::kEvtx, events);
    for (const bool crlf : {false, true}) {
        std::vector<std::string> args = {"--format", "json", "--all", log.path};
        if (crlf) args.insert(args.begin(), "--crlf");
        const ToolRun run = this->run(args);
        ASSERT_EQ(run.exit_code, 0) << run.err;

        std::istringstream lines(run.out);
        std::string line;
        std::size_t index = 0;
        while (std::getline(lines, line)) {
            ASSERT_LT(index, events.size());
            const LogEvent& event = events[index];
            const auto object = nlohmann::json::parse(line);
            EXPECT_EQ(object["file"], log.path);
            EXPECT_EQ(object["record"], index + 1);
            EXPECT_EQ(object["time"], format_time(event.time_generated, true));
            EXPECT_EQ(object["source"], event.source);
            EXPECT_EQ(object["computer"], event.computer);
            EXPECT_EQ(object["event_id"], event.event_id);
            EXPECT_EQ(object["strings"], event.strings);
            const bool decoded = std::count(kDecoded.begin(), kDecoded.end(), index) == 1;
            EXPECT_EQ(object["decoded"], decoded) << index;
            EXPECT_EQ(object["data"], hex(event.data)) << index;
            // The event word means something only in the records the library takes.
            EXPECT_EQ(object.contains("event_code"), decoded) << index;
            EXPECT_EQ(object.contains("event_parameter"), decoded) << index;
            if (decoded) {
                const auto word = get_le<std::uint32_t>(event.data, 52);
                EXPECT_EQ(object["event_code"], word >> 16);
                EXPECT_EQ(object["event_parameter"], word & 0xFFFF);
                std::string text = cp1252_to_utf8(library_text(event));
                if (!crlf) text = without(text, "\r");
                EXPECT_EQ(object["text"], text);
                // What a script selects by: the facts the text states.
                EXPECT_EQ(object["family"], event.source.starts_with("T") ? "Tessvik" : "Halvoren")
                    << index;
                // Named by the one string of an event that has exactly one.
                EXPECT_EQ(object["adapter"], event.strings.size() == 1
                                                 ? nlohmann::json(event.strings[0])
                                                 : nlohmann::json())
                    << index;
                char code[8];
                std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(word >> 16));
                // The kind is the text's name for the event, with the event
                // code after it where the text leaves the code out.
                const std::string kind = object["kind"];
                EXPECT_FALSE(kind.empty()) << index;
                std::string named = kind;
                if (const std::size_t at = named.find(std::string(" ") + code);
                    at != std::string::npos && text.find("----->" + kind) == std::string::npos)
                    named.erase(at, 5);
                EXPECT_NE(text.find("----->" + named), std::string::npos) << index << kind;
                EXPECT_EQ(object["event_code_hex"], code) << index;
            } else {
                EXPECT_FALSE(object.contains("kind")) << index;
                EXPECT_FALSE(object.contains("event_code_hex")) << index;
            }
            ++index;
        }
        EXPECT_EQ(index, events.size());
    }
}

TEST_F(ToolRunTest, DecodesOtherSourcesUnderAnAlias) {
    auto events = numbered({adapter_event("HalvorenFC", 0xF0000000, 0x12240570),
                            adapter_event("TessvikSAS", 0xF0050002, 0x20)});
    const WrittenLog log = write_log("log.evt", LogKind::kEvt, events);

    const ToolRun plain = run({log.path});
    EXPECT_EQ(plain.exit_code, 0);
    EXPECT_EQ(plain.out, "");

    const ToolRun aliased =
        run({"--alias", "halvorenfc=HALVOREN", "--alias", "TessvikSAS=tessvik", log.path});
    EXPECT_EQ(aliased.exit_code, 0) << aliased.err;
    EXPECT_EQ(aliased.out, printed_as(events[0], "Halvoren") + printed_as(events[1], "Tessvik"));

    for (const char* bad : {"HalvorenFC", "=Halvoren", "HalvorenFC=Quorbel", "X="}) {
        const ToolRun run = this->run({"--alias", bad, log.path});
        EXPECT_EQ(run.exit_code, 2) << bad;
        EXPECT_EQ(run.out, "") << bad;
    }
    // One source under two families is a mistake; twice under one is not.
    const ToolRun conflict =
        run({"--alias", "HalvorenFC=Halvoren", "--alias", "halvorenfc=Tessvik", log.path});
    EXPECT_EQ(conflict.exit_code, 2);
    EXPECT_EQ(conflict.out, "");
    EXPECT_NE(conflict.err.find("conflicting families for halvorenfc: Halvoren and Tessvik"),
              std::string::npos)
        << conflict.err;
    const ToolRun twice =
        run({"--alias", "HalvorenFC=Halvoren", "--alias", "halvorenfc=halvoren", log.path});
    EXPECT_EQ(twice.exit_code, 0) << twice.err;
    EXPECT_EQ(twice.out, printed_as(events[0], "Halvoren"));
}

// Records of a source no family takes, shaped like the adapter drivers'
// controller errors: one note per source, offering both aliases, never
// choosing between them.
TEST_F(ToolRunTest, PointsToAnAliasForSourcesThatLookLikeAnAdapterDriver) {
    LogEvent other_code = adapter_event("NetCard", 0xF0000000);
    other_code.data[12] = 0x0C;  // the packet's error code is not the event ID
    LogEvent short_data = adapter_event("BusDrv", 0xF0000000);
    short_data.data.resize(48);  // no room for the dump words the decoders read
    auto events = numbered({
        adapter_event("HalvorenFC", 0xF0000000, 0x12240570),
        adapter_event("disk", 0x00000000),  // the disk driver's packet: no adapter event class
        adapter_event("halvorenfc", 0x40050069, 0x00010002),
        other_code,
        short_data,
        adapter_event("Halvoren", 0xF0070000),
    });
    const WrittenLog log = write_log("log.evtx", LogKind::kEvtx, events);
    const std::string hint =
        "zivirozo: " + log.path +
        ": 2 records of the source HalvorenFC look like an adapter driver's controller errors, "
        "but no family takes the source; if its driver is one of theirs, decode them with an "
        "alias: --alias HalvorenFC=Halvoren or --alias HalvorenFC=Tessvik\n";

    const ToolRun plain = run({log.path});
    EXPECT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_EQ(plain.out, printed(events, {5}));
    EXPECT_NE(plain.err.find(hint), std::string::npos) << plain.err;
    EXPECT_EQ(plain.err.find("source disk"), std::string::npos) << plain.err;
    EXPECT_EQ(plain.err.find("source NetCard"), std::string::npos) << plain.err;
    EXPECT_EQ(plain.err.find("source BusDrv"), std::string::npos) << plain.err;

    const ToolRun aliased = run({"--alias", "HALVORENFC=halvoren", log.path});
    EXPECT_EQ(aliased.err.find("decode them with an alias"), std::string::npos) << aliased.err;
    EXPECT_EQ(run({"-q", log.path}).err, "");
}

TEST_F(ToolRunTest, DecodesADataSectionGivenInHex) {
    LogEvent event = adapter_event("Tessvik", 0xF0050001, 0x00000010);
    const std::string expected = "Event data, Tessvik, event 11 (0xC004000B)\n" +
                                 without(cp1252_to_utf8(library_text(event)), "\r") + "\n";

    std::string run_together;
    for (const std::uint8_t byte : event.data) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        run_together += pair;
    }
    std::string bytes_view, words_view;
    for (std::size_t line = 0; line < event.data.size(); line += 8) {
        char text[96];
        const std::uint8_t* b = &event.data[line];
        std::snprintf(text, sizeof text,
                      "%04zx: %02X %02X %02X %02X %02X %02X %02X %02X   AB C.D.\r\n", line, b[0],
                      b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
        bytes_view += text;
        std::snprintf(text, sizeof text, "%04zx: %02X%02X%02X%02X %02X%02X%02X%02X\n", line, b[3],
                      b[2], b[1], b[0], b[7], b[6], b[5], b[4]);
        words_view += text;
    }
    std::string spaced;
    for (std::size_t i = 0; i < run_together.size(); i += 2)
        spaced += run_together.substr(i, 2) + (i % 32 == 30 ? "\n" : " ");

    for (const std::string& hex : {run_together, spaced, bytes_view, words_view}) {
        const ToolRun run =
            this->run({"--data", hex, "--source", "Tessvik", "--string", "\\Device\\RaidPort0"});
        EXPECT_EQ(run.exit_code, 0) << hex << run.err;
        EXPECT_EQ(run.out, expected) << hex;
    }
    const ToolRun piped = run({"--data", "-", "--source", "Tessvik", "--string",
                               "\\Device\\RaidPort0", "--event-id", "0xC004000B"},
                              bytes_view);
    EXPECT_EQ(piped.out, expected) << piped.err;

    const ToolRun odd = run({"--data", "0F 00\n18 0", "--source", "Tessvik"});
    EXPECT_EQ(odd.exit_code, 1);
    EXPECT_NE(odd.err.find("line 2, column 4"), std::string::npos) << odd.err;
    const ToolRun offset = run({"--data", "0000: 0F 00\n0010: 18 00", "--source", "Tessvik"});
    EXPECT_EQ(offset.exit_code, 1);
    EXPECT_NE(offset.err.find("line 2, column 1: offset 0010"), std::string::npos) << offset.err;
    EXPECT_EQ(run({"--data", "00"}).exit_code, 2);  // no --source
    EXPECT_EQ(run({"--data", "00", "--source", "Tessvik", path("x.evtx")}).exit_code, 2);
    EXPECT_EQ(run({"--source", "Tessvik"}).exit_code, 2);  // no --data
}

// 0: every input read, nothing lost (a dirty log is that); 1: some input not
// read at all; 3: every input read, but some of it damaged.
TEST_F(ToolRunTest, ExitsWithCodesAScriptCanTellApart) {
    const auto events = mixed_log();
    const std::string clean = write_log("clean.evtx", LogKind::kEvtx, events).path;
    const WrittenLog damaged = write_log("damaged.evt", LogKind::kEvt, events);
    std::string bytes = read_file(damaged.path);
    bytes[damaged.record_offsets[3]] = '\x7F';
    write_file(damaged.path, bytes);
    // Not closed cleanly, its file reaching into space that was not zeroed.
    bytes = read_file(clean);
    bytes[120] = 1;
    const std::uint32_t crc =
        crc32(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), 120));
    for (int i = 0; i < 4; ++i) bytes[124 + i] = static_cast<char>(crc >> (8 * i));
    bytes += std::string(65536, 'x');
    write_file(path("dirty.evtx"), bytes);
    write_file(path("notes.txt"), "not an event log at all\n");

    const struct {
        std::vector<std::string> inputs;
        int exit_code;
        std::string in_err;
    } cases[] = {
        {{"clean.evtx"}, 0, "8 records read, 5 decoded, 3 skipped, 0 unreadable\n"},
        {{"dirty.evtx"}, 0, " no chunk: space the log had not used yet\n"},
        {{"damaged.evt"}, 3, "record 4 at offset"},
        {{"clean.evtx", "damaged.evt"}, 3, "all inputs: 16 records read"},
        {{"missing.evtx"}, 1, ": cannot read: "},
        {{"notes.txt"}, 1, ": offset 0x0: not an event log"},
        {{"damaged.evt", "missing.evtx"}, 1, "1 unreadable, 1 input not read\n"},
        {{"missing.evtx", "notes.txt", "clean.evtx"}, 1, "0 unreadable, 2 inputs not read\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args;
        for (const std::string& input : c.inputs) args.push_back(path(input));
        const ToolRun run = this->run(args);
        const std::string shown = ::testing::PrintToString(c.inputs);
        EXPECT_EQ(run.exit_code, c.exit_code) << shown << run.err;
        EXPECT_NE(run.err.find(c.in_err), std::string::npos) << shown << run.err;
        // An input not read has no counts of its own: it holds no records.
        if (c.inputs.size() == 1 && c.exit_code == 1) {
            EXPECT_EQ(run.err.find("records read"), std::string::npos) << shown << run.err;
        }
    }
}

TEST_F(ToolRunTest, ExitsNonZeroOnlyForWhatCouldNotBeRead) {
    const auto events = mixed_log();
    const WrittenLog log = write_log("log.evtx", LogKind::kEvtx, events);
    write_file(path("notes.txt"), "not an event log at all\n");

    const ToolRun missing = run({path("missing.evtx"), path("notes.txt"), log.path});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find(path("missing.evtx") + ": cannot read"), std::string::npos)
        << missing.err;
    EXPECT_NE(missing.err.find(path("notes.txt") + ": offset 0x0: not an event log"),
              std::string::npos)
        << missing.err;
    EXPECT_EQ(missing.out, "==> " + path("missing.evtx") + " <==\n==> " + path("notes.txt") +
                               " <==\n==> " + log.path + " <==\n" + printed(events));

    EXPECT_EQ(run({"--format", "xml", log.path}).exit_code, 2);
    EXPECT_EQ(run({"--no-such-option"}).exit_code, 2);
    const ToolRun help = run({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("Exit codes:"), std::string::npos);
}

// mixed_log's records are a minute apart from 2024-03-01 08:00 UTC.
TEST_F(ToolRunTest, FiltersTheDecodedEventsByTimeFamilyAndAdapter) {
    const auto events = mixed_log();
    const WrittenLog log = write_log("log.evt", LogKind::kEvt, events);
    const struct {
        std::vector<std::string> filters;
        std::vector<std::size_t> kept;
    } cases[] = {
        {{"--since", "2024-03-01T08:04:00Z"}, {4, 6, 7}},
        {{"--until", "2024-03-01T10:02+02:00"}, {0, 2}},
        {{"--since", "2024-03-01 08:02", "--until", "2024-03-01T08:06:00"}, {2, 4, 6}},
        {{"--family", "TESSVIK"}, {2, 4}},
        // Record 6 has two strings and 4 none: the library names no adapter for them.
        {{"--adapter", "raidPORT0"}, {0, 2, 7}},
        {{"--adapter", "RaidPort0", "--family", "halvoren"}, {0, 7}},
        {{"--since", "2024-03-02"}, {}},
        {{"--since", "2024-03-01", "--until", "2024-03-01"}, kDecoded},  // the whole day
        {{"--until", "2024-02-29"}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.filters;
        args.push_back(log.path);
        const ToolRun text = run(args);
        EXPECT_EQ(text.exit_code, 0) << text.err;
        EXPECT_EQ(text.out, c.kept.empty() ? "No adapter events shown: the filters left out all 5 "
                                             "decoded events.\n"
                                           : printed(events, c.kept))
            << c.filters[1];
        const std::string counts = "8 records read, 5 decoded, 3 skipped, 0 unreadable, " +
                                   std::to_string(5 - c.kept.size()) +
                                   " decoded left out by the filters\n";
        EXPECT_NE(text.err.find(counts), std::string::npos) << c.filters[1] << text.err;

        args.insert(args.begin(), {"--format", "json"});
        const ToolRun json = run(args);
        EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'),
                  static_cast<std::ptrdiff_t>(c.kept.size()))
            << c.filters[1];
    }
}

LogEvent on_computer(LogEvent event, const std::string& computer) {
    event.computer = computer;
    return event;
}

// An adapter or computer is named whole (or by the short form of its name),
// never by a part: RaidPort1 is not RaidPort10.
TEST_F(ToolRunTest, ChoosesAdaptersAndComputersByTheirWholeName) {
    const auto events = numbered({
        on_computer(adapter_event("Halvoren", 0xF0000000, 1, {"\\Device\\RaidPort1"}), "SRV-A"),
        on_computer(adapter_event("Halvoren", 0xF0000000, 2, {"\\Device\\RaidPort10"}),
                    "srv-a.corp.example"),
        on_computer(adapter_event("Tessvik", 0xF0050001, 3, {"\\Device\\RaidPort11"}), "SRV-B"),
        on_computer(service_event(), "SRV-B"),
    });
    const WrittenLog log = write_log("log.evtx", LogKind::kEvtx, events);
    const auto undecoded = [&](std::size_t i) {
        const std::string printed = printed_event(events[i]);
        return printed.substr(0, printed.find('\n')) + ": not an adapter event\n";
    };
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--adapter", "RaidPort1"}, printed(events, {0})},
        {{"--adapter", "\\device\\RAIDPORT10"}, printed(events, {1})},
        {{"--adapter", "RaidPort1?"}, printed(events, {1, 2})},
        {{"--adapter", "*port1*"}, printed(events, {0, 1, 2})},
        {{"--adapter", "Port1"},
         "No adapter events shown: the filters left out all 3 decoded events.\n"},
        {{"--computer", "srv-a"}, printed(events, {0, 1})},
        {{"--computer", "SRV-A.corp.*"}, printed(events, {1})},
        {{"--computer", "SRV-?", "--adapter", "raidport1"}, printed(events, {0})},
        // Records no family took have a computer, but no adapter.
        {{"--computer", "SRV-B", "--all"}, printed(events, {2}) + undecoded(3)},
        {{"--adapter", "RaidPort11", "--all"}, printed(events, {2})},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(log.path);
        const ToolRun run = this->run(args);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << ::testing::PrintToString(c.args);
    }
}

// The event's generated time, in the header line and as "time"; the written
// time beside it in JSON. An .evt record keeps both.
TEST_F(ToolRunTest, ShowsTheGeneratedTimeAndGivesTheWrittenOneInJson) {
    auto events = numbered({adapter_event("Halvoren", 0xF0000000, 0x12240570)});
    events[0].time_written = events[0].time_generated + 61;
    const WrittenLog log = write_log("log.evt", LogKind::kEvt, events);

    const ToolRun text = run({log.path});
    EXPECT_EQ(text.out, printed(events, {0}));
    EXPECT_EQ(text.out.rfind("Record 1, 2024-03-01 08:00:00 UTC, Halvoren", 0), 0u) << text.out;

    const ToolRun json = run({"--format", "json", log.path});
    const auto object = nlohmann::json::parse(json.out);
    EXPECT_EQ(object["time"], "2024-03-01T08:00:00Z");
    EXPECT_EQ(object["time_written"], "2024-03-01T08:01:01Z");
}

// An .evtx record identifier is 64-bit: the header line and the JSON give it
// whole, past 32 bits and past the 53 a double holds.
TEST_F(ToolRunTest, GivesAnEvtxRecordIdentifierWhole) {
    auto events = numbered(
        {adapter_event("Halvoren", 0xF0000000, 0x12240570), adapter_event("Tessvik", 0xF0070000)});
    events[0].record_number = (std::uint64_t{1} << 32) + 7;
    events[1].record_number = (std::uint64_t{1} << 63) + 9;
    const WrittenLog log = write_log("log.evtx", LogKind::kEvtx, events);

    const ToolRun text = run({log.path});
    EXPECT_EQ(text.exit_code, 0) << text.err;
    EXPECT_EQ(text.out, printed(events, {0, 1}));
    EXPECT_EQ(text.out.rfind("Record 4294967303, ", 0), 0u) << text.out;
    EXPECT_NE(text.out.find("Record 9223372036854775817, "), std::string::npos) << text.out;

    const ToolRun json = run({"--format", "json", log.path});
    std::istringstream lines(json.out);
    std::vector<std::uint64_t> records;
    for (std::string line; std::getline(lines, line);)
        records.push_back(nlohmann::json::parse(line)["record"].get<std::uint64_t>());
    EXPECT_EQ(records,
              (std::vector<std::uint64_t>{events[0].record_number, events[1].record_number}));
}

// An .evtx time is a FILETIME: zero is 1601-01-01, not the Unix epoch, and a
// time past 2106 does not fit 32 bits. Both are shown as the log holds them,
// in the header, the JSON and the summary.
TEST_F(ToolRunTest, ShowsEvtxTimesOutsideTheUnixRangeAsTheLogHoldsThem) {
    struct Case {
        std::int64_t generated;
        std::int64_t written;
        const char* header;
        const char* time;
        const char* time_written;
    };
    const Case cases[] = {
        {1709280000, -11644473600, "2024-03-01 08:00:00 UTC", "2024-03-01T08:00:00Z",
         "1601-01-01T00:00:00Z"},
        {-11644473600 + 86400 + 3661, 1709280000, "1601-01-02 01:01:01 UTC", "1601-01-02T01:01:01Z",
         "2024-03-01T08:00:00Z"},
        {-1, 4294967296, "1969-12-31 23:59:59 UTC", "1969-12-31T23:59:59Z", "2106-02-07T06:28:16Z"},
    };
    for (const Case& c : cases) {
        auto events = numbered({adapter_event("Halvoren", 0xF0000000, 0x12240570)});
        events[0].time_generated = c.generated;
        events[0].time_written = c.written;
        const WrittenLog log = write_log("times.evtx", LogKind::kEvtx, events);

        const ToolRun text = run({log.path});
        EXPECT_EQ(text.out.rfind(std::string("Record 1, ") + c.header + ", Halvoren", 0), 0u)
            << text.out;
        const ToolRun json = run({"--format", "json", log.path});
        const auto object = nlohmann::json::parse(json.out);
        EXPECT_EQ(object["time"], c.time);
        EXPECT_EQ(object["time_written"], c.time_written);
        const ToolRun summary = run({"--summary", "--format", "json", log.path});
        const auto row = nlohmann::json::parse(summary.out);
        EXPECT_EQ(row["first_seen"], c.time);
        EXPECT_EQ(row["last_seen"], c.time);
    }
}

// Any program on the customer's machine can log under any name with any
// strings: what the log holds must not drive the terminal.
TEST_F(ToolRunTest, EscapesControlCharactersFromTheLogInText) {
    auto events = numbered(
        {adapter_event("Tessvik", 0xF0070000, 0, {"Port\x1B]0;owned\x07\u0081"}), service_event()});
    events[1].source = "Evil\x1B[2J";
    const WrittenLog log = write_log("log.evtx", LogKind::kEvtx, events);

    const ToolRun text = run({"--all", log.path});
    EXPECT_EQ(text.exit_code, 0) << text.err;
    EXPECT_NE(text.out.find("Adapter:   Port\\x1B]0;owned\\x07\\x81\n"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find(", Evil\\x1B[2J, event 7036"), std::string::npos) << text.out;
    for (const char c : text.out)
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << int(c);

    // --crlf keeps the library's bytes; JSON escapes by its own rules.
    const ToolRun exact = run({"--crlf", log.path});
    EXPECT_NE(exact.out.find("Adapter:   Port\x1B]0;owned\x07\x81\r\n"), std::string::npos);
    const ToolRun json = run({"--format", "json", log.path});
    EXPECT_EQ(nlohmann::json::parse(json.out)["strings"][0], "Port\x1B]0;owned\x07\u0081");
    EXPECT_NE(json.out.find("\\u001b"), std::string::npos) << json.out;
}

TEST_F(ToolRunTest, ReportsAnOutputThatCannotBeWritten) {
    const WrittenLog log = write_log("log.evtx", LogKind::kEvtx, mixed_log());
    const ToolRun run = this->run({log.path}, {}, "/dev/full");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("cannot write the output: No space left on device"), std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace zivirozo::logs::testing
