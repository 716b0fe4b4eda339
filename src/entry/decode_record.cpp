#include "entry/decode_record.h"

#include <string_view>

#include "common/event_record.h"
#include "halvoren/halvoren_decoder.h"
#include "tessvik/tessvik_decoder.h"

namespace zivirozo {
namespace {

// The low word of the event ID that storage drivers give their controller errors.
constexpr std::uint16_t kControllerErrorId = 11;

using FamilyDecoder = void (*)(const EventRecord&, zivirozo_write_fn, void*);

struct Family {
    std::string_view source_name;
    FamilyDecoder decode;
};

constexpr Family kFamilies[] = {
    {"Halvoren", halvoren::decode},
    {"Tessvik", tessvik::decode},
};

// Whole-name comparison that folds ASCII letters only: the event log's
// source names are ASCII, and no locale may change the match.
constexpr bool same_source_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) {
            return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

}  // namespace

int decode_record(const std::uint8_t* bytes, std::uint32_t extent, zivirozo_write_fn sink,
                  void* context) {
    const auto record = EventRecord::open(bytes, extent);
    if (!record || (record->event_id() & 0xFFFF) != kControllerErrorId) return 0;
    for (const Family& family : kFamilies) {
        if (same_source_name(record->source_name(), family.source_name)) {
            family.decode(*record, sink, context);
            return 1;
        }
    }
    return 0;
}

}  // namespace zivirozo
