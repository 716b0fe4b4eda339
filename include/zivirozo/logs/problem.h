/// @file problem.h
/// @brief A problem the log library met in an input: its kind, its place as numbers,
/// and what is wrong in our words; one type for the readers, the run, every
/// front and every report, and one way to print it.
///
/// How the library reports an error, one way:
/// - damage inside an input (a record, a chunk, a header, a bundle cut short)
///   is a Problem handed to the RecordSink, of a damage kind, and reading goes
///   on with the next record or chunk;
/// - an input that cannot be read at all (missing, empty, no log, a bundle
///   that gave no member) is a Problem of a not-read kind (ProblemEffect::
///   kNotRead) of that input, and the run goes on with the next input (the
///   Log API, which reads one input, throws it as an Error of that kind);
/// - a caller's misuse (pieces joined out of order, bytes that are not a
///   serialized piece) is an exception the library throws, and an exception
///   thrown by the caller's own code (a ByteSource, an observer) reaches the
///   caller unchanged.
#pragma once

#include "zivirozo/logs/export.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "zivirozo/logs/problem_kind.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// A part of an input that has a name rather than a number.
enum class PlacePart {
    kNone,             ///< no part by name
    kFile,             ///< "file": the file as a whole
    kFileHeader,       ///< "file header"
    kEndOfFileRecord,  ///< "end-of-file record" (.evt)
    kEvent,            ///< "event at line 3": an event of an XML export, by its first line
    kStandardInput,    ///< "standard input": what --data read its hex from
    kArgument,         ///< "the argument": hex given on the command line or to a function
    kPasted,           ///< "the pasted data": hex pasted into the page
};

/// Where in its input a problem is, as numbers where they are known. Which are
/// set makes its text (place_text): a part by name; line and column; a chunk at
/// its offset and a record in it; a record (or a range of records) and its
/// offset; an offset alone.
struct ProblemPlace {
    PlacePart part = PlacePart::kNone;          ///< a part by name, or kNone
    std::optional<std::uint64_t> chunk;         ///< an .evtx chunk's index
    std::optional<std::uint64_t> chunk_offset;  ///< that chunk's file offset
    std::optional<std::uint64_t> record;        ///< a record's number (the first of a range)
    std::optional<std::uint64_t> last_record;   ///< the last of a range of records
    std::optional<std::uint64_t> offset;        ///< the file offset of the record or the place
    std::optional<std::uint64_t> line;          ///< text inputs: 1 for the first line
    std::optional<std::uint64_t> column;        ///< 1 for the first column

    /// Whether it names no place at all.
    bool empty() const { return part == PlacePart::kNone && !chunk && !record && !offset && !line; }
    /// The same place: every number and the part alike.
    bool operator==(const ProblemPlace&) const = default;

    /// "offset 0x…".
    static ProblemPlace at_offset(std::uint64_t offset) {
        ProblemPlace place;  ///< where in the input, as numbers
        place.offset = offset;
        return place;
    }
    /// A part by its name ("file header").
    static ProblemPlace named(PlacePart part) {
        ProblemPlace place;  ///< where in the input, as numbers
        place.part = part;
        return place;
    }
    /// "chunk N at offset 0x…".
    static ProblemPlace in_chunk(std::uint64_t chunk, std::uint64_t chunk_offset) {
        ProblemPlace place;  ///< where in the input, as numbers
        place.chunk = chunk;
        place.chunk_offset = chunk_offset;
        return place;
    }
    /// "record N at offset 0x…".
    static ProblemPlace record_at(std::uint64_t record, std::uint64_t offset) {
        ProblemPlace place = at_offset(offset);
        place.record = record;
        return place;
    }
    /// "records N to M", or "record N" when they are the same.
    static ProblemPlace records(std::uint64_t first, std::uint64_t last) {
        ProblemPlace place;  ///< where in the input, as numbers
        place.record = first;
        if (last != first) place.last_record = last;
        return place;
    }
    /// "line L, column C".
    static ProblemPlace at_line(std::uint64_t line, std::uint64_t column) {
        ProblemPlace place;  ///< where in the input, as numbers
        place.line = line;
        place.column = column;
        return place;
    }
    /// "event at line L".
    static ProblemPlace event_at_line(std::uint64_t line) {
        ProblemPlace place = named(PlacePart::kEvent);
        place.line = line;
        return place;
    }
};

/// "chunk 2 at offset 0x21000", "chunk 2 at offset 0x21000, record 17 at
/// offset 0x21200", "record 17 at offset 0x7490", "records 132 to 2000",
/// "offset 0x0", "file header", "line 3, column 1", "event at line 3"; empty
/// for no place.
std::string place_text(const ProblemPlace& place);

/// A problem of an input: what every reader, run and front reports.
struct Problem {
    ProblemKind kind = ProblemKind::kNote;  ///< what kind of problem it is
    std::string input;   ///< the input's name as the user knows it ("logs.zip:System.evtx"); empty
                         ///< for a note on the whole run
    std::string member;  ///< the member's path in its bundle ("System.evtx"); empty outside one
    ProblemPlace place;  ///< where in the input, as numbers
    std::string what;    ///< what is wrong, in our words

    /// What it does to the answer: its kind's effect.
    ProblemEffect effect() const { return problem_effect(kind); }
    /// The same problem: kind, names, place and words alike.
    bool operator==(const Problem&) const = default;
};

/// A note on the whole run, of no input and no place (the filters left out
/// every decoded event).
inline Problem run_note(std::string what) {
    return {ProblemKind::kNote, {}, {}, {}, std::move(what)};
}

/// "input: where: what", or "input: what" without a place, or "what" alone
/// for a note on the whole run (no input): the problem as every front words it.
std::string problem_text(const Problem& problem);

/// Writes "zivirozo: " + problem_text + "\n" to `stream`, as the tool prints
/// its problems on standard error.
void print_problem(std::FILE* stream, const Problem& problem);

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
