#include "json_writer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace zivirozo::web {

namespace {

struct Escape {
    char c;
    std::string_view text;
};

constexpr Escape kShortEscapes[] = {
    {'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"},
};

bool needs_escape(char c) {
    return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
}

// Where the first byte from `at` on that needs escaping is (the end when none
// does): sixteen bytes at a time where the module has WebAssembly's vectors,
// since the text of every event passes here on its way to the page.
std::size_t unescaped_end(std::string_view utf8, std::size_t at) {
#if defined(__wasm_simd128__)
    const v128_t space = wasm_i8x16_splat(0x20);
    const v128_t quote = wasm_i8x16_splat('"');
    const v128_t backslash = wasm_i8x16_splat('\\');
    for (; utf8.size() - at >= 16; at += 16) {
        const v128_t block = wasm_v128_load(utf8.data() + at);
        const v128_t stops = wasm_v128_or(
            wasm_u8x16_lt(block, space),
            wasm_v128_or(wasm_i8x16_eq(block, quote), wasm_i8x16_eq(block, backslash)));
        if (const std::uint32_t mask = wasm_i8x16_bitmask(stops))
            return at + std::countr_zero(mask);
    }
#endif
    while (at < utf8.size() && !needs_escape(utf8[at])) ++at;
    return at;
}

}  // namespace

void JsonWriter::separate() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!first_) text_ += ',';
    first_ = false;
}

void JsonWriter::key(std::string_view name) {
    string(name);
    text_ += ':';
    after_key_ = true;
}

void JsonWriter::string(std::string_view utf8) {
    separate();
    std::size_t run = unescaped_end(utf8, 0);
    if (run == utf8.size()) {
        // Nothing to escape, as for most strings: one growth of the text.
        const std::size_t start = text_.size();
        text_.resize(start + utf8.size() + 2);
        char* out = text_.data() + start;
        out[0] = '"';
        if (!utf8.empty()) std::memcpy(out + 1, utf8.data(), utf8.size());
        out[utf8.size() + 1] = '"';
        return;
    }
    text_ += '"';
    std::size_t at = 0;
    for (;; run = unescaped_end(utf8, at)) {
        text_.append(utf8, at, run - at);
        if (run == utf8.size()) break;
        const auto row = std::find_if(std::begin(kShortEscapes), std::end(kShortEscapes),
                                      [c = utf8[run]](const Escape& e) { return e.c == c; });
        if (row != std::end(kShortEscapes)) {
            text_ += row->text;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", utf8[run]);
            text_ += escaped;
        }
        at = run + 1;
    }
    text_ += '"';
}

void JsonWriter::number(std::uint64_t value) {
    separate();
    char digits[20];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    text_.append(digits, static_cast<std::size_t>(end - digits));
}

void JsonWriter::number(std::int64_t value) {
    separate();
    char digits[21];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    text_.append(digits, static_cast<std::size_t>(end - digits));
}

void JsonWriter::boolean(bool value) {
    separate();
    text_ += value ? "true" : "false";
}

void JsonWriter::null() {
    separate();
    text_ += "null";
}

void JsonWriter::hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    separate();
    const std::size_t start = text_.size();
    text_.resize(start + 2 * bytes.size() + 2);
    char* out = text_.data() + start;
    *out++ = '"';
    for (const std::uint8_t byte : bytes) {
        *out++ = kDigits[byte >> 4];
        *out++ = kDigits[byte & 0xF];
    }
    *out = '"';
}

}  // namespace zivirozo::web
