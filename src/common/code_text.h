// The table idiom of every decoder: constant (value, text) rows with one
// lookup and an explicit fallback, and (bit, line) rows walked in order.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/report.h"

namespace zivirozo {

// One row of a code table: a value and the text written for it.
struct CodeText {
    std::uint32_t value;
    std::string_view text;
};

// The row's text for `value` (whole-value equality, nothing masked), or
// `fallback` when no row holds it.
constexpr std::string_view lookup(std::span<const CodeText> table, std::uint32_t value,
                                  std::string_view fallback) {
    for (const CodeText& row : table)
        if (row.value == value) return row.text;
    return fallback;
}

// The first row whose `code` equals `code`, or `fallback`: for tables whose
// rows carry more than a text.
template <typename Row>
constexpr const Row& find_row(std::span<const Row> rows, std::uint32_t code, const Row& fallback) {
    for (const Row& row : rows)
        if (row.code == code) return row;
    return fallback;
}

// Whether no two rows share a key (`key(row)`): a second row with the same
// value would never be found. Checked at compile time beside each table.
template <typename Row, typename Key>
constexpr bool keys_unique(std::span<const Row> rows, Key key) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = i + 1; j < rows.size(); ++j)
            if (key(rows[i]) == key(rows[j])) return false;
    return true;
}

constexpr bool values_unique(std::span<const CodeText> table) {
    return keys_unique(table, [](const CodeText& row) { return row.value; });
}

// For tables whose rows carry a `code`.
template <typename Row>
constexpr bool codes_unique(std::span<const Row> rows) {
    return keys_unique(rows, [](const Row& row) { return row.code; });
}

// One flag line: written when `bit` is set in the word.
struct FlagLine {
    std::uint32_t bit;
    std::string_view line;
};

// Writes, in table order, the line of every row whose bit is set in `word`.
inline void write_flag_lines(const Report& report, std::uint32_t word,
                             std::span<const FlagLine> lines) {
    for (const FlagLine& row : lines)
        if ((word & row.bit) != 0) report.write(row.line);
}

// Whether no two rows test the same bit, and each tests one bit.
constexpr bool bits_single_and_unique(std::span<const FlagLine> lines) {
    for (const FlagLine& row : lines)
        if (row.bit == 0 || (row.bit & (row.bit - 1)) != 0) return false;
    return keys_unique(lines, [](const FlagLine& row) { return row.bit; });
}

}  // namespace zivirozo
