// Our reader of Windows XML event logs (.evtx), a whole file at a time: the
// file header, chunks after chunks, the header's counts against the chunks
// the file holds, and records recovered across chunks. One chunk on its own
// is fuzz_evtx_chunk's. A log that can be read in ranges of chunks (closed
// cleanly, holding the chunks its header counts) is read in ranges of one
// chunk too, which must give what the whole file's reading gives.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "field_mutator.h"
#include "logs/evtx/chunk_ranges.h"
#include "reader_sink.h"
#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/input.h"

namespace {

// Everything a reader hands on, as text.
class RecordingSink final : public zivirozo::logs::RecordSink {
  public:
    void record(const zivirozo::logs::InputRecord& r) override {
        const zivirozo::logs::LogEvent& e = r.event;
        text += "record " + std::to_string(e.record_number) + (r.recovered ? " recovered " : " ") +
                std::to_string(e.event_id) + " " + std::to_string(e.time_generated) + " " +
                e.source + " " + e.computer + " " + e.user_sid + " " +
                std::to_string(e.data.size());
        for (const std::string& s : e.strings) text += "|" + s;
        text += "\n";
    }
    void unreadable(std::string_view where, std::string_view what) override {
        text.append("unreadable ").append(where).append(": ").append(what).append("\n");
    }
    void note(std::string_view what) override { text.append("note ").append(what).append("\n"); }
    void progress(std::uint64_t, std::uint64_t) override {}
    bool wants_details(const zivirozo::logs::LogEvent&) const override { return true; }
    bool stopped() const override { return false; }

    std::string text;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace evtx = zivirozo::logs::evtx;
    zivirozo::fuzzing::CheckingSink sink;
    zivirozo::logs::MemorySource file({data, size});
    zivirozo::logs::read_log(zivirozo::logs::LogFormat::kEvtx, file, sink);

    const std::vector<evtx::ChunkRange> ranges = evtx::plan_chunk_ranges(file, 1);
    if (ranges.empty()) return 0;
    RecordingSink whole;
    zivirozo::logs::read_log(zivirozo::logs::LogFormat::kEvtx, file, whole);
    RecordingSink joined;
    evtx::RangeTail tail;
    for (const evtx::ChunkRange& range : ranges)
        tail.add(evtx::read_chunk_range(file, range, joined));
    evtx::finish_chunk_ranges(tail, joined);
    if (joined.text != whole.text) {
        std::fprintf(stderr, "read in ranges:\n%s\nread whole:\n%s\n", joined.text.c_str(),
                     whole.text.c_str());
        std::abort();
    }
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned seed) {
    return zivirozo::fuzzing::mutate_evtx_file(data, size, max_size, seed);
}
