// The readers that go on from where they stopped (the ANSI record walk, the
// XML export parser), read in steps as the page reads a file it may hold
// only part of: whatever the steps, they give what one reading gives, and a
// step reads nothing outside the bytes it says it needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "collecting_sink.h"
#include "logs/ansi_records.h"
#include "logs/xml/xml_events_reader.h"
#include "logwriter/event_mix.h"
#include "logwriter/xml_writer.h"
#include "zivirozo/logs/ansi_record.h"
#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/input.h"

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

// An export of the generated log's events, cut inside its last event when
// `cut`.
Bytes xml_export(XmlStyle style, bool cut) {
    Bytes out;
    BytesOutput output(out);
    XmlWriter writer(output, style);
    EventMix mix(5);
    for (int i = 0; i < 1500; ++i) writer.add(mix.next());
    writer.finish();
    if (cut) out.resize(out.size() - 700);
    return out;
}

// Reads `bytes` in steps of `step`, each step allowed only the bytes it
// says it needs (and the whole input at the end): what the walk gave.
template <class Walk>
CollectingSink read_in_steps(const Bytes& bytes, std::uint64_t step) {
    BoundedSource source(bytes);
    CollectingSink stepped;
    Walk walk(source, stepped);
    std::size_t steps = 0;
    for (bool more = true; more; ++steps) {
        const std::uint64_t limit = walk.position() + step;
        source.bound(walk.position(), limit + Walk::kStepOverhang);
        const std::uint64_t before = walk.position();
        more = walk.walk_before(limit) && walk.position() < bytes.size();
        if (more && walk.position() == before) {
            ADD_FAILURE() << "a step of " << step << " at " << before << " went nowhere";
            break;
        }
    }
    source.bound(walk.position(), bytes.size());
    walk.finish();
    if (step < bytes.size()) {
        EXPECT_GT(steps, 1u) << "steps of " << step;
    }
    return stepped;
}

template <class Walk>
void expect_steps_read_as_one(const Bytes& bytes, LogFormat format,
                              std::initializer_list<std::uint64_t> steps) {
    MemorySource whole_source(bytes);
    CollectingSink whole;
    read_log(format, whole_source, whole);
    ASSERT_FALSE(whole.records.empty());
    for (const std::uint64_t step : steps)
        EXPECT_EQ(read_in_steps<Walk>(bytes, step).calls, whole.calls) << "steps of " << step;
}

TEST(SteppedWalk, AnsiRecordsWithDamageAcrossSteps) {
    const Bytes bytes = records_with_damage();
    MemorySource source(bytes);
    CollectingSink whole;
    read_log(LogFormat::kAnsiRecords, source, whole);
    ASSERT_EQ(whole.problems.size(), 3u) << whole.all_problems();
    expect_steps_read_as_one<ansi::RecordWalk>(bytes, LogFormat::kAnsiRecords,
                                               {1, 100, 4096, 30000, bytes.size()});
}

TEST(SteppedWalk, XmlExportsRootedOrNotWholeOrCut) {
    for (const auto& [style, cut] :
         {std::pair{XmlStyle{true, false}, true}, std::pair{XmlStyle{false, true}, false},
          std::pair{XmlStyle{false, false}, true}}) {
        SCOPED_TRACE(std::string(style.rooted ? "rooted" : "stream") +
                     (style.utf16 ? ", UTF-16" : "") + (cut ? ", cut" : ""));
        const Bytes bytes = xml_export(style, cut);
        expect_steps_read_as_one<xml::ExportWalk>(bytes, LogFormat::kXmlEvents,
                                                  {1, 100000, bytes.size()});
    }
}

}  // namespace
}  // namespace zivirozo::logs::testing
