// Mutations of the fields of event logs rather than of their bytes, for the
// reader targets' LLVMFuzzerCustomMutator. A random byte change mostly breaks
// a signature, a size or a checksum, and the reader stops there; these keep
// signatures, the framing of records and the checksums right on some inputs,
// and set sizes, offsets and counts to their edge values on others, so that
// the code past the checks is reached as a valid log reaches it.
//
// Each mutate_* takes libFuzzer's arguments: the input in `data` (`size`
// bytes, room for `max_size`) and the seed of this mutation; it returns the
// new size. About one call in three changes bytes only (libFuzzer's own
// mutation), the rest change fields, and most of them end by sealing the
// input (its framing and checksums made right).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zivirozo::fuzzing {

// One .evtx chunk (up to 64 KiB): its header, its chain of "**" records,
// their numbers, and offsets inside their binary XML.
std::size_t mutate_evtx_chunk(std::uint8_t* data, std::size_t size, std::size_t max_size,
                              unsigned seed);

// A whole .evtx file: one of its chunks as above, the file header's
// signature, chunk count, dirty flag and next record number, and its checksum.
std::size_t mutate_evtx_file(std::uint8_t* data, std::size_t size, std::size_t max_size,
                             unsigned seed);

// One record's binary XML, which lies at chunk offset `base`: offsets set to
// those of the templates before it (`known`), to its own bytes or anywhere
// before it; counts, sizes, tokens and value types to their edges.
std::size_t mutate_binary_xml(std::uint8_t* data, std::size_t size, std::size_t max_size,
                              unsigned seed, std::uint32_t base,
                              std::span<const std::uint32_t> known);

// An .evt file: its header's bookkeeping, the records' framing and offsets,
// the end-of-file record, and the ring (records moved around the end of the file).
std::size_t mutate_evt_file(std::uint8_t* data, std::size_t size, std::size_t max_size,
                            unsigned seed);

// ANSI records laid back to back: their framing and their offsets.
std::size_t mutate_ansi_records(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                unsigned seed);

// Makes a chunk's checksums right: the records' over the bytes up to the free
// space offset (zeros past the end of `chunk`, as the chunk target pads it),
// then the header's.
void seal_evtx_chunk(std::span<std::uint8_t> chunk);

}  // namespace zivirozo::fuzzing
