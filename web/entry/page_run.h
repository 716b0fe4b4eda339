// Reads one dropped input, or one pasted data section, the host tool's way
// (recognise the format, read it with the table's reader, lay out each
// record as ReadEventLogA would, decode it with the library) and hands the
// page what it found in batches of JSON:
//   {"events":[...], "problems":[...], "done":N, "total":N}
// each event with the fields of the tool's JSON and what the tool files it
// under: "adapter" (null when it names none) and "kind";
// the last batch also with "counts" (read, recovered, decoded, skipped,
// unreadable) and "format" (the input's, empty for a pasted data section).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/little_endian.h"
#include "json_writer.h"
#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/input.h"
#include "zivirozo/logs/record_sink.h"

namespace zivirozo::web {

using DeliverBatch = void (*)(std::string_view json);

// One event given by hand: its data section in one of the forms the tool's
// --data takes, and the fields the tool's options give it.
struct PastedEvent {
    std::string_view hex;
    std::string source;
    std::vector<std::string> strings;
    std::uint32_t event_id = 0xC004000B;
};

class PageRun final : public logs::RecordSink {
  public:
    explicit PageRun(DeliverBatch deliver) : deliver_(deliver) {}

    void read_input(logs::ByteSource& input);
    void decode_pasted(const PastedEvent& pasted);

    void record(const logs::InputRecord& record) override;
    void unreadable(std::string_view where, std::string_view what) override;
    void note(std::string_view what) override;
    void progress(std::uint64_t done, std::uint64_t total) override;
    bool wants_details(const logs::LogEvent& event) const override;
    bool stopped() const override { return false; }

  private:
    struct Counts {
        std::uint64_t read = 0;
        std::uint64_t recovered = 0;
        std::uint64_t decoded = 0;
        std::uint64_t skipped = 0;
        std::uint64_t unreadable = 0;
    };

    void dispatch(logs::ByteSource& input, logs::LogFormat format);
    bool decode(const logs::LogEvent& event, std::span<const std::uint8_t> ansi_record,
                bool recovered, bool from_log);
    void add_problem(std::string_view kind, std::string_view where, std::string_view what);
    void flush(std::uint64_t done, std::uint64_t total, std::string_view format, bool last);

    DeliverBatch deliver_;
    JsonWriter events_;
    JsonWriter problems_;
    JsonWriter batch_;
    Counts counts_;
    std::uint64_t flushed_ = 0;  // the input's bytes read at the last batch
    logs::Bytes record_;
    std::string text_;
};

}  // namespace zivirozo::web
