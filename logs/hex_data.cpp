#include "zivirozo/logs/hex_data.h"

#include <cstdint>

#include "logs/field_text.h"

namespace zivirozo::logs {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

class LineParser {
  public:
    LineParser(std::string_view line, std::size_t number, Bytes& out)
        : line_(line), number_(number), out_(out) {}

    // Returns an error message, empty when the line parsed.
    std::string parse(HexError& error) {
        skip_blanks();
        const bool offset_column = has_offset_column();
        if (offset_column && !read_offset(error)) return error.what;
        while (at_ < line_.size()) {
            const std::size_t start = at_;
            while (at_ < line_.size() && !is_blank(line_[at_])) ++at_;
            if (!read_token(line_.substr(start, at_ - start), offset_column, start, error))
                return error.what;
            // After the offset column, a wider gap starts the column of characters.
            if (offset_column && at_ + 1 < line_.size() && is_blank(line_[at_ + 1])) break;
            skip_blanks();
        }
        return {};
    }

  private:
    void skip_blanks() {
        while (at_ < line_.size() && is_blank(line_[at_])) ++at_;
    }

    bool has_offset_column() const {
        std::size_t i = at_;
        while (i < line_.size() && hex_digit(line_[i]) >= 0) ++i;
        return i > at_ && i - at_ <= 8 && i < line_.size() && line_[i] == ':';
    }

    bool read_offset(HexError& error) {
        const std::size_t start = at_;
        std::uint64_t offset = 0;
        while (line_[at_] != ':')
            offset = offset * 16 + static_cast<unsigned>(hex_digit(line_[at_++]));
        const std::string_view digits = line_.substr(start, at_ - start);
        ++at_;
        skip_blanks();
        if (offset != out_.size())
            return fail(error, start,
                        "offset " + std::string(digits) + " does not follow the " +
                            std::to_string(out_.size()) + " bytes before this line");
        return true;
    }

    bool read_token(std::string_view token, bool offset_column, std::size_t start,
                    HexError& error) {
        for (std::size_t i = 0; i < token.size(); ++i) {
            if (hex_digit(token[i]) < 0) {
                // Built by appending: g++ 12 at -O3 misreads "'" + std::string as overlapping.
                std::string what = "'";
                what += token[i];
                what += "' is not a hexadecimal digit";
                return fail(error, start + i, std::move(what));
            }
        }
        if (offset_column && token.size() == 8) {  // a word, most significant byte first
            for (std::size_t i = 8; i > 0; i -= 2) push_byte(token.substr(i - 2, 2));
            return true;
        }
        if (offset_column && token.size() != 2)
            return fail(error, start,
                        "expected a byte (2 hex digits) or a word (8) after the "
                        "offset column, found " +
                            std::to_string(token.size()) + " digits");
        if (token.size() % 2 != 0)
            return fail(error, start, "odd number of hex digits in \"" + std::string(token) + "\"");
        for (std::size_t i = 0; i < token.size(); i += 2) push_byte(token.substr(i, 2));
        return true;
    }

    void push_byte(std::string_view pair) {
        out_.push_back(static_cast<std::uint8_t>(hex_digit(pair[0]) * 16 + hex_digit(pair[1])));
    }

    bool fail(HexError& error, std::size_t column, std::string what) const {
        error.place = ProblemPlace::at_line(number_, std::uint64_t{column} + 1);
        error.what = std::move(what);
        return false;
    }

    std::string_view line_;
    std::size_t number_;
    Bytes& out_;
    std::size_t at_ = 0;
};

}  // namespace

std::variant<Bytes, HexError> parse_hex_data(std::string_view text) {
    Bytes out;
    std::size_t number = 1;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        HexError error;
        if (!LineParser(line, number, out).parse(error).empty()) return error;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
        ++number;
    }
    return out;
}

}  // namespace zivirozo::logs
