// JSON Lines written straight into a line buffer, one object a line, without
// building a tree of the object first. The text is the one nlohmann-json's
// dump() gave when the renderer built trees: no spaces, UTF-8 kept as it is,
// the control characters, '"' and '\' escaped, and each malformed UTF-8
// sequence replaced by U+FFFD.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zivirozo::logs {

// `text` as a JSON string, quotes included, appended to `out`.
void append_json_string(std::string& out, std::string_view text);

// One object appended to a line buffer. Its members are written in the order
// they are given: the renderers give them in the byte order of their names,
// the order the tree kept them in.
class JsonObjectWriter {
  public:
    explicit JsonObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
    JsonObjectWriter(const JsonObjectWriter&) = delete;
    JsonObjectWriter& operator=(const JsonObjectWriter&) = delete;

    void string(std::string_view name, std::string_view value) {
        member(name);
        append_json_string(out_, value);
    }
    void number(std::string_view name, std::uint64_t value);
    void boolean(std::string_view name, bool value) {
        member(name);
        out_ += value ? "true" : "false";
    }
    void null(std::string_view name) {
        member(name);
        out_ += "null";
    }
    void strings(std::string_view name, std::span<const std::string> values);
    // Opens a member whose value the caller appends to the line itself (text
    // that needs no escapes: hex digits, a time).
    std::string& raw(std::string_view name) {
        member(name);
        return out_;
    }
    void end() { out_ += '}'; }

  private:
    // The separator, the quoted name and its colon, in one append.
    void member(std::string_view name) {
        const bool first = out_.back() == '{';
        const std::size_t start = out_.size();
        out_.resize(start + (first ? 0 : 1) + name.size() + 3);
        char* at = out_.data() + start;
        if (!first) *at++ = ',';
        *at++ = '"';
        name.copy(at, name.size());
        at += name.size();
        at[0] = '"';
        at[1] = ':';
    }

    std::string& out_;
};

}  // namespace zivirozo::logs
