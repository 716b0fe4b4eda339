/// @file problem_kind.h
/// @brief What kind of problem a reader, a run or the log API met: the one set of
/// kinds that every front and every report names, so that a program can act on
/// a problem without reading its words.
#pragma once

#include "zivirozo/logs/export.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// The kinds of problem, each with what it means.
enum class ProblemKind {
    /// The input was not read at all.
    kCannotOpen,   ///< missing, not permitted, or a read that failed before any record
    kEmpty,        ///< a file of no bytes
    kNotALog,      ///< no event log, bundle or event export of a format we read
    kTextExport,   ///< a text export (CSV, tab-separated) of the event viewer, not a log
    kBadHex,       ///< event data given as hex that does not parse
    kUnsupported,  ///< a format this build cannot read (XML without its parser)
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

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
