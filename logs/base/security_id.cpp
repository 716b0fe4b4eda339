/*
 * Converts security identifiers between text and their binary layout: a revision byte, a count
 * byte, six big-endian authority bytes, then little-endian 32-bit subauthorities. Parsing eats the
 * text from the front, one dash and number at a time, and gives up at the first part that is
 * malformed or out of range. Both directions hold to the same limit on subauthorities.
 */
#include "security_id.h"

#include <charconv>
#include <cstdint>

namespace zivirozo::logs {
namespace {

// A SID holds at most 15 subauthorities, and its authority fits in 48 bits.
constexpr std::size_t kMaxSubauthorities = 15;
constexpr std::uint64_t kMaxAuthority = (std::uint64_t{1} << 48) - 1;

// Takes a dash and the decimal number after it off the front of `text`. A failure may leave the
// dash already gone, so callers stop there.
bool take_number(std::string_view& text, std::uint64_t& value) {
    if (text.empty() || text.front() != '-') return false;
    text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end == text.data()) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

}  // namespace

std::optional<Bytes> security_id_bytes(std::string_view text) {
    if (!text.starts_with("S")) return std::nullopt;
    text.remove_prefix(1);
    std::uint64_t revision = 0;
    std::uint64_t authority = 0;
    if (!take_number(text, revision) || revision > 0xFF || !take_number(text, authority) ||
        authority > kMaxAuthority)
        return std::nullopt;

    Bytes out = {static_cast<std::uint8_t>(revision), 0};
    for (int shift = 40; shift >= 0; shift -= 8)  // the authority is big-endian
        out.push_back(static_cast<std::uint8_t>(authority >> shift));
    std::size_t count = 0;
    // Runs until the text is used up, so stray trailing characters fail as a missing dash; "S-1-5"
    // gives a count of 0.
    while (!text.empty()) {
        std::uint64_t subauthority = 0;
        if (!take_number(text, subauthority) || subauthority > UINT32_MAX ||
            ++count > kMaxSubauthorities)
            return std::nullopt;
        append_le(out, static_cast<std::uint32_t>(subauthority));
    }
    // The count is known only now and replaces the 0 put in at the start.
    out[1] = static_cast<std::uint8_t>(count);
    return out;
}

std::optional<std::string> security_id_text(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8) return std::nullopt;
    const std::size_t count = bytes[1];
    // The size must match exactly: S-1-5-18 has one subauthority, hence 12 bytes.
    if (count > kMaxSubauthorities || bytes.size() != 8 + 4 * count) return std::nullopt;
    std::uint64_t authority = 0;
    for (std::size_t i = 2; i < 8; ++i) authority = authority << 8 | bytes[i];
    // Appended piece by piece: g++ 12 at -O3 flags "S-" + std::string as an overlap.
    std::string text = "S-";
    text += std::to_string(bytes[0]);
    text += '-';
    text += std::to_string(authority);
    for (std::size_t i = 0; i < count; ++i) {
        text += '-';
        text += std::to_string(get_le<std::uint32_t>(bytes, 8 + 4 * i));
    }
    return text;
}

}  // namespace zivirozo::logs
