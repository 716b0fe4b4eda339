// The chunk that fuzz_evtx_record reads its input against: a chunk the log
// writer made, holding one record for each template it defines (one per
// count of insertion strings), so that the chunk's names and templates lie
// before the free space. The input is the binary XML of the next record,
// placed where that record's would be. Seeds are the binary XML of more
// records written after the same ones, which instantiate those templates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "logwriter/event_mix.h"
#include "logwriter/evtx_writer.h"
#include "logwriter/log_output.h"
#include "zivirozo/logs/event.h"

namespace zivirozo::fuzzing {

struct RecordChunk {
    logs::Bytes bytes;              // 64 KiB
    std::uint32_t base = 0;         // where the input's binary XML starts
    std::vector<logs::Bytes> more;  // the binary XML of the records written after the base ones
};

// A chunk of `events_after` records of the event mix after the base records.
inline RecordChunk record_chunk(std::uint32_t events_after = 0) {
    constexpr std::size_t kFileHeader = 4096;
    constexpr std::size_t kChunk = 65536;
    constexpr std::size_t kMostStrings = 8;
    std::vector<logs::LogEvent> events;
    for (std::size_t strings = 0; strings <= kMostStrings; ++strings) {
        logs::LogEvent event;
        event.record_number = events.size() + 1;
        event.source = "Halvoren";
        event.computer = "HOST";
        for (std::size_t i = 0; i < strings; ++i) event.strings.push_back("s" + std::to_string(i));
        events.push_back(event);
    }
    const std::size_t base_records = events.size();
    logs::EventMix mix(7);
    for (std::uint32_t i = 0; i < events_after; ++i) {
        logs::LogEvent event = mix.next();
        event.record_number = events.size() + 1;
        events.push_back(event);
    }
    logs::Bytes log;
    logs::BytesOutput out(log);
    logs::EvtxWriter writer(out);
    for (const logs::LogEvent& event : events) writer.add(event);
    writer.finish();

    RecordChunk chunk;
    chunk.bytes.assign(log.begin() + kFileHeader, log.begin() + kFileHeader + kChunk);
    // The records lie back to back from the chunk header on, each framed by
    // its size at offset 4 and again in its last four bytes.
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t{chunk.bytes[at + i]} << (8 * i);
        return v;
    };
    std::size_t at = 512;
    for (std::size_t n = 0; n < events.size() && u32(at) == 0x2A2A; ++n) {
        const std::uint32_t size = u32(at + 4);
        if (n == base_records) chunk.base = static_cast<std::uint32_t>(at + 24);
        if (n >= base_records)
            chunk.more.emplace_back(
                chunk.bytes.begin() + static_cast<std::ptrdiff_t>(at + 24),
                chunk.bytes.begin() + static_cast<std::ptrdiff_t>(at + size - 4));
        at += size;
    }
    if (chunk.base == 0) chunk.base = static_cast<std::uint32_t>(at + 24);
    // Past the base records, the chunk holds zeros until an input comes.
    std::fill(chunk.bytes.begin() + static_cast<std::ptrdiff_t>(chunk.base - 24), chunk.bytes.end(),
              0);
    return chunk;
}

}  // namespace zivirozo::fuzzing
