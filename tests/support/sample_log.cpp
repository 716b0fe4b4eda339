/*
 * Generates logs of synthetic event records from a weighted table of record kinds. sample_log
 * picks a kind by weight, then an event word, a unique value and a port, while
 * sample_log_catalogue walks the table in order without randomness. Both build records through
 * make_record and store them with SampleLog::append. The random draws share one generator, so
 * their order, along with the table's contents and row order, determines the log that a seed
 * gives.
 */
#include "support/sample_log.h"

#include <span>
#include <string>

namespace zivirozo::testing {
namespace {

// The family decides which mix a row belongs to, independently of its source: some foreign rows
// carry the source Halvoren or Tessvik but a different event ID.
enum class Family { halvoren, tessvik, foreign };

// One kind of record in the log: who logs it, how often (per 100 records),
// the event words it is drawn with and, where the value matters to the text,
// the unique values; otherwise the unique value is random.
struct RecordKind {
    Family family;
    const char* source;
    std::uint32_t event_id;
    unsigned weight;
    // Must not be empty, since sample_log takes a remainder by its size. An empty unique_values is
    // allowed and selects generated values instead.
    std::span<const std::uint32_t> event_words;
    std::span<const std::uint32_t> unique_values;
    // Lengthens the packet by four bytes per word; a value of 4 makes it 72 bytes instead of 56.
    std::uint32_t extra_dump_words = 0;
};

constexpr std::uint32_t kControllerError = 0xC004000B;

constexpr std::uint32_t kScsiErrors[] = {0xF0000000};
// Sense data: error code 70, sense key, additional sense code, the command's opcode.
constexpr std::uint32_t kScsiSense[] = {0x00290670, 0x28250570, 0x2A110370, 0x12040270};
// In these words the high half is the event code and the low half its parameter: 0xF0030021 is
// code 0xF003 with parameter 0x21.
constexpr std::uint32_t kPortLogins[] = {0xF0030021, 0xF0040021, 0xF00300E8, 0xF00400E8};
constexpr std::uint32_t kCommonNotices[] = {0xF0060000, 0xF0070000, 0x20000000, 0x20010000,
                                            0x20020000};
constexpr std::uint32_t kResourceEvents[] = {0xF0050000, 0xF0050001, 0xF1000000};

constexpr std::uint32_t kMailboxErrors[] = {0x4005006F, 0x40060064, 0x41000012,
                                            0x40010054, 0x40050071, 0x410100FF};
constexpr std::uint32_t kAsyncEvents[] = {0x80100000, 0x80110000, 0x80120000, 0x80130003,
                                          0x801400FF, 0x80150002, 0x80010000, 0x80480000,
                                          0x80170000, 0x80180000, 0x80990000};
constexpr std::uint32_t kLoopInitStates[] = {0x10010000, 0x20030000, 0x00000000};
constexpr std::uint32_t kInitiatorErrors[] = {0xF0010006, 0xF0010028, 0xF0010015, 0xF0010004};
constexpr std::uint32_t kInitiatorFlags[] = {0x00606D20, 0x20000C28, 0x00405C48};
constexpr std::uint32_t kTargetErrors[] = {0xF0020007, 0xF002000B};
constexpr std::uint32_t kHalvorenAdapterEvents[] = {0xF0080000, 0xF00D0005, 0xF01B8003, 0xF00C0000};
constexpr std::uint32_t kUnknownCodes[] = {0xF0EE0000, 0x30010002};

constexpr std::uint32_t kIocErrors[] = {0xF0010043, 0xF0010048, 0xF0020065, 0xF0010069};
constexpr std::uint32_t kMpiAsyncEvents[] = {0xF0180001, 0xF0180002, 0xF0180007,
                                             0xF0180008, 0xF0180004, 0xF0180005};
constexpr std::uint32_t kMpiEventData[] = {0x20000002, 0x00000001, 0x27000810, 0x40002000};
constexpr std::uint32_t kLogInfoRequests[] = {0xF0110000, 0xF0110003};
constexpr std::uint32_t kLogInfoValues[] = {0x2000000A, 0x21000002, 0x24000001, 0x27000810};
constexpr std::uint32_t kDoorbellErrors[] = {0xF0140002, 0xF0140007};
constexpr std::uint32_t kTessvikNotices[] = {0xF0150000, 0xF0160000, 0xF0060000, 0xF0070000};
constexpr std::uint32_t kTessvikTargetEvents[] = {0xF00E0010, 0xF012FFFF, 0xF0130044, 0xF0190045};
constexpr std::uint32_t kTessvikUnknownCodes[] = {0x80120000, 0xF0EE0000};

constexpr std::uint32_t kForeignEvents[] = {0x00000000, 0xF0000000};

// Weights are relative, because sample_log divides by the sum over the rows in the chosen mix.
// Adding, removing or reordering rows changes the logs that existing seeds produce.
const RecordKind kKinds[] = {
    // Halvoren: 62 in 100.
    {Family::halvoren, "Halvoren", kControllerError, 10, kScsiErrors, kScsiSense},
    {Family::halvoren, "Halvoren", kControllerError, 8, kPortLogins, {}},
    {Family::halvoren, "Halvoren", kControllerError, 5, kCommonNotices, {}},
    {Family::halvoren, "Halvoren", kControllerError, 2, kResourceEvents, {}},
    {Family::halvoren, "Halvoren", kControllerError, 10, kMailboxErrors, {}},
    {Family::halvoren, "Halvoren", kControllerError, 14, kAsyncEvents, kLoopInitStates},
    {Family::halvoren, "Halvoren", kControllerError, 4, kInitiatorErrors, kInitiatorFlags},
    {Family::halvoren, "Halvoren", kControllerError, 1, kTargetErrors, {}},
    {Family::halvoren, "Halvoren", kControllerError, 2, kHalvorenAdapterEvents, {}},
    {Family::halvoren, "Halvoren", kControllerError, 2, kUnknownCodes, {}, 4},
    // Tessvik: 28 in 100.
    {Family::tessvik, "Tessvik", kControllerError, 6, kScsiErrors, kScsiSense},
    {Family::tessvik, "Tessvik", kControllerError, 4, kPortLogins, {}},
    {Family::tessvik, "Tessvik", kControllerError, 5, kIocErrors, {}},
    {Family::tessvik, "Tessvik", kControllerError, 5, kMpiAsyncEvents, kMpiEventData},
    {Family::tessvik, "Tessvik", kControllerError, 2, kLogInfoRequests, kLogInfoValues},
    {Family::tessvik, "Tessvik", kControllerError, 1, kDoorbellErrors, {}},
    {Family::tessvik, "Tessvik", kControllerError, 2, kTessvikNotices, {}},
    {Family::tessvik, "Tessvik", kControllerError, 2, kTessvikTargetEvents, {}},
    {Family::tessvik, "Tessvik", kControllerError, 1, kTessvikUnknownCodes, {}, 2},
    // Not for the library: 10 in 100.
    {Family::foreign, "Disk", kControllerError, 5, kForeignEvents, {}},
    {Family::foreign, "Halvoren", 0xC004000C, 3, kForeignEvents, {}},
    {Family::foreign, "Tessvik", 0x40040009, 2, kForeignEvents, {}},
};

// Foreign rows appear only in the mixed log. The final return covers values outside the
// enumerators.
bool in_mix(const RecordKind& kind, LogMix mix) {
    switch (mix) {
        case LogMix::mixed:
            return true;
        case LogMix::halvoren:
            return kind.family == Family::halvoren;
        case LogMix::tessvik:
            return kind.family == Family::tessvik;
    }
    return false;
}

// A small deterministic generator: the same seed, the same log.
class Random {
  public:
    // Adding 1 keeps seed 0 from giving a zero state, which the shifts and XORs in next could not
    // leave. Seed 0 starts at state 1, and its first number is 270369.
    explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // The bound must not be zero.
    std::size_t below(std::size_t bound) { return next() % bound; }

