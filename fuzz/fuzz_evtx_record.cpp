// The binary XML of one .evtx record, read against a chunk's names and
// templates as the chunk reader reads each record: the fragment, its
// template instance or its own tree, its substitution values, and the
// event's fields taken from them. See evtx_record_chunk.h for the chunk.
#include <algorithm>
#include <cstring>

#include "evtx_record_chunk.h"
#include "field_mutator.h"
#include "logs/evtx/binary_xml.h"
#include "logs/evtx/event_fields.h"
#include "unit_sink.h"

namespace {

namespace evtx = zivirozo::logs::evtx;

zivirozo::fuzzing::RecordChunk& chunk() {
    static zivirozo::fuzzing::RecordChunk made = zivirozo::fuzzing::record_chunk();
    return made;
}

// The offsets of the templates the base records define.
const std::vector<std::uint32_t>& template_offsets() {
    static const std::vector<std::uint32_t> offsets = [] {
        const zivirozo::fuzzing::RecordChunk base = zivirozo::fuzzing::record_chunk(0);
        evtx::ChunkDefinitions definitions;
        evtx::Fragment fragment;
        for (std::size_t at = 512; at + 24 < base.base;) {
            const std::uint32_t size =
                static_cast<std::uint32_t>(evtx::load_le(&base.bytes[at + 4], 4));
            evtx::parse_fragment(base.bytes, at + 24, at + size - 4, definitions, fragment);
            at += size;
        }
        std::vector<std::uint32_t> known;
        for (const auto& entry : definitions.templates()) known.push_back(entry.first);
        std::sort(known.begin(), known.end());
        return known;
    }();
    return offsets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zivirozo::fuzzing::RecordChunk& c = chunk();
    static std::size_t last = 0;
    size = std::min(size, c.bytes.size() - c.base);
    std::memcpy(c.bytes.data() + c.base, data, size);
    if (last > size) std::memset(c.bytes.data() + c.base + size, 0, last - size);
    last = size;

    // Read as ChunkReader reads a record: the fragment up to the record's
    // closing size, then the event's fields.
    evtx::ChunkDefinitions definitions;
    evtx::Fragment fragment;
    zivirozo::logs::LogEvent event;
    zivirozo::fuzzing::TouchingSink sink;
    try {
        evtx::parse_fragment(c.bytes, c.base, c.base + size, definitions, fragment);
        const evtx::RecordScope scope{c.bytes, definitions, fragment};
        evtx::read_identity(scope, event);
        evtx::read_details(scope, event);
        sink.record({event, {}, false});
    } catch (const evtx::Malformed& error) {
        sink.unreadable(zivirozo::logs::ProblemKind::kDamagedRecord,
                        zivirozo::logs::ProblemPlace::at_offset(c.base), error.what());
    }
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned seed) {
    return zivirozo::fuzzing::mutate_binary_xml(data, size, max_size, seed, chunk().base,
                                                template_offsets());
}
