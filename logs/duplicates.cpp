#include "zivirozo/logs/duplicates.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Eight bytes at a time, each step a bijection of the state for a given
// word, so that parts differing in one word never meet; each part's length
// ends it.
class WordHash {
  public:
    void add(std::string_view bytes) {
        add(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    void add(const Bytes& bytes) { add(bytes.data(), bytes.size()); }
    std::uint64_t value() const { return value_; }

  private:
    void add(const std::uint8_t* at, std::size_t size) {
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, at + i, 8);
            mix(word);
        }
        std::uint64_t tail = 0;
        if (i < size) std::memcpy(&tail, at + i, size - i);
        mix(tail);
        mix(size);
    }
    void mix(std::uint64_t word) {
        value_ = (value_ ^ word) * 0x9E3779B97F4A7C15u;
        value_ ^= value_ >> 32;
    }
    std::uint64_t value_ = 0x243F6A8885A308D3u;
};

// The numbers mixed into the names' hash, 64 bits wide on every target (the
// index keeps a share of it above bit 40).
std::uint64_t key_hash(const DuplicateKey& key) {
    std::uint64_t mixed = key.hash;
    for (const std::uint64_t part :
         {static_cast<std::uint64_t>(key.time_generated),
          static_cast<std::uint64_t>(key.time_written),
          static_cast<std::uint64_t>(key.record_number) << 32 | key.event_id})
        mixed = (mixed ^ part) * 0x9E3779B97F4A7C15u;
    return mixed ^ (mixed >> 29);
}

}  // namespace

std::size_t DuplicateKeyHash::operator()(const DuplicateKey& key) const {
    return static_cast<std::size_t>(key_hash(key));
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

namespace {

// A slot holds the key's place + 1 in its low bits, and the high bits of its
// hash above them, which tell most other keys apart without reading them.
constexpr unsigned kPlaceBits = 40;
constexpr std::uint64_t kPlaceMask = (std::uint64_t{1} << kPlaceBits) - 1;
constexpr std::uint64_t kHashMask = ~kPlaceMask;
constexpr std::size_t kFirstSlots = 1024;

// The first slot to look in.
std::size_t slot_of(std::uint64_t hash, std::size_t mask) {
    return static_cast<std::size_t>(hash) & mask;
}

}  // namespace

// A log's adapter events number in the hundreds of thousands, each looked
// up once: the keys lie in blocks that never move, in the order seen, and an
// open table of slots (each a key's place and a part of its hash) finds them,
// so that a look-up touches one slot and, on a match, one key.
struct DuplicateIndex::Impl {
    struct Seen {
        DuplicateKey key;
        std::uint32_t input = 0;
    };
    static constexpr std::size_t kBlockBits = 12;
    static constexpr std::size_t kBlock = std::size_t{1} << kBlockBits;

    const Seen& at(std::size_t place) const {
        return blocks_[place >> kBlockBits][place & (kBlock - 1)];
    }
    std::optional<std::uint32_t> seen_before(const Lookup& lookup);
    void grow();

    std::vector<std::unique_ptr<Seen[]>> blocks_;
    std::vector<std::uint64_t> slots_;  // 0: empty; else the hash's high half, and place + 1
    std::size_t count_ = 0;
    std::vector<std::string> inputs_;
};

DuplicateIndex::DuplicateIndex() = default;
DuplicateIndex::~DuplicateIndex() = default;
DuplicateIndex::DuplicateIndex(DuplicateIndex&&) noexcept = default;
DuplicateIndex& DuplicateIndex::operator=(DuplicateIndex&&) noexcept = default;

// The state is made at the first input or event: a run without duplicates,
// or one that never decodes, holds none.
void DuplicateIndex::begin_input(std::string_view name) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    impl_->inputs_.emplace_back(name);
}

std::optional<std::uint32_t> DuplicateIndex::seen_before(const LogEvent& event) {
    return seen_before(lookup(event));
}

void DuplicateIndex::prefetch(const Lookup& lookup) const {
#if defined(__GNUC__) || defined(__clang__)
    if (impl_ && !impl_->slots_.empty())
        __builtin_prefetch(&impl_->slots_[slot_of(lookup.hash, impl_->slots_.size() - 1)]);
#else
    (void)lookup;
#endif
}

DuplicateIndex::Lookup DuplicateIndex::lookup(const LogEvent& event) const {
    // The index's own key: its names and data held by a hash eight bytes at
    // a time, as unlikely to meet another's as FNV-1a's and several times as
    // fast, and never kept outside the index.
    WordHash names;
    names.add(event.computer);
    names.add(event.source);
    names.add(event.data);
    Lookup found{{names.value(), event.time_generated, event.time_written,
                  static_cast<std::uint32_t>(event.record_number), event.event_id},
                 0};
    found.hash = key_hash(found.key);
    prefetch(found);
    return found;
}

std::optional<std::uint32_t> DuplicateIndex::seen_before(const Lookup& lookup) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    return impl_->seen_before(lookup);
}

std::optional<std::uint32_t> DuplicateIndex::Impl::seen_before(const Lookup& lookup) {
    const DuplicateKey& key = lookup.key;
    const std::uint64_t hash = lookup.hash;
    if (inputs_.empty()) inputs_.emplace_back();  // events handed in without an input
    // Half the slots at most are taken, so that a search ends soon.
    if (2 * (count_ + 1) > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = slot_of(hash, mask);; slot = (slot + 1) & mask) {
        const std::uint64_t held = slots_[slot];
        if (held == 0) {
            if (count_ % kBlock == 0) blocks_.push_back(std::make_unique<Seen[]>(kBlock));
            const auto input = static_cast<std::uint32_t>(inputs_.size() - 1);
            blocks_.back()[count_ % kBlock] = {key, input};
            slots_[slot] = (hash & kHashMask) | (count_ + 1);
            ++count_;
            return std::nullopt;
        }
        if ((held & kHashMask) == (hash & kHashMask)) {
            const Seen& seen = at(static_cast<std::size_t>(held & kPlaceMask) - 1);
            if (seen.key == key) return seen.input;
        }
    }
}

const std::string& DuplicateIndex::input_name(std::uint32_t input) const {
    if (!impl_)
        throw std::out_of_range("the duplicate index keeps no input " + std::to_string(input));
    return impl_->inputs_.at(input);
}

std::size_t DuplicateIndex::size() const {
    return impl_ ? impl_->count_ : 0;
}

std::size_t DuplicateIndex::inputs() const {
    return impl_ ? impl_->inputs_.size() : 0;
}

void DuplicateIndex::clear() {
    impl_.reset();
}

void DuplicateIndex::Impl::grow() {
    std::vector<std::uint64_t> slots(slots_.empty() ? kFirstSlots : 2 * slots_.size());
    const std::size_t mask = slots.size() - 1;
    for (std::size_t place = 0; place < count_; ++place) {
        const std::uint64_t hash = key_hash(at(place).key);
        std::size_t slot = slot_of(hash, mask);
        while (slots[slot] != 0) slot = (slot + 1) & mask;
        slots[slot] = (hash & kHashMask) | (place + 1);
    }
    slots_ = std::move(slots);
}

}  // namespace zivirozo::logs
