#include "logs/evtx/value_types.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "logs/base/calendar.h"
#include "logs/base/utf16_paths.h"
#include "logs/evtx/cursor.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::logs::evtx {
namespace {

using Bytes = std::span<const std::uint8_t>;
using Render = void (*)(Bytes, std::string&);

std::string_view as_chars(Bytes bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void append_unsigned(std::uint64_t value, std::string& out) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

void append_signed(std::int64_t value, std::string& out) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

template <typename T>
T load(Bytes bytes) {
    return static_cast<T>(load_le(bytes.data(), sizeof(T)));
}

template <typename T>
void render_integer(Bytes bytes, std::string& out) {
    if constexpr (std::is_signed_v<T>)
        append_signed(load<T>(bytes), out);
    else
        append_unsigned(load<T>(bytes), out);
}

void render_hex(Bytes bytes, std::string& out) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx",
                  static_cast<unsigned long long>(load_le(bytes.data(), bytes.size())));
    out += text;
}

// The shortest text that reads back as the same number (what to_chars
// gives, where the standard library has it for floating point).
template <typename T>
void render_real(Bytes bytes, std::string& out) {
    T value;
    std::memcpy(&value, bytes.data(), sizeof value);
    char text[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
        if (static_cast<T>(std::strtod(text, nullptr)) == value) break;
    }
    out += text;
}

void render_bool(Bytes bytes, std::string& out) {
    out += load<std::uint32_t>(bytes) != 0 ? "true" : "false";
}

void render_binary(Bytes bytes, std::string& out) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (const std::uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
}

void render_guid(Bytes b, std::string& out) {
    char text[48];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(load_le(b.data(), 4)),
                  static_cast<unsigned>(load_le(b.data() + 4, 2)),
                  static_cast<unsigned>(load_le(b.data() + 6, 2)), b[8], b[9], b[10], b[11], b[12],
                  b[13], b[14], b[15]);
    out += text;
}

// ISO 8601 in UTC with the fraction to the time's own precision: 100-ns
// ticks for a FILETIME (7 digits), milliseconds for a SYSTEMTIME (3).
void append_time(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                 unsigned second, unsigned fraction, int digits, std::string& out) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02u:%02u:%02u.%0*uZ", year, month, day, hour,
                  minute, second, digits, fraction);
    out += text;
}

void render_filetime(Bytes bytes, std::string& out) {
    const std::uint64_t filetime = load<std::uint64_t>(bytes);
    const CivilTime time = civil_from_seconds(unix_seconds_of_filetime(filetime));
    append_time(time.year, time.month, time.day, time.hour, time.minute, time.second,
                static_cast<unsigned>(filetime % 10000000), 7, out);
}

void render_systemtime(Bytes b, std::string& out) {
    const auto field = [&](std::size_t i) {
        return static_cast<unsigned>(load_le(b.data() + 2 * i, 2));
    };
    append_time(static_cast<int>(field(0)), field(1), field(3), field(4), field(5), field(6),
                field(7), 3, out);
}

void render_sid(Bytes b, std::string& out) {
    const std::size_t count = b[1];
    if (b.size() < 8 + 4 * count) {
        render_binary(b, out);
        return;
    }
    std::uint64_t authority = 0;
    for (std::size_t i = 2; i < 8; ++i) authority = authority << 8 | b[i];
    out += "S-";
    append_unsigned(b[0], out);
    out += '-';
    if (authority >> 32) {
        char text[24];
        std::snprintf(text, sizeof text, "0x%012llX", static_cast<unsigned long long>(authority));
        out += text;
    } else {
        append_unsigned(authority, out);
    }
    for (std::size_t i = 0; i < count; ++i) {
        out += '-';
        append_unsigned(load_le(b.data() + 8 + 4 * i, 4), out);
    }
}

// Up to the first NUL unit, found as the text is converted.
void render_string(Bytes bytes, std::string& out) {
    append_utf16_before_nul(bytes.data(), bytes.size() / 2, out);
}

void render_ansi(Bytes bytes, std::string& out) {
    const std::string_view text = as_chars(bytes);
    append_cp1252_as_utf8(text.substr(0, text.find('\0')), out);
}

// How each type is laid out and shown. Size 0: any length.
struct TypeRow {
    std::uint8_t type;
    std::uint8_t size;
    Render render;
};

