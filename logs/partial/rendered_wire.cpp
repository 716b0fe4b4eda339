// The rendered inputs of a piece in the compact form they travel in to the
// machine that joins them: one string of bytes, where a list of values would
// cost the sender and the receiver an object each.
#include "logs/partial/wire.h"
#include "zivirozo/logs/partial_summary.h"

namespace zivirozo::logs {
namespace {

constexpr std::string_view kMagic = "zivirozo rendered inputs 1";

std::uint64_t Counts::*const kCounts[] = {
    &Counts::read,     &Counts::recovered,  &Counts::decoded,
    &Counts::skipped,  &Counts::unreadable, &Counts::filtered,
    &Counts::not_read, &Counts::duplicates, &Counts::bundles_damaged,
};

// The least bytes of each item, so that no count asks for more than is there:
// an input's name, flag, counts, three counts of items and its section; a
// message; a problem's input and the rest of it; a row's texts and numbers.
constexpr std::size_t kLeastInputBytes = 8 + 1 + 8 * std::size(kCounts) + 3 * 8 + 8;
constexpr std::size_t kLeastRowBytes = 3 * 8 + 1 + 3 * 8;

}  // namespace

std::string serialize_rendered(const std::vector<RenderedInput>& inputs) {
    wire::Writer out;
    out.text(kMagic);
    out.u64(inputs.size());
    for (const RenderedInput& input : inputs) {
        out.text(input.name);
        out.u8(input.bundle_problem ? 1 : 0);
        for (const auto count : kCounts) out.u64(input.counts.*count);
        out.u64(input.messages.size());
        for (const std::string& message : input.messages) out.text(message);
        out.u64(input.problems.size());
        for (const Problem& problem : input.problems) {
            out.text(problem.input);
            out.problem(problem);
        }
        out.text(input.section);
        out.u64(input.rows.size());
        for (const SummaryRow& row : input.rows) {
            out.text(row.computer);
            out.text(row.family);
            out.optional_text(row.adapter);
            out.text(row.kind);
            out.u64(row.count);
            out.i64(row.first_seen);
            out.i64(row.last_seen);
        }
    }
    return std::move(out.bytes());
}

std::vector<RenderedInput> deserialize_rendered(std::string_view bytes) {
    wire::Reader in(bytes);
    if (in.text() != kMagic) in.fail("no signature");
    std::vector<RenderedInput> inputs(in.count(kLeastInputBytes));
    for (RenderedInput& input : inputs) {
        input.name = in.text();
        input.bundle_problem = in.flag();
        for (const auto count : kCounts) input.counts.*count = in.u64();
        input.messages.resize(in.count(8));
        for (std::string& message : input.messages) message = in.text();
        input.problems.resize(in.count(8 + wire::kLeastProblemBytes));
        for (Problem& problem : input.problems) {
            std::string name = in.text();
            problem = in.problem();
            problem.input = std::move(name);
        }
        input.section = in.text();
        input.rows.resize(in.count(kLeastRowBytes));
        for (SummaryRow& row : input.rows) {
            row.computer = in.text();
            row.family = in.text();
            row.adapter = in.optional_text();
            row.kind = in.text();
            row.count = in.u64();
            row.first_seen = in.i64();
            row.last_seen = in.i64();
        }
    }
    if (!in.at_end()) in.fail("bytes after its end");
    return inputs;
}

}  // namespace zivirozo::logs
