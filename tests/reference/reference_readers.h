// The readers the tool used before its own, over libevtx and libevt, kept as
// the references that the tests compare our readers with.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zivirozo/logs/record_sink.h"

namespace zivirozo::logs::reference {

// The reference readers name their places in their own words: the place goes
// into what is said, as a damaged record of no numbered place.
inline void reference_unreadable(RecordSink& sink, std::string_view where, std::string_view what) {
    sink.unreadable(ProblemKind::kDamagedRecord, {}, std::string(where) + ": " + std::string(what));
}
inline void reference_note(RecordSink& sink, std::string_view what) {
    sink.note({}, what);
}

// Windows XML event logs (.evtx), read with libevtx.
void read_evtx(std::span<const std::uint8_t> file, RecordSink& sink);

// Legacy event logs (.evt), read with libevt.
void read_evt(std::span<const std::uint8_t> file, RecordSink& sink);

// A record found whole in a chunk's chain of records.
struct ChainedRecord {
    std::uint64_t identifier;
    std::uint64_t offset;  // in the file
};

// Checks the chunks of an .evtx file (signatures, checksums, the chain of
// records) and reports each damaged place; libevtx recovers what it can of
// them but does not say where the damage was. Returns the records of the
// intact chains, so that the reader can tell which ones libevtx did not give.
std::vector<ChainedRecord> check_evtx_structure(std::span<const std::uint8_t> file,
                                                RecordSink& sink);

}  // namespace zivirozo::logs::reference
