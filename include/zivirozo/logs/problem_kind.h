/// @file problem_kind.h
/// @brief What kind of problem a reader, a run or the log API met: the one set of
/// kinds that every front and every report names, so that a program can act on
/// a problem without reading its words.
#pragma once

#include <string_view>

#include "zivirozo/logs/export.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// The kinds of problem, each with what it means.
enum class ProblemKind {
    /// The input was not read at all.
    kCannotOpen,     ///< missing, not permitted, or a read that failed before any record
    kEmpty,          ///< a file of no bytes
    kNotALog,        ///< no event log, bundle or event export of a format we read
    kTextExport,     ///< a text export (CSV, tab-separated) of the event viewer, not a log
    kBadHex,         ///< event data given as hex that does not parse
    kUnsupported,    ///< a format this build cannot read (XML without its parser, bundles)
    kShortData,      ///< an event given by hand with less data than the driver's packet
    kBundleNotRead,  ///< a bundle that gave no member: not opened, empty, or damaged before one
    /// Part of the input was lost.
    kTruncated,      ///< the input ends before what its header promises
    kDamagedHeader,  ///< the file's own header
    kDamagedChunk,   ///< an .evtx chunk, or a range of .evt records
    kDamagedRecord,  ///< one record
    kDamagedBundle,  ///< a bundle cut short or a member that could not be taken out
    kReadError,      ///< reading failed part way
    /// Nothing was lost, but it is worth telling.
    kNote,
};

/// What a problem of a kind does to the run's answer (see Outcome in run.h).
enum class ProblemEffect {
    kNotRead,  ///< the input was not read at all
    kDamaged,  ///< part of the input was lost
    kNote,     ///< nothing was lost
};

/// "cannot_open", "damaged_chunk", ...: the kind as programs and the fronts
/// other than the tool name it (a Python Problem's kind, the page's).
std::string_view problem_kind_name(ProblemKind kind);

/// The kind `name` names, into `kind`; false when no kind has that name.
bool problem_kind_named(std::string_view name, ProblemKind& kind);

/// What a problem of `kind` does to the answer.
ProblemEffect problem_effect(ProblemKind kind);

/// "not read", "damaged", "note": an effect as the fronts other than the tool
/// name it (the first two are the outcomes' names, see outcome_name in run.h).
std::string_view effect_name(ProblemEffect effect);

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
