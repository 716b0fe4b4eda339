/*
 * Writes and reads corpus entries as length-prefixed byte strings and 32-bit numbers. The take
 * helpers mirror the put helpers and shrink the view as they go, so parsing must follow the order
 * in which golden_entry writes.
 */
#include "support/golden_corpus.h"

namespace zivirozo::testing {
namespace {

void put32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

void put_bytes(std::string& out, std::string_view bytes) {
    put32(out, static_cast<std::uint32_t>(bytes.size()));
    out.append(bytes);
}

// Reads from the front of `in`, consuming what it reads; false past the end.
bool take32(std::string_view& in, std::uint32_t& value) {
    if (in.size() < 4) return false;
    value = 0;
    // Going through unsigned char stops sign extension: where char is signed, a byte of 0x80 would
    // otherwise become 0xFFFFFF80 and set the higher bytes.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    in.remove_prefix(4);
    return true;
}

bool take_bytes(std::string_view& in, std::string_view& bytes) {
    std::uint32_t size = 0;
    // On failure the length may already be consumed, so callers must give up rather than retry.
    if (!take32(in, size) || in.size() < size) return false;
    bytes = in.substr(0, size);
    in.remove_prefix(size);
    return true;
}

}  // namespace

std::string golden_entry(std::string_view record, int result,
                         const std::vector<std::string>& pieces) {
    std::string out;
    put_bytes(out, record);
    put32(out, static_cast<std::uint32_t>(result));
    put32(out, static_cast<std::uint32_t>(pieces.size()));
    for (const std::string& piece : pieces) put_bytes(out, piece);
    return out;
}

std::optional<std::vector<GoldenRecord>> parse_golden_corpus(std::string_view file) {
    std::vector<GoldenRecord> entries;
    // An empty file gives an empty list, not nullopt.
    while (!file.empty()) {
        GoldenRecord entry;
        std::uint32_t result = 0;
        std::uint32_t count = 0;
        if (!take_bytes(file, entry.record) || !take32(file, result) || !take32(file, count))
            return std::nullopt;
        entry.result = static_cast<int>(result);
        // Nothing is reserved from count, so a huge value in a damaged file just fails at the
        // first absent piece.
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string_view piece;
            if (!take_bytes(file, piece)) return std::nullopt;
            entry.pieces.push_back(piece);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace zivirozo::testing
