// A record taken apart into the fields zivirozo_decode_event takes, as a
// host that renders events with the event log API has them. Standard
// library only: the Windows test host uses it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zivirozo::testing {

struct RecordFields {
    std::string source;
    std::uint32_t event_id = 0;
    std::vector<std::string> strings;
    std::vector<const char*> string_pointers;  // into `strings`, made again by each copy
    std::vector<std::uint8_t> data;

    RecordFields() = default;
    RecordFields(const RecordFields& other)
        : source(other.source), event_id(other.event_id), strings(other.strings), data(other.data) {
        point();
    }
    RecordFields& operator=(const RecordFields& other) {
        source = other.source;
        event_id = other.event_id;
        strings = other.strings;
        data = other.data;
        point();
        return *this;
    }
    void point() {
        string_pointers.clear();
        for (const std::string& text : strings) string_pointers.push_back(text.c_str());
    }
};

// The fields of a record whose source, strings and data lie whole inside
// it; none for one that is damaged or cut.
inline std::optional<RecordFields> record_fields(std::span<const std::uint8_t> record) {
    if (record.size() < 56) return std::nullopt;
    const auto u32 = [&](std::size_t at) {
        std::uint32_t value;
        std::memcpy(&value, record.data() + at, 4);
        return value;
    };
    const auto u16 = [&](std::size_t at) {
        return static_cast<std::uint16_t>(record[at] | record[at + 1] << 8);
    };
    // The NUL-terminated text at `at`, if its NUL lies inside the record.
    const auto text_at = [&](std::size_t at) -> std::optional<std::string> {
        if (at >= record.size()) return std::nullopt;
        const auto* begin = reinterpret_cast<const char*>(record.data() + at);
        const void* nul = std::memchr(begin, 0, record.size() - at);
        if (!nul) return std::nullopt;
        return std::string(begin, static_cast<const char*>(nul));
    };
    RecordFields fields;
    const auto source = text_at(56);
    if (!source) return std::nullopt;
    fields.source = *source;
    fields.event_id = u32(20);
    std::size_t at = u32(36);
    // A string offset of 0 says the record holds no strings, as the decoder reads it.
    const std::uint16_t count = at == 0 ? 0 : u16(26);
    for (std::uint16_t i = 0; i < count; ++i) {
        const auto text = text_at(at);
        if (!text) return std::nullopt;
        fields.strings.push_back(*text);
        at += text->size() + 1;
    }
    fields.point();
    const std::size_t data_at = u32(52);
    const std::size_t data_size = u32(48);
    if (data_at > record.size() || data_size > record.size() - data_at) return std::nullopt;
    const auto data = record.subspan(data_at, data_size);
    fields.data.assign(data.begin(), data.end());
    return fields;
}

}  // namespace zivirozo::testing
