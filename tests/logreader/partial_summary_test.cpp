// The overview read in pieces: ranges of a log's chunks joined in any
// grouping give what one reading gives, and the pieces' compact form is read
// back whole or refused, whatever bytes arrive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "logwriter/event_mix.h"
#include "logwriter/evtx_writer.h"
#include "zivirozo/logs/partial_summary.h"

namespace zivirozo::logs {
namespace {

// A log of `records` mixed events, with its chunk `damaged` overwritten
// inside, so that records after the damage are recovered.
std::string write_log(const std::string& name, int records, std::uint64_t damaged) {
    Bytes bytes;
    BytesOutput out(bytes);
    EvtxWriter writer(out);
    EventMix mix(7);
    for (int i = 0; i < records; ++i) writer.add(mix.next());
    writer.finish();
    // A log file has a 4096-byte header and then chunks of 65536 bytes, so chunk 3 starts at
    // 200704 and the zeros begin at 201704, past the chunk's own header. A chunk number beyond the
    // log's end makes the loop write nothing and leaves the log whole.
    const std::size_t at = 4096 + damaged * 65536 + 1000;
    for (std::size_t i = at; i < at + 1500 && i < bytes.size(); ++i) bytes[i] = 0;
    // Each test runs in a process of its own, at the same time as others: the
    // files are this process's own.
    static const std::string unique = std::to_string(std::random_device()());
    // The prefix is drawn once per process, so the name passed in is what keeps two logs of one
    // process apart.
    const auto path = std::filesystem::temp_directory_path() / (unique + "-" + name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a caller can open the path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

// Reading and merging both take options, and the tests pass these same ones to each, so that
// pieces differ only in what they cover.
PartialOptions options() {
    PartialOptions options;
    options.run.filters.family = "Halvoren";
    return options;
}

std::vector<ChunkSpan> spans_of(const std::string& path, std::uint64_t per_range) {
    std::string why;
    const auto source = open_input(path, why);
    if (!source) {
        // This records a failure without leaving the test, since the function returns a value. The
        // caller gets an empty list.
        ADD_FAILURE() << path << ": " << why;
        return {};
    }
    return plan_chunk_spans(*source, per_range);
}

std::vector<PartialSummary> ranges_of(const std::string& path, std::uint32_t position,
                                      std::uint64_t per_range) {
    const auto spans = spans_of(path, per_range);
    std::vector<PartialSummary> pieces;
    // Each piece is told its index and the number of ranges in its input, besides the input's
    // position. The order test below relies on a merge refusing pieces that don't follow one
    // another.
    for (std::uint32_t i = 0; i < spans.size(); ++i)
        pieces.push_back(PartialSummary::read_range(path, path, position, spans[i], i,
                                                    static_cast<std::uint32_t>(spans.size()),
                                                    options()));
    return pieces;
}

// Problems are not compared here; a test that needs them checks them itself.
void expect_same(const PartialOutput& got, const PartialOutput& expected) {
    EXPECT_EQ(got.output, expected.output);
    EXPECT_EQ(got.messages, expected.messages);
    EXPECT_EQ(got.exit_code, expected.exit_code);
}

class PartialSummaryTest : public ::testing::Test {
  protected:
    // The logs are written once and shared, so tests must only read them.
    static void SetUpTestSuite() {
        log_ = new std::string(write_log("partial-summary-a.evtx", 4000, 3));
        other_ = new std::string(write_log("partial-summary-b.evtx", 600, 99));
    }
    static void TearDownTestSuite() {
        std::filesystem::remove(*log_);
        std::filesystem::remove(*other_);
        delete log_;
        delete other_;
    }
    static std::string* log_;
    static std::string* other_;
};
std::string* PartialSummaryTest::log_ = nullptr;
std::string* PartialSummaryTest::other_ = nullptr;

TEST_F(PartialSummaryTest, RangesJoinedInAnyGroupingGiveTheWholeReading) {
    PartialSummary whole = PartialSummary::read_path(*log_, *log_, 0, 0, options());
    whole.merge(PartialSummary::read_path(*other_, *other_, 1, 1, options()), options());
    // The first log is read again as a third input, so its records repeat ones already counted and
    // bring up the duplicates message.
    whole.merge(PartialSummary::read_path(*log_, *log_, 2, 2, options()), options());
    const PartialOutput expected = whole.render(false, false, true);
    // Without these two checks the comparisons below could pass on a reading that met neither
    // recovered records nor duplicates.
    ASSERT_NE(expected.messages.front().find("recovered"), std::string::npos);
    ASSERT_NE(expected.messages.back().find("duplicates skipped"), std::string::npos);

    for (const std::uint64_t per_range : {1, 2, 5}) {
        std::vector<PartialSummary> pieces = ranges_of(*log_, 0, per_range);
        // With fewer than three pieces both groupings would be the same merge.
        ASSERT_GT(pieces.size(), 2u);
        // Left to right, then pairwise from the right: the same answer.
        PartialSummary left;
        // An empty summary is a valid start for joining. This loop must come before the next one,
        // which moves the pieces away.
        for (const PartialSummary& piece : pieces) left.merge(piece, options());
        PartialSummary right = std::move(pieces.back());
        // The earlier piece always receives the later one, which keeps the order while changing
        // the grouping. With three pieces, i runs 1, 0 and gives 0 + (1 + 2), against (0 + 1) + 2
        // on the left.
        for (std::size_t i = pieces.size() - 1; i-- > 0;) {
            pieces[i].merge(right, options());
            right = std::move(pieces[i]);
        }
        for (PartialSummary* joined : {&left, &right}) {
            joined->merge(PartialSummary::read_path(*other_, *other_, 1, 1, options()), options());
            // The repeated log is joined from its own ranges first, so its duplicates have to be
            // found between two summaries that are already joined.
            PartialSummary again;
            for (const PartialSummary& piece : ranges_of(*log_, 2, per_range))
                again.merge(piece, options());
            joined->merge(again, options());
            expect_same(joined->render(false, false, true), expected);
        }
    }
}

TEST_F(PartialSummaryTest, PiecesOutOfOrderAreRefused) {
    std::vector<PartialSummary> pieces = ranges_of(*log_, 0, 2);
    ASSERT_GT(pieces.size(), 2u);
    // Range 1 is missing between these two.
    EXPECT_THROW(pieces[0].merge(pieces[2], options()), std::invalid_argument);
    // Position 5 cannot be followed by position 4, even though both are whole inputs.
    PartialSummary later = PartialSummary::read_path(*other_, *other_, 5, 0, options());
    EXPECT_THROW(
        later.merge(PartialSummary::read_path(*other_, *other_, 4, 0, options()), options()),
        std::invalid_argument);
    // An input after one whose ranges are not all joined yet.
    EXPECT_THROW(pieces[0].merge(later, options()), std::invalid_argument);
}

TEST_F(PartialSummaryTest, TheCompactFormComesBackWholeOrIsRefused) {
    // A range with recovered records held for the joining, and a whole input.
    PartialSummary piece = std::move(ranges_of(*log_, 0, 4)[0]);
    piece.merge(std::move(ranges_of(*log_, 0, 4)[1]), options());
    const std::string bytes = piece.serialize();
    // The summaries are compared through their bytes: writing what was read must give the same
    // string.
    EXPECT_EQ(PartialSummary::deserialize(bytes).serialize(), bytes);

    // Lengths 0 to 16 are each tried, then the step grows with the length (18 follows 16, 35
    // follows 32), which keeps the number of cuts small on a long string.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 1 + cut / 16)
        EXPECT_THROW(PartialSummary::deserialize(bytes.substr(0, cut)), std::invalid_argument)
            << "cut at " << cut;
    EXPECT_THROW(PartialSummary::deserialize(bytes + "x"), std::invalid_argument);
    // Any byte changed: refused, or read as some summary that renders.
    std::size_t refused = 0;
    // The first 65 bytes are each changed, later ones at widening steps.
    for (std::size_t at = 0; at < bytes.size(); at += 1 + at / 64) {
        for (const unsigned char value : {0x00, 0x7F, 0xFF}) {
            std::string changed = bytes;
            changed[at] = static_cast<char>(value);
            // Acceptance is allowed, as the new value may equal the old one or still make a
            // readable summary. An exception of another type is not caught and fails the test.
            try {
                const PartialSummary read = PartialSummary::deserialize(changed);
                (void)read.render(true, false, false);
            } catch (const std::invalid_argument&) {
                ++refused;
            }
        }
    }
    // Shows that the loop reached the refusing path at least once.
    EXPECT_GT(refused, 0u);
}

TEST_F(PartialSummaryTest, RenderedInputsComeBackWholeOrAreRefused) {
    // Inputs with problems (recovered records), counts lines and sections,
    // and rows with and without an adapter.
    PartialSummary piece = PartialSummary::read_path(*log_, *log_, 0, 0, options());
    piece.merge(PartialSummary::read_path(*other_, *other_, 1, 1, options()), options());
    std::vector<RenderedInput> inputs = piece.head().render_inputs({}, {}, true, false, true);
    ASSERT_EQ(inputs.size(), 2u);
    // Added by hand so that the form must carry an absent adapter, an empty string, a negative
    // number and a byte, 0x80, that is not valid UTF-8 on its own.
    inputs[0].rows.push_back({"SRV-1", "Halvoren", std::nullopt, "Loop Down", 3, 10, 20});
    inputs[1].rows.push_back({"", "Tessvik", "\\Device\\RaidPort0", "IOC \x80", 1, -5, 7});
    // One list for each input, in the same order: none for the first, one name for the second.
    const std::vector<std::vector<std::string>> origins{{}, {"a.evtx"}};
    const PartialOutput expected = render_rendered(inputs, origins, true, true, false, false);
    // Keeps the later comparison of problems from being one of two empty lists.
    ASSERT_FALSE(expected.problems.empty());

    const std::string bytes = serialize_rendered(inputs);
    const PartialOutput got =
        render_rendered(deserialize_rendered(bytes), origins, true, true, false, false);
    expect_same(got, expected);
    EXPECT_EQ(got.problems, expected.problems);
    EXPECT_EQ(serialize_rendered(deserialize_rendered(bytes)), bytes);

    for (std::size_t cut = 0; cut < bytes.size(); cut += 1 + cut / 16)
        EXPECT_THROW(deserialize_rendered(bytes.substr(0, cut)), std::invalid_argument)
            << "cut at " << cut;
    // The form must end exactly where its content does, so one extra byte is refused just as a
    // missing one is.
    EXPECT_THROW(deserialize_rendered(bytes + "x"), std::invalid_argument);
}

}  // namespace
}  // namespace zivirozo::logs
