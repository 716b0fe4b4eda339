/*
 * Finds a template definition already met, even in another chunk, so that its parsed tree can be
 * shared. A lookup compares GUID and body size, then the body's bytes, except that fields holding
 * chunk offsets are judged by where they lead, not by their value. keep() stores the name uses
 * that tell find() which bytes these are. A full cache overwrites its entries in turn.
 */
#include "logs/evtx/template_cache.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "logs/evtx/cursor.h"

namespace zivirozo::logs::evtx {
namespace {

constexpr std::size_t kChunkHeaderSize = 512;
constexpr std::size_t kGuidAt = 4;    // in a definition's header, after the next offset
constexpr std::size_t kNameHead = 8;  // next name, hash, length
constexpr std::size_t kNameLink = 4;  // the next name of the same hash: the chunk's own

// Checks no bounds: the 20 bytes from `at` must lie in the chunk.
std::array<std::uint8_t, 16> guid_at(std::span<const std::uint8_t> chunk, std::size_t at) {
    std::array<std::uint8_t, 16> guid;
    std::memcpy(guid.data(), chunk.data() + at + kGuidAt, guid.size());
    return guid;
}

// The bytes of a name from its length on, when the chunk holds them whole.
std::span<const std::uint8_t> name_bytes(std::span<const std::uint8_t> chunk, std::size_t offset) {
    if (offset > chunk.size() || chunk.size() - offset < kNameHead) return {};
    const auto count = static_cast<std::size_t>(load_le(chunk.data() + offset + 6, 2));
    if (chunk.size() - offset - kNameHead < 2 * count) return {};
    // The length's two bytes are kept, so a name of 3 characters gives 8 bytes and even an empty
    // name differs from the empty span of a failed check.
    return chunk.subspan(offset + 6, 2 + 2 * count);
}

}  // namespace

// The uses must be in ascending order of `field`; one that starts before `from` ends the
// comparison as a mismatch.
bool TemplateCache::same_tree(const Kept& kept, std::span<const std::uint8_t> chunk,
                              std::size_t body) {
    const std::uint8_t* here = chunk.data() + body;
    // The bytes are the same but for the name offsets and the inline names'
    // links, which say where in their own chunk a name lies.
    std::size_t from = 0;
    const auto same_up_to = [&](std::size_t to) {
        return std::memcmp(here + from, kept.body.data() + from, to - from) == 0;
    };
    for (const NameUse& use : kept.uses) {
        const std::size_t skipped = use.kind == NameUse::kInline ? 4 + kNameLink : 4;
        if (use.field < from || kept.body.size() - use.field < skipped || !same_up_to(use.field))
            return false;
        const auto offset = static_cast<std::size_t>(load_le(here + use.field, 4));
        switch (use.kind) {
            case NameUse::kInline:
                // An inline name starts right after its offset field: with the body at 1000 and
                // the field at 20, the offset must be 1024, and comparing resumes at 28, past the
                // link.
                if (offset != body + use.field + 4) return false;
                from = use.field + 4 + kNameLink;
                break;
            case NameUse::kWithin:
                if (offset != body + use.target) return false;
                from = use.field + 4;
                break;
            // This name lies outside the compared body, so its length and characters are compared
            // here.
            case NameUse::kBefore: {
                if (offset < kChunkHeaderSize || offset >= body) return false;
                const auto name = name_bytes(chunk, offset);
                if (name.size() != use.name.size() ||
                    !std::equal(name.begin(), name.end(), use.name.begin()))
                    return false;
                from = use.field + 4;
                break;
            }
        }
    }
    // The bytes after the last use, or the whole body when there are none.
    return same_up_to(kept.body.size());
}

std::shared_ptr<const Template> TemplateCache::find(std::span<const std::uint8_t> chunk,
                                                    std::size_t at, std::size_t body,
                                                    std::size_t size) const {
    const auto guid = guid_at(chunk, at);
    // The equal size also bounds what same_tree reads from the chunk.
    for (const Kept& kept : kept_)
        if (kept.body.size() == size && kept.guid == guid && same_tree(kept, chunk, body))
            return kept.tree;
    return nullptr;
}

void TemplateCache::keep(std::span<const std::uint8_t> chunk, std::size_t at, std::size_t body,
                         std::size_t size, std::vector<NameUse> uses,
                         std::shared_ptr<const Template> tree) {
    // The body is copied, so the entry can outlive the chunk's buffer.
    Kept kept{guid_at(chunk, at),
              std::vector<std::uint8_t>(chunk.begin() + static_cast<std::ptrdiff_t>(body),
                                        chunk.begin() + static_cast<std::ptrdiff_t>(body + size)),
              std::move(uses), std::move(tree)};
    if (kept_.size() < kKept) {
        kept_.push_back(std::move(kept));
        return;
    }
    kept_[next_] = std::move(kept);
    next_ = (next_ + 1) % kKept;
}

}  // namespace zivirozo::logs::evtx