constexpr TypeRow kTypes[] = {
    {value_type::kString, 0, render_string},
    {value_type::kAnsiString, 0, render_ansi},
    {value_type::kInt8, 1, render_integer<std::int8_t>},
    {value_type::kUInt8, 1, render_integer<std::uint8_t>},
    {value_type::kInt16, 2, render_integer<std::int16_t>},
    {value_type::kUInt16, 2, render_integer<std::uint16_t>},
    {value_type::kInt32, 4, render_integer<std::int32_t>},
    {value_type::kUInt32, 4, render_integer<std::uint32_t>},
    {value_type::kInt64, 8, render_integer<std::int64_t>},
    {value_type::kUInt64, 8, render_integer<std::uint64_t>},
    {value_type::kReal32, 4, render_real<float>},
    {value_type::kReal64, 8, render_real<double>},
    {value_type::kBool, 4, render_bool},
    {value_type::kBinary, 0, render_binary},
    {value_type::kGuid, 16, render_guid},
    {value_type::kFileTime, 8, render_filetime},
    {value_type::kSystemTime, 16, render_systemtime},
    {value_type::kSid, 0, render_sid},
    {value_type::kHexInt32, 4, render_hex},
    {value_type::kHexInt64, 8, render_hex},
};

// Each type's row in kTypes by the type's value (kNoRow for none): the
// type of every value a record holds is looked up.
constexpr std::uint8_t kNoRow = 0xFF;
constexpr std::array<std::uint8_t, 256> make_rows() {
    std::array<std::uint8_t, 256> rows{};
    rows.fill(kNoRow);
    for (std::size_t i = std::size(kTypes); i-- > 0;)  // the first row of a type counts
        rows[kTypes[i].type] = static_cast<std::uint8_t>(i);
    return rows;
}
constexpr std::array<std::uint8_t, 256> kRows = make_rows();

const TypeRow* row_of(std::uint8_t type) {
    return kRows[type] == kNoRow ? nullptr : &kTypes[kRows[type]];
}

// One item of a fixed-size type, or a value of any length; what does not
// fit its type is shown as hex.
void render_item(std::uint8_t type, Bytes bytes, std::string& out) {
    if (type == value_type::kSizeT && (bytes.size() == 4 || bytes.size() == 8)) {
        render_hex(bytes, out);
        return;
    }
    const TypeRow* row = row_of(type);
    if (type == value_type::kSid && bytes.size() < 8) row = nullptr;
    if (!row || (row->size != 0 && bytes.size() != row->size)) {
        render_binary(bytes, out);
        return;
    }
    row->render(bytes, out);
}

// The items of an array: strings end with a NUL each, the rest have their type's size.
template <typename Each>
void for_each_item(std::uint8_t item_type, Bytes bytes, Each each) {
    if (item_type == value_type::kString || item_type == value_type::kAnsiString) {
        const std::size_t unit = item_type == value_type::kString ? 2 : 1;
        std::size_t start = 0;
        for (std::size_t at = 0; at + unit <= bytes.size(); at += unit) {
            bool nul = true;
            for (std::size_t i = 0; i < unit; ++i) nul = nul && bytes[at + i] == 0;
            if (!nul) continue;
            each(bytes.subspan(start, at - start));
            start = at + unit;
        }
        if (start < bytes.size()) each(bytes.subspan(start));
        return;
    }
    const TypeRow* row = row_of(item_type);
    std::size_t size = row ? row->size : 0;
    if (item_type == value_type::kSizeT) size = bytes.size() % 8 == 0 ? 8 : 4;
    if (size == 0) {
        each(bytes);
        return;
    }
    for (std::size_t at = 0; at + size <= bytes.size(); at += size) each(bytes.subspan(at, size));
}

}  // namespace

void value_texts(std::uint8_t type, std::span<const std::uint8_t> bytes,
                 std::vector<std::string>& out) {
    if (type & value_type::kArray) {
        const auto item_type = static_cast<std::uint8_t>(type & ~value_type::kArray);
        for_each_item(item_type, bytes, [&](Bytes item) {
            out.emplace_back();
            render_item(item_type, item, out.back());
        });
        return;
    }
    out.emplace_back();
    if (type != value_type::kNull) render_item(type, bytes, out.back());
}

void append_value_text(std::uint8_t type, std::span<const std::uint8_t> bytes, std::string& out) {
    if (!(type & value_type::kArray)) {
        if (type != value_type::kNull) render_item(type, bytes, out);
        return;
    }
    const auto item_type = static_cast<std::uint8_t>(type & ~value_type::kArray);
    const std::size_t start = out.size();
    for_each_item(item_type, bytes, [&](Bytes item) {
        if (out.size() != start) out += ", ";
        render_item(item_type, item, out);
    });
}

std::string value_text(std::uint8_t type, std::span<const std::uint8_t> bytes) {
    std::string out;
    append_value_text(type, bytes, out);
    return out;
}

}  // namespace zivirozo::logs::evtx
