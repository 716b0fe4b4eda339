#include <algorithm>
#include <cstring>

#include "zivirozo/logs/input.h"

namespace zivirozo::logs {
namespace {

struct Signature {
    std::size_t offset;
    std::string_view magic;
    std::string_view what;
};

// What people send instead of a log, by the signature it starts with.
constexpr Signature kSignatures[] = {
    {0, "%PDF", "a PDF document"},
    {0, "PK\x03\x04", "a zip file"},
    {0, "\x1F\x8B", "a gzip file"},
    {257, "ustar", "a tar file"},
    {0, "Rar!", "a RAR archive"},
    {0, "7z\xBC\xAF", "a 7-Zip archive"},
    {0,
     "\xFD"
     "7zXZ",
     "an xz file"},
    {0, "BZh", "a bzip2 file"},
    {0, "MZ", "a Windows program or library"},
    {0,
     "\x7F"
     "ELF",
     "a Linux program or library"},
    {0, "\x89PNG", "a PNG image"},
    {0, "\xFF\xD8\xFF", "a JPEG image"},
    {0, "\xD0\xCF\x11\xE0", "an Office document"},
    {0, "SQLite format 3", "an SQLite database"},
    {0, "<?xml", "an XML document"},
    {0, "\xEF\xBB\xBF", "a text file"},
    {0, "\xFF\xFE", "a text file (UTF-16)"},
    {0, "\xFE\xFF", "a text file (UTF-16)"},
};

// Text: no control characters but tab, CR, LF and form feed; bytes from
// 0x80 on are taken as text too (UTF-8, a code page). A few bytes tell too
// little.
bool looks_like_text(std::span<const std::uint8_t> head) {
    return head.size() >= 8 && std::all_of(head.begin(), head.end(), [](std::uint8_t byte) {
        return byte >= 0x20 || byte == '\t' || byte == '\r' || byte == '\n' || byte == '\f';
    });
}

}  // namespace

std::string_view describe_content(std::span<const std::uint8_t> head) {
    for (const Signature& signature : kSignatures)
        if (head.size() >= signature.offset + signature.magic.size() &&
            std::memcmp(head.data() + signature.offset, signature.magic.data(),
                        signature.magic.size()) == 0)
            return signature.what;
    return looks_like_text(head) ? "a text file" : std::string_view();
}

}  // namespace zivirozo::logs
