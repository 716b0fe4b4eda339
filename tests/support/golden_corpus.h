// The golden corpus: every distinct record that the native tests decode, with
// the result and the exact pieces the native build gave for it. Another build
// of the library (zivirozo.dll under Wine) replays it and must match.
//
// The file is a sequence of entries, all numbers 32-bit little-endian:
//   record byte count, the record's bytes,
//   result, piece count, and for each piece its length and its bytes.
// The bytes are exactly those the decoder was allowed to read: a test that
// passed a size below the record's Length stored only that many.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zivirozo::testing {

struct GoldenRecord {
    std::string_view record;
    int result = 0;
    std::vector<std::string_view> pieces;
};

// Serialises one entry in the file's layout.
std::string golden_entry(std::string_view record, int result,
                         const std::vector<std::string>& pieces);

// Parses a whole corpus file held in `file`; the entries point into it.
// Nothing when the text is not a sequence of whole entries.
std::optional<std::vector<GoldenRecord>> parse_golden_corpus(std::string_view file);

// Native test program only (golden_corpus_writer.cpp). When the environment
// variable ZIVIROZO_GOLDEN_CORPUS names a file, the process starts it afresh
// and appends each distinct entry once; otherwise nothing happens. Safe to
// call from several threads.
void add_to_golden_corpus(std::string_view record, int result,
                          const std::vector<std::string>& pieces);

}  // namespace zivirozo::testing
