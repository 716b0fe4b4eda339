/*
 * Turns a problem met while reading a log into the one line a user sees, and maps problem kinds to
 * and from their names. One table holds each kind's name and effect, and the lookups in both
 * directions scan it, so they cannot disagree. For a message, the place is worded first, then
 * joined with the input's name and the description, and the finished line is written to the
 * stream.
 */
#include "zivirozo/logs/problem.h"

#include <cstddef>
#include <iterator>

#include "logs/place_text.h"

namespace zivirozo::logs {
namespace {

struct KindRow {
    ProblemKind kind;
    std::string_view name;
    ProblemEffect effect;
};

constexpr KindRow kKinds[] = {
    {ProblemKind::kCannotOpen, "cannot_open", ProblemEffect::kNotRead},
    {ProblemKind::kEmpty, "empty", ProblemEffect::kNotRead},
    {ProblemKind::kNotALog, "not_a_log", ProblemEffect::kNotRead},
    {ProblemKind::kTextExport, "text_export", ProblemEffect::kNotRead},
    {ProblemKind::kBadHex, "bad_hex", ProblemEffect::kNotRead},
    {ProblemKind::kUnsupported, "unsupported", ProblemEffect::kNotRead},
    {ProblemKind::kShortData, "short_data", ProblemEffect::kNotRead},
    {ProblemKind::kBundleNotRead, "bundle_not_read", ProblemEffect::kNotRead},
    {ProblemKind::kTruncated, "truncated", ProblemEffect::kDamaged},
    {ProblemKind::kDamagedHeader, "damaged_header", ProblemEffect::kDamaged},
    {ProblemKind::kDamagedChunk, "damaged_chunk", ProblemEffect::kDamaged},
    {ProblemKind::kDamagedRecord, "damaged_record", ProblemEffect::kDamaged},
    {ProblemKind::kDamagedBundle, "damaged_bundle", ProblemEffect::kDamaged},
    {ProblemKind::kReadError, "read_error", ProblemEffect::kDamaged},
    {ProblemKind::kNote, "note", ProblemEffect::kNote},
};

// A kind without a row gets the last one, so the note row must stay at the end of the table.
const KindRow& row_of(ProblemKind kind) {
    for (const KindRow& row : kKinds)
        if (row.kind == kind) return row;
    return kKinds[std::size(kKinds) - 1];
}

// Indexed by the numeric value of PlacePart, so the order here must match the enumerators.
constexpr std::string_view kPartNames[] = {
    "",
    "file",
    "file header",
    "end-of-file record",
    "event at line",
    "standard input",
    "the argument",
    "the pasted data",
};

}  // namespace

std::string_view problem_kind_name(ProblemKind kind) {
    return row_of(kind).name;
}

// The match is exact, case included; when it returns false, `kind` keeps the value the caller gave
// it.
bool problem_kind_named(std::string_view name, ProblemKind& kind) {
    for (const KindRow& row : kKinds)
        if (row.name == name) {
            kind = row.kind;
            return true;
        }
    return false;
}

ProblemEffect problem_effect(ProblemKind kind) {
    return row_of(kind).effect;
}

std::string_view effect_name(ProblemEffect effect) {
    // In the order of ProblemEffect.
    constexpr std::string_view kNames[] = {"not read", "damaged", "note"};
    return kNames[static_cast<std::size_t>(effect)];
}

// The most specific form wins: a named part, then line and column, then chunk and record, then a
// bare offset. Chunk 2 at 0x1000 with record 7 at 0x1A2B gives "chunk 2 at offset 0x1000, record 7
// at offset 0x1A2B".
std::string place_text(const ProblemPlace& place) {
    if (place.part == PlacePart::kEvent)
        return std::string(kPartNames[static_cast<std::size_t>(place.part)]) + " " +
               std::to_string(place.line.value_or(0));
    if (place.part != PlacePart::kNone)
        return std::string(kPartNames[static_cast<std::size_t>(place.part)]);
    if (place.line)
        return "line " + std::to_string(*place.line) + ", column " +
               std::to_string(place.column.value_or(1));
    std::string text;
    if (place.chunk) {
        text = "chunk " + std::to_string(*place.chunk) + " at " +
               offset_text(place.chunk_offset.value_or(0));
        // Without a record the chunk's own offset is the place, and `place.offset` is not shown.
        if (!place.record) return text;
        text += ", ";
    }
    if (place.record) {
        if (place.last_record)
            return text + "records " + std::to_string(*place.record) + " to " +
                   std::to_string(*place.last_record);
        text += "record " + std::to_string(*place.record);
        if (place.offset) text += " at " + offset_text(*place.offset);
        return text;
    }
    if (place.offset) return offset_text(*place.offset);
    // Still empty here, which tells problem_text to leave out the place and its colon.
    return text;
}

std::string problem_text(const Problem& problem) {
    const std::string where = place_text(problem.place);
    // A note on the whole run (the filters left out every event) names no input.
    std::string text = problem.input.empty() ? std::string() : problem.input + ": ";
    if (!where.empty()) text += where + ": ";
    return text + problem.what;
}

void print_problem(std::FILE* stream, const Problem& problem) {
    const std::string line = "zivirozo: " + problem_text(problem) + "\n";
    // Written by length in a single call, so a percent sign or a zero byte in the text goes out
    // unchanged.
    std::fwrite(line.data(), 1, line.size(), stream);
}

}  // namespace zivirozo::logs
