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

// The renderers give the members' names as constants: inlined where each is
// written, a name's copy is a few moves rather than a call.
#if defined(__GNUC__) || defined(__clang__)
#define ZIVIROZO_JSON_INLINE [[gnu::always_inline]] inline
#else
#define ZIVIROZO_JSON_INLINE inline
#endif

namespace zivirozo::logs {

// `text` as a JSON string, quotes included, appended to `out`.
void append_json_string(std::string& out, std::string_view text);

// The most bytes a JSON string of `size` bytes of text takes, quotes
// included: a control character becomes six.
constexpr std::size_t json_string_room(std::size_t size) {
    return 6 * size + 2;
}
// `text` as a JSON string written at `out`, which has room for
// json_string_room(text.size()) bytes; the end of what was written. Writing
// into room made once spares a line its checks of capacity at every piece.
char* write_json_string(char* out, std::string_view text);

// Each byte as two lower-case hex digits, appended to `out`.
void append_hex_digits(std::string& out, std::span<const std::uint8_t> bytes);
// The same written at `out`, which has room for two bytes a byte; the end.
char* write_hex_digits(char* out, std::span<const std::uint8_t> bytes);
// The same, a byte at a time: what the faster path is held to.
void append_hex_digits_by_bytes(std::string& out, std::span<const std::uint8_t> bytes);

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
        member_and_value(name, value ? std::string_view("true") : std::string_view("false"));
    }
    void null(std::string_view name) { member_and_value(name, "null"); }
    void strings(std::string_view name, std::span<const std::string> values);
    // Opens a member whose value the caller appends to the line itself (text
    // that needs no escapes: hex digits, a time).
    std::string& raw(std::string_view name) {
        member(name);
        return out_;
    }
    void end() { out_ += '}'; }

  private:
    // The separator, the quoted name and its colon, laid out in `head`, which
    // has room for kHeadRoom bytes; their length. Names are the renderers'
    // own, short.
    static constexpr std::size_t kHeadRoom = 64;
    ZIVIROZO_JSON_INLINE std::size_t head(std::string_view name, char* head) {
        std::size_t n = 0;
        if (!first_) head[n++] = ',';
        first_ = false;
        head[n++] = '"';
        name.copy(head + n, name.size());
        n += name.size();
        head[n++] = '"';
        head[n++] = ':';
        return n;
    }
    // The head and a value that needs no escapes in one append.
    ZIVIROZO_JSON_INLINE void member_and_value(std::string_view name, std::string_view value) {
        if (name.size() > kHeadRoom - 4 - 8 || value.size() > 8) {
            member(name);
            out_ += value;
            return;
        }
        char text[kHeadRoom];
        const std::size_t n = head(name, text);
        value.copy(text + n, value.size());
        out_.append(text, n + value.size());
    }
    // The head in one append.
    ZIVIROZO_JSON_INLINE void member(std::string_view name) {
        if (name.size() > kHeadRoom - 4) {
            out_ += first_ ? "\"" : ",\"";
            first_ = false;
            out_ += name;
            out_ += "\":";
            return;
        }
        char text[kHeadRoom];
        out_.append(text, head(name, text));
    }

    std::string& out_;
    bool first_ = true;
};

}  // namespace zivirozo::logs
