#include "tool_fixture.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "logwriter/event_mix.h"
#include "logwriter/evt_writer.h"
#include "logwriter/evtx_writer.h"
#include "logwriter/stream_output.h"
#include "support/decoded_pieces.h"
#include "support/event_log_record.h"
#include "zivirozo/logs/render.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs::testing {
namespace {

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

zivirozo::testing::Bytes decoder_test_record(const LogEvent& event) {
    zivirozo::testing::EventLogRecord record;
    record.record_number = event.record_number;
    record.time_generated = event.time_generated;
    record.event_id = event.event_id;
    record.event_type = event.event_type;
    record.source = utf8_to_cp1252(event.source);
    record.computer = utf8_to_cp1252(event.computer);
    record.strings.clear();
    for (const std::string& text : event.strings) record.strings.push_back(utf8_to_cp1252(text));
    record.data.assign(event.data.begin(), event.data.end());
    return record.bytes();
}

std::string utf8_with_newlines(const std::string& text) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text.compare(at, 2, "\r\n") == 0) {
            out += '\n';
            ++at;
        } else {
            append_cp1252_as_utf8(std::string_view(&text[at], 1), out);
        }
    }
    return out;
}

}  // namespace

LogEvent adapter_event(const std::string& source, std::uint32_t event_word,
                       std::uint32_t unique_value, std::vector<std::string> strings) {
    LogEvent event;
    event.source = source;
    event.computer = "SRV-STOR01";
    event.event_id = 0xC004000B;
    event.event_type = event_type::kError;
    event.strings = std::move(strings);
    event.data =
        ErrorLogPacket{.event_word = event_word, .unique_value = unique_value, .target_id = 3}
            .bytes();
    return event;
}

std::string library_text(const LogEvent& event) {
    return zivirozo::testing::decode(decoder_test_record(event)).text();
}

std::string printed_event(const LogEvent& event) {
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", event.event_id);
    return "Record " + std::to_string(event.record_number) + ", " +
           format_time(event.time_generated, false) + ", " + event.source + ", event " +
           std::to_string(event.event_id & 0xFFFF) + " (" + id + ")\n" +
           utf8_with_newlines(library_text(event)) + "\n";
}

LogEvent as_read(LogEvent event, LogKind kind) {
    if (kind == LogKind::kEvtx) event.event_category = 0;
    return event;
}

std::vector<LogEvent> numbered(std::vector<LogEvent> events) {
    for (std::size_t i = 0; i < events.size(); ++i) {
        events[i].record_number = static_cast<std::uint32_t>(i + 1);
        events[i].time_generated = events[i].time_written =
            1709280000 + 60 * static_cast<std::uint32_t>(i);
    }
    return events;
}

void ToolTest::SetUp() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zivirozo-tool-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
}

void ToolTest::TearDown() {
    std::filesystem::remove_all(directory_);
}

WrittenLog ToolTest::write_log(const std::string& name, LogKind kind,
                               const std::vector<LogEvent>& events) const {
    WrittenLog log{path(name), {}};
    std::ofstream out(log.path, std::ios::binary | std::ios::trunc);
    StreamOutput output(out);
    if (kind == LogKind::kEvtx) {
        EvtxWriter writer(output);
        for (const LogEvent& event : events) log.record_offsets.push_back(writer.add(event));
        writer.finish();
    } else if (kind == LogKind::kEvt) {
        EvtWriter writer(output);
        for (const LogEvent& event : events) log.record_offsets.push_back(writer.add(event));
        writer.finish();
    } else {
        for (const LogEvent& event : events) {
            log.record_offsets.push_back(static_cast<std::uint64_t>(out.tellp()));
            const auto record = decoder_test_record(event);
            out.write(reinterpret_cast<const char*>(record.data()),
                      static_cast<std::streamsize>(record.size()));
        }
    }
    return log;
}

ToolRun ToolTest::run(const std::vector<std::string>& args, const std::string& input,
                      const std::string& output,
                      const std::vector<std::string>& environment) const {
    std::string before;
    if (!environment.empty()) {
        before = "env";
        for (const std::string& variable : environment) before += " " + quoted(variable);
        before += " ";
    }
    return run_command(before, args, input, output);
}

ToolRun ToolTest::run_in(const std::string& folder, const std::vector<std::string>& args) const {
    return run_command("cd " + quoted(folder) + " && ", args, {}, {});
}

ToolRun ToolTest::run_command(const std::string& before, const std::vector<std::string>& args,
                              const std::string& input, const std::string& output) const {
    const std::string in = path("stdin"), err = path("stderr");
    const std::string out = output.empty() ? path("stdout") : output;
    write_file(in, input);
    std::string command = before + quoted(ZIVIROZO_TOOL);
    for (const std::string& arg : args) command += " " + quoted(arg);
    command += " <" + quoted(in) + " >" + quoted(out) + " 2>" + quoted(err);
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output.empty() ? read_file(out) : "",
            read_file(err)};
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace zivirozo::logs::testing
