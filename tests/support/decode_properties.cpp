#include "support/decode_properties.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "zivirozo/zivirozo.h"

namespace zivirozo::testing {
namespace {

// No formatted piece of any report text comes near this; the smallest line
// buffer holds 80 characters, the largest formatted piece is far shorter.
constexpr std::size_t kLongestFormattedPiece = 160;

struct Pieces {
    std::vector<std::string> list;
};

int ZIVIROZO_CALL keep(void* context, const char* text, size_t length) {
    static_cast<Pieces*>(context)->list.emplace_back(text, length);
    return 1;
}

// Decodes from a heap block of exactly `size` bytes, so that a read past
// them is an error the address sanitizer reports.
int decode_exact(const std::uint8_t* record, std::size_t size, Pieces& out) {
    const auto copy = std::make_unique<std::uint8_t[]>(size == 0 ? 1 : size);
    if (size != 0) std::memcpy(copy.get(), record, size);
    return zivirozo_decode(copy.get(), size, keep, &out);
}

}  // namespace

FuzzRecord split_fuzz_input(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return {data, 0};
    std::uint32_t given = 0;
    for (int i = 0; i < 4; ++i) given |= static_cast<std::uint32_t>(data[i]) << (8 * i);
    return {data + 4, std::min<std::size_t>(given, size - 4)};
}

std::string check_decode_properties(const std::uint8_t* record, std::size_t size) {
    Pieces whole;
    const int result = decode_exact(record, size, whole);
    if (result != 0 && result != 1) return "result is neither 0 nor 1";
    if ((result == 0) != whole.list.empty()) return "result 0 must mean nothing written";

    std::size_t extent = 0;
    if (size >= 4) {
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>(record[i]) << (8 * i);
        extent = std::min<std::size_t>(length, size);
    }
    Pieces cut;
    const int cut_result = decode_exact(record, extent, cut);
    if (cut_result != result || cut.list != whole.list)
        return "output depends on bytes past the record's extent";

    const bool has_header = !whole.list.empty() && whole.list.front() == "Adapter:   ";
    for (std::size_t i = 0; i < whole.list.size(); ++i) {
        if (has_header && i == 1) continue;  // the adapter's name, written as it stands
        if (whole.list[i].size() > kLongestFormattedPiece)
            return "piece " + std::to_string(i) + " is " + std::to_string(whole.list[i].size()) +
                   " characters long";
    }
    return {};
}

}  // namespace zivirozo::testing
