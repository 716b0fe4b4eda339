#include "zivirozo/logs/duplicates.h"

#include <string_view>

namespace zivirozo::logs {
namespace {

// FNV-1a, 64 bits, over each part and a separator that no UTF-8 name holds.
class Fnv1a {
  public:
    void add(std::string_view bytes) {
        for (const char byte : bytes) add_byte(static_cast<std::uint8_t>(byte));
        add_byte(0xFF);
    }
    void add(const Bytes& bytes) {
        for (const std::uint8_t byte : bytes) add_byte(byte);
        add_byte(0xFF);
    }
    std::uint64_t value() const { return value_; }

  private:
    void add_byte(std::uint8_t byte) {
        value_ ^= byte;
        value_ *= 0x100000001B3u;
    }
    std::uint64_t value_ = 0xCBF29CE484222325u;
};

}  // namespace

std::size_t DuplicateKeyHash::operator()(const DuplicateKey& key) const {
    std::uint64_t mixed = key.hash;
    for (const std::uint64_t part :
         {static_cast<std::uint64_t>(key.time_generated),
          static_cast<std::uint64_t>(key.time_written),
          static_cast<std::uint64_t>(key.record_number) << 32 | key.event_id})
        mixed = (mixed ^ part) * 0x9E3779B97F4A7C15u;
    return static_cast<std::size_t>(mixed ^ (mixed >> 29));
}

DuplicateKey duplicate_key(const LogEvent& event) {
    Fnv1a hash;
    hash.add(event.computer);
    hash.add(event.source);
    hash.add(event.data);
    // The low word of the number alone: an .evt copy of an .evtx log keeps
    // no more of an identifier past 32 bits.
    return {hash.value(), event.time_generated, event.time_written,
            static_cast<std::uint32_t>(event.record_number), event.event_id};
}

std::optional<std::uint32_t> DuplicateIndex::seen_before(const LogEvent& event) {
    if (inputs_.empty()) inputs_.emplace_back();  // events handed in without an input
    const DuplicateKey key = duplicate_key(event);
    const auto input = static_cast<std::uint32_t>(inputs_.size() - 1);
    const auto [entry, inserted] = seen_.try_emplace(key, input);
    if (inserted) return std::nullopt;
    return entry->second;
}

}  // namespace zivirozo::logs