  private:
    std::uint32_t state_;
};

// The port shows up twice, in the device name and as a target ID one higher, so port 0 gives
// RaidPort0 and target 1. The LUN is the low three bits of the unique value: 0x2000000A gives LUN
// 2.
Bytes make_record(const RecordKind& kind, std::uint32_t event_word, std::uint32_t unique_value,
                  std::uint32_t port) {
    EventLogRecord record;
    record.source = kind.source;
    record.event_id = kind.event_id;
    record.strings = {"\\Device\\RaidPort" + std::to_string(port)};
    record.data = ErrorLogPacket{.event_word = event_word,
                                 .unique_value = unique_value,
                                 .path_id = 0,
                                 .target_id = static_cast<std::uint8_t>(port + 1),
                                 .lun = static_cast<std::uint8_t>(unique_value & 0x7),
                                 .extra_dump_words = kind.extra_dump_words}
                      .bytes();
    return record.bytes();
}

}  // namespace

void SampleLog::append(const Bytes& record) {
    // The start must be taken before the bytes are added. A record's size is the distance to the
    // next start, or to the end of the buffer for the last one. Growing the buffer can move it,
    // which invalidates pointers and spans obtained earlier.
    starts_.push_back(bytes_.size());
    bytes_.insert(bytes_.end(), record.begin(), record.end());
}

SampleLog sample_log(LogMix mix, std::size_t count, std::uint32_t seed) {
    unsigned total_weight = 0;
    for (const RecordKind& kind : kKinds)
        if (in_mix(kind, mix)) total_weight += kind.weight;

    Random random(seed);
    SampleLog log;
    while (log.size() < count) {
        // Walks the rows, subtracting weights until the pick falls inside one. In the Halvoren mix
        // a pick of 12 passes the first row (weight 10), leaving 2, which is below the second
        // row's 8, so a port login is chosen. As the pick is below the total, each pass appends
        // exactly one record.
        auto pick = static_cast<unsigned>(random.below(total_weight));
        for (const RecordKind& kind : kKinds) {
            if (!in_mix(kind, mix)) continue;
            if (pick >= kind.weight) {
                pick -= kind.weight;
                continue;
            }
            // Word and unique value are drawn in separate statements before the port, which fixes
            // the order of the draws; as arguments of one call their order would be unspecified.
            const std::uint32_t word = kind.event_words[random.below(kind.event_words.size())];
            const std::uint32_t unique =
                kind.unique_values.empty()
                    ? random.next()
                    : kind.unique_values[random.below(kind.unique_values.size())];
            log.append(
                make_record(kind, word, unique, static_cast<std::uint32_t>(random.below(4))));
            break;
        }
    }
    return log;
}

SampleLog sample_log_catalogue() {
    SampleLog log;
    for (const RecordKind& kind : kKinds) {
        for (std::size_t i = 0; i < kind.event_words.size(); ++i) {
            // Values are paired with words by position and wrap around: with three values, the
            // fourth word gets the first value again. A row with one word uses only its first
            // value. Generated values start from i + 1, so the first is 0x12345678 rather than 0.
            const std::uint32_t unique = kind.unique_values.empty()
                                             ? 0x12345678u * static_cast<std::uint32_t>(i + 1)
                                             : kind.unique_values[i % kind.unique_values.size()];
            log.append(make_record(kind, kind.event_words[i], unique, 0));
        }
    }
    return log;
}

}  // namespace zivirozo::testing
