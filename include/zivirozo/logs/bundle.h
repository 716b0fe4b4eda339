/// @file bundle.h
/// @brief Bundles: the gzip, zip and tar files that support cases bring logs in
/// (System.evtx.gz, logs.zip, bundle.tar.gz). Each member is handed on as an
/// input of its own, named "bundle.zip:path/in/bundle.evtx", and read as a
/// stream: nothing is unpacked to disk or held whole in memory. A member that
/// is itself a bundle is opened in turn, one level deep.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/export.h"
#include "zivirozo/logs/problem_kind.h"
#include "zivirozo/logs/run.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// What kind of bundle an input is; kNone for a log or anything else.
enum class BundleKind { kNone, kGzip, kZip, kTar };

/// The bytes recognise_bundle() needs: a tar header names its format at 257.
inline constexpr std::size_t kBundleHead = 265;

/// The bundle by content: the gzip and zip signatures, a POSIX tar header.
BundleKind recognise_bundle(std::span<const std::uint8_t> head);

/// Limits against a bundle made to expand without end: a member may not grow
/// past `max_member_bytes`, nor the bundle's output past `max_ratio` times
/// the bytes taken from the input once it has given `ratio_after` bytes.
struct BundleLimits {
    std::uint64_t max_member_bytes = std::uint64_t{64} << 30;  ///< a member's bytes at most
    std::uint64_t max_ratio = 1000;  ///< output bytes for each input byte at most
    std::uint64_t ratio_after = std::uint64_t{64} << 20;  ///< output before the ratio holds
};

/// What read_bundle() hands a bundle's members and problems to.
class BundleVisitor {
  public:
    virtual ~BundleVisitor() = default;
    /// One member, to be read front to back before the next is handed on.
    virtual void member(std::string_view name, ByteSource& source) = 0;
    /// The bundle (or a member's place in it) could not be read on.
    virtual void problem(std::string_view name, std::string_view what) = 0;
    /// True once nothing more is wanted: the member being read ends, and no
    /// member after it is handed on.
    virtual bool stopped() const { return false; }
};

/// The bundle `input` is, told from as few bytes as tell it: a stream (a pipe
/// whose writer may wait) is read no further than a log's format needs, so
/// that what is neither is refused at once; a tar file is told on files only.
BundleKind peek_bundle(ByteSource& input);

/// Whether this build opens bundles (the Windows and browser builds do not).
bool bundles_supported();

/// The kind of a bundle's own problem (BundleVisitor::problem) met after
/// `members` members: a bundle that gave none was not read (kBundleNotRead);
/// one cut short after some is damaged (kDamagedBundle). For a front that
/// unpacks bundles itself (the page), so that their problems count as here.
ProblemKind bundle_problem_kind(std::uint64_t members);

/// Hands each member of the bundle `input`, named `name`, to `visitor`.
void read_bundle(std::string_view name, ByteSource& input, BundleVisitor& visitor,
                 const BundleLimits& limits = {});

/// Reads `input` with `run`: a log as one input, a bundle as one input per
/// member. A bundle that gave no member was not read (kBundleNotRead); one
/// cut short after some is damaged (kDamagedBundle). For readers over a Run
/// of their own (EventStream's ReadInput); a Session reads this way too.
void read_input_or_bundle(Run& run, std::string_view name, ByteSource& input);

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
