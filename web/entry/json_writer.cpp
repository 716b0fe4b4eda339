#include "json_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>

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
    text_ += '"';
    std::size_t at = 0;
    for (;;) {
        std::size_t run = at;
        while (run < utf8.size() && !needs_escape(utf8[run])) ++run;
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
