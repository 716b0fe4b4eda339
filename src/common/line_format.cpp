/*
 * Builds one line of report text in the caller's buffer from literal runs and converted arguments.
 * Each site's start ends the literal before it and its end begins the next, so the format is never
 * scanned again here. The returned view points into that buffer without a terminating zero, and
 * formatting into the buffer again overwrites it.
 */
#include "common/line_format.h"

#include <algorithm>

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
        // size_ never passes line_.size(), so the subtraction cannot wrap; a full buffer gives a
        // count of 0.
        const std::size_t count = std::min(text.size(), line_.size() - size_);
        std::copy_n(text.data(), count, line_.data() + size_);
        size_ += count;
    }
    void hex(std::uint32_t value, unsigned width, const char* digits) {
        // Zero-filled to `width`; a value wider than that shows all its digits, as printf does.
        unsigned count = width;
        while (count < 8 && (value >> (4 * count)) != 0) ++count;
        // Width must not exceed 8, the size of this array. The loop above stops there too, keeping
        // its shift below 32. With width 2, 0x1A3 gives count 3 and "1A3".
        char text[8];
        for (unsigned i = 0; i < count; ++i)
            text[i] = digits[(value >> (4 * (count - 1 - i))) & 0xF];
        put(std::string_view(text, count));
    }
    void decimal(std::uint32_t bits) {
        const auto value = static_cast<std::int32_t>(bits);
        std::uint32_t magnitude = bits;
        if (value < 0) {
            put('-');
            // Unsigned negation also handles the lowest value: 0x80000000 yields 2147483648, where
            // negating the signed value would overflow.
            magnitude = 0u - bits;
        }
        char reversed[10];
        unsigned count = 0;
        // Runs at least once, so zero prints as "0".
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
                             std::span<const ConversionSite> conversions,
                             std::span<const FormatArg> args) {
    LineWriter out(line);
    std::size_t literal = 0;
    // args needs an entry for every conversion, in the same order.
    for (std::size_t i = 0; i < conversions.size(); ++i) {
        const ConversionSite& site = conversions[i];
        out.put(std::string_view(format.data() + literal, site.start - literal));
        switch (site.conversion) {
            case Conversion::text:
                out.put(args[i].text);
                break;
            case Conversion::decimal:
                out.decimal(args[i].number);
                break;
            case Conversion::upper_hex:
                out.hex(args[i].number, site.width, kUpperDigits);
                break;
            case Conversion::lower_hex:
                out.hex(args[i].number, site.width, kLowerDigits);
                break;
        }
        literal = site.end;
    }
    out.put(std::string_view(format.data() + literal, format.size() - literal));
    return out.text();
}

}  // namespace zivirozo
