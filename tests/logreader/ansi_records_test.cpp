// The ANSI record walk read in steps, as the page reads a file it may hold
// only part of: whatever the steps, it gives what one reading gives, and a
// step reads nothing outside the bytes it says it needs.
#include <gtest/gtest.h>

#include <algorithm>

#include "collecting_sink.h"
#include "logs/ansi_records.h"
#include "logwriter/event_mix.h"
#include "zivirozo/logs/ansi_record.h"
#include "zivirozo/logs/byte_source.h"

namespace zivirozo::logs::testing {
namespace {

// Records with damage that outlasts a small step: a stretch of noise holding
// a false signature, a record whose closing length is wrong, and a cut last
// record.
Bytes records_with_damage() {
    EventMix mix(11);
    Bytes out;
    Bytes record;
    for (int i = 0; i < 600; ++i) {
        const LogEvent event = mix.next();
        build_ansi_record(event, event.source, record);
        if (i == 300) record[record.size() - 2] ^= 0x40;
        out.insert(out.end(), record.begin(), record.end());
        if (i == 150) {
            for (std::size_t n = 0; n < 5000; ++n) out.push_back(static_cast<std::uint8_t>(n * 37));
            const std::uint8_t fake[] = {0x40, 0, 0, 0, 'L', 'f', 'L', 'e'};
            out.insert(out.end() - 2000, fake, fake + sizeof fake);
        }
    }
    out.resize(out.size() - 10);
    return out;
}

// Bytes in memory that may be read only inside the bounds set last.
class BoundedSource final : public ByteSource {
  public:
    explicit BoundedSource(std::span<const std::uint8_t> bytes) : bytes_(bytes), memory_(bytes) {}
    void bound(std::uint64_t start, std::uint64_t end) {
        start_ = start;
        end_ = std::min<std::uint64_t>(end, bytes_.size());
    }
    std::optional<std::uint64_t> size() const override { return bytes_.size(); }
    bool seekable() const override { return true; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        const std::uint64_t end = std::min<std::uint64_t>(offset + out.size(), bytes_.size());
        if (offset < start_ || end > end_)
            ADD_FAILURE() << "read [" << offset << ", " << end << ") outside [" << start_ << ", "
                          << end_ << ")";
        return memory_.read_at(offset, out);
    }
    const std::string& error() const override { return memory_.error(); }

  private:
    std::span<const std::uint8_t> bytes_;
    MemorySource memory_;
    std::uint64_t start_ = 0;
    std::uint64_t end_ = 0;
};

TEST(AnsiRecordWalk, InStepsGivesWhatOneReadingGivesReadingOnlyWhatEachStepNeeds) {
    const Bytes bytes = records_with_damage();
    MemorySource whole_source(bytes);
    CollectingSink whole;
    ansi::read(whole_source, whole);
    ASSERT_EQ(whole.problems.size(), 3u) << whole.all_problems();
    ASSERT_GT(whole.records.size(), 590u);

    for (const std::uint64_t step : {std::uint64_t{1}, std::uint64_t{100}, std::uint64_t{4096},
                                     std::uint64_t{30000}, std::uint64_t{bytes.size()}}) {
        BoundedSource source(bytes);
        CollectingSink stepped;
        ansi::RecordWalk walk(source, stepped);
        std::size_t steps = 0;
        for (bool more = true; more; ++steps) {
            const std::uint64_t limit = walk.position() + step;
            source.bound(walk.position(), limit + ansi::RecordWalk::kStepOverhang);
            more = walk.walk_before(limit) && walk.position() < bytes.size();
        }
        source.bound(walk.position(), bytes.size());
        walk.finish();
        EXPECT_EQ(stepped.calls, whole.calls) << "steps of " << step;
        if (step < bytes.size()) {
            EXPECT_GT(steps, 1u) << "steps of " << step;
        }
    }
}

}  // namespace
}  // namespace zivirozo::logs::testing
