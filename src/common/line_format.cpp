#include "common/line_format.h"

namespace zivirozo {
namespace {

constexpr char kUpperDigits[] = "0123456789ABCDEF";
constexpr char kLowerDigits[] = "0123456789abcdef";

// Appends to a fixed buffer, dropping what does not fit.
class LineWriter {
  public:
    explicit LineWriter(std::span<char> line) : line_(line) {}

    void put(char c) {
        if (size_ < line_.size()) line_[size_++] = c;
    }
    void put(std::string_view text) {
        for (char c : text) put(c);
    }
    void hex(std::uint32_t value, unsigned width, const char* digits) {
        // Zero-filled to `width`; a value wider than that shows all its digits, as printf does.
        unsigned count = width;
        while (count < 8 && (value >> (4 * count)) != 0) ++count;
        for (unsigned i = count; i-- > 0;) put(digits[(value >> (4 * i)) & 0xF]);
    }
    void decimal(std::uint32_t bits) {
        const auto value = static_cast<std::int32_t>(bits);
        std::uint32_t magnitude = bits;
        if (value < 0) {
            put('-');
            magnitude = 0u - bits;
        }
        char reversed[10];
        unsigned count = 0;
        do {
            reversed[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        while (count > 0) put(reversed[--count]);
    }
    std::string_view text() const { return {line_.data(), size_}; }

  private:
    std::span<char> line_;
    std::size_t size_ = 0;
};

}  // namespace

std::string_view format_into(std::span<char> line, std::string_view format,
                             std::span<const FormatArg> args) {
    LineWriter out(line);
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out.put(format[i]);
            continue;
        }
        // The conversions were validated at compile time; see FormatString.
        const FormatArg& arg = args[next++];
        const char kind = format[++i];
        if (kind == 's') {
            out.put(arg.text);
        } else if (kind == 'd') {
            out.decimal(arg.number);
        } else {
            const unsigned width = static_cast<unsigned>(format[++i] - '0');
            if (format[i + 1] == 'L' || format[i + 1] == 'l') ++i;
            out.hex(arg.number, width, format[++i] == 'X' ? kUpperDigits : kLowerDigits);
        }
    }
    return out.text();
}

}  // namespace zivirozo
