#include "zivirozo/logs/bundle.h"

#include "logs/bundle/archive_library.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zivirozo::logs {
namespace {

constexpr std::size_t kBlock = 64 * 1024;

// The bundle's own bytes, as libarchive asks for them.
struct Feed {
    const ArchiveCalls& calls;
    ByteSource& input;
    std::uint64_t taken = 0;
    std::vector<std::uint8_t> block = std::vector<std::uint8_t>(kBlock);
};

la_ssize_t feed_read(archive* bundle, void* context, const void** block) {
    Feed& feed = *static_cast<Feed*>(context);
    const std::size_t got = feed.input.read_at(feed.taken, feed.block);
    if (got == 0 && !feed.input.error().empty()) {
        feed.calls.set_error(bundle, EIO, "%s", feed.input.error().c_str());
        return -1;
    }
    feed.taken += got;
    *block = feed.block.data();
    return static_cast<la_ssize_t>(got);
}

std::string error_text(const ArchiveCalls& calls, archive* bundle) {
    const char* text = calls.error_string(bundle);
    return text ? text : "unknown error";
}

// A plain gzip file holds one member with no name of its own: the file's
// name without ".gz".
std::string gzip_member_name(std::string_view name) {
    std::string_view base = name.substr(name.find_last_of("/\\:") + 1);
    if (base.size() > 4 && base.ends_with(".tgz"))
        return std::string(base.substr(0, base.size() - 4)) + ".tar";
    if (base.size() > 3 && base.ends_with(".gz"))
        return std::string(base.substr(0, base.size() - 3));
    return "(unpacked)";
}

class BundleReader {
  public:
    BundleReader(const ArchiveCalls& calls, BundleVisitor& visitor, const BundleLimits& limits)
        : calls_(calls), visitor_(visitor), limits_(limits) {}

    void read(std::string_view name, ByteSource& input, int depth) {
        const std::unique_ptr<archive, decltype(calls_.read_free)> bundle(calls_.read_new(),
                                                                          calls_.read_free);
        if (!bundle) {
            visitor_.problem(name, "cannot open the bundle: out of memory");
            return;
        }
        calls_.support_filter_gzip(bundle.get());
        calls_.support_format_tar(bundle.get());
        calls_.support_format_zip(bundle.get());
        calls_.support_format_raw(bundle.get());
        Feed feed{calls_, input};
        if (calls_.read_open(bundle.get(), &feed, nullptr, feed_read, nullptr) != ARCHIVE_OK) {
            visitor_.problem(name, "cannot open the bundle: " + error_text(calls_, bundle.get()));
            return;
        }
        archive_entry* entry = nullptr;
        std::uint64_t members = 0;
        while (!refused_ && !visitor_.stopped()) {
            const int status = calls_.read_next_header(bundle.get(), &entry);
            if (status == ARCHIVE_EOF) break;
            if (status < ARCHIVE_WARN) {
                visitor_.problem(name,
                                 "the bundle is damaged: " + error_text(calls_, bundle.get()) +
                                     "; its members after this one are not read");
                break;
            }
            if (calls_.entry_filetype(entry) != AE_IFREG) continue;
            const bool raw = calls_.format(bundle.get()) == ARCHIVE_FORMAT_RAW;
            const char* path = calls_.entry_pathname(entry);
            const std::string member_name =
                std::string(name) + ":" + (raw || !path ? gzip_member_name(name) : path);
            ++members;
            read_member(member_name, bundle.get(), feed, depth);
        }
        // A gzip file whose content starts with zeros reads as an empty tar.
        if (members == 0 && !refused_ && !visitor_.stopped())
            visitor_.problem(name, "the bundle holds no files");
    }

  private:
    void read_member(const std::string& name, archive* bundle, Feed& feed, int depth) {
        std::uint64_t given = 0;
        StreamSource member([&](std::span<std::uint8_t> out, std::string& error) -> std::size_t {
            if (refused_ || visitor_.stopped()) return 0;
            const la_ssize_t got = calls_.read_data(bundle, out.data(), out.size());
            if (got < 0) {
                error = "the bundle is damaged: " + error_text(calls_, bundle);
                return 0;
            }
            const auto count = static_cast<std::uint64_t>(got);
            given += count;
            output_ += count;
            if (given > limits_.max_member_bytes) {
                error = refuse("it unpacks to more than " +
                               std::to_string(limits_.max_member_bytes >> 30) + " GiB");
                return 0;
            }
            if (output_ > limits_.ratio_after && output_ / limits_.max_ratio > feed.taken) {
                error = refuse("it unpacks to more than " + std::to_string(limits_.max_ratio) +
                               " times its size");
                return 0;
            }
            return static_cast<std::size_t>(count);
        });
        std::uint8_t head[kBundleHead];
        const std::size_t got = member.read_at(0, head);
        const BundleKind kind = member.error().empty()
                                    ? recognise_bundle(std::span<const std::uint8_t>(head, got))
                                    : BundleKind::kNone;
        if (kind == BundleKind::kNone) {
            visitor_.member(name, member);
        } else if (depth == 0) {
            read(name, member, depth + 1);
        } else {
            visitor_.problem(name,
                             "a bundle in a bundle in a bundle is not opened (one level "
                             "of bundles inside a bundle is); unpack it first");
        }
    }

    // Past a limit: this member and the rest of the bundle are not read.
    std::string refuse(const std::string& why) {
        refused_ = true;
        return "refused: " + why +
               ", as a decompression bomb would; unpack it yourself if it "
               "is a real log";
    }

    const ArchiveCalls& calls_;
    BundleVisitor& visitor_;
    const BundleLimits& limits_;
    std::uint64_t output_ = 0;
    bool refused_ = false;
};

}  // namespace

bool bundles_supported() {
    return true;
}

void read_bundle(std::string_view name, ByteSource& input, BundleVisitor& visitor,
                 const BundleLimits& limits) {
    std::string_view why;
    const ArchiveCalls* calls = archive_calls(why);
    if (!calls) {
        visitor.problem(name, "cannot open the bundle: " + std::string(why));
        return;
    }
    BundleReader(*calls, visitor, limits).read(name, input, 0);
}

}  // namespace zivirozo::logs
