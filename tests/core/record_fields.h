// A record taken apart into the fields zivirozo_decode_event takes, as a
// host that renders events with the event log API has them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The fields of a well-formed record (the sample logs' records).
inline RecordFields record_fields(std::span<const std::uint8_t> record) {
    const auto u32 = [&](std::size_t at) {
        std::uint32_t value;
        std::memcpy(&value, record.data() + at, 4);
        return value;
    };
    const auto u16 = [&](std::size_t at) {
        return static_cast<std::uint16_t>(record[at] | record[at + 1] << 8);
    };
    RecordFields fields;
    fields.source = reinterpret_cast<const char*>(record.data() + 56);
    fields.event_id = u32(20);
    std::size_t at = u32(36);
    for (std::uint16_t i = 0; i < u16(26); ++i) {
        fields.strings.emplace_back(reinterpret_cast<const char*>(record.data() + at));
        at += fields.strings.back().size() + 1;
    }
    fields.point();
    const auto data = record.subspan(u32(52), u32(48));
    fields.data.assign(data.begin(), data.end());
    return fields;
}

}  // namespace zivirozo::testing
