#include <cstring>
#include <string_view>

#include "zivirozo/logs/bundle.h"
#include "zivirozo/logs/input.h"

namespace zivirozo::logs {

BundleKind recognise_bundle(std::span<const std::uint8_t> head) {
    const auto starts = [&](std::string_view magic, std::size_t at = 0) {
        return head.size() >= at + magic.size() &&
               std::memcmp(head.data() + at, magic.data(), magic.size()) == 0;
    };
    if (starts("\x1F\x8B")) return BundleKind::kGzip;
    if (starts("PK\x03\x04") || starts("PK\x05\x06")) return BundleKind::kZip;
    if (starts("ustar", 257)) return BundleKind::kTar;
    return BundleKind::kNone;
}

BundleKind peek_bundle(ByteSource& input) {
    std::uint8_t head[kBundleHead];
    std::size_t got = input.read_at(0, std::span<std::uint8_t>(head, kRecognisedHead));
    if (!input.error().empty() ||
        recognise(std::span<const std::uint8_t>(head, got)) != LogFormat::kUnknown)
        return BundleKind::kNone;
    if (input.seekable()) got = input.read_at(0, head);
    return recognise_bundle(std::span<const std::uint8_t>(head, got));
}

}  // namespace zivirozo::logs
