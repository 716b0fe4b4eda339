// A small JSON writer for what the page receives: objects, arrays, strings
// and numbers appended to one growing text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zivirozo::web {

class JsonWriter {
  public:
    std::string& text() { return text_; }
    void clear() {
        text_.clear();
        first_ = true;
    }

    void begin_object() {
        separate();
        text_ += '{';
        first_ = true;
    }
    void end_object() {
        text_ += '}';
        first_ = false;
    }
    void begin_array() {
        separate();
        text_ += '[';
        first_ = true;
    }
    void end_array() {
        text_ += ']';
        first_ = false;
    }
    // The key of the next value in an object.
    void key(std::string_view name);

    void string(std::string_view utf8);
    void number(std::uint64_t value);
    void number(std::int64_t value);
    void number(std::uint32_t value) { number(std::uint64_t{value}); }
    void boolean(bool value);
    void null();
    // Bytes as one hex string, two lower-case digits each, as the tool writes them.
    void hex(std::span<const std::uint8_t> bytes);

  private:
    void separate();

    std::string text_;
    bool first_ = true;
    bool after_key_ = false;
};

}  // namespace zivirozo::web
