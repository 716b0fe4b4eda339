// The templates a log's chunks define again and again: each chunk holds its
// own copy of every template it uses, mostly the same few of the whole log,
// at another offset. A copy whose bytes give the same tree takes the tree
// parsed from an earlier chunk's copy, so that a template is parsed once per
// log rather than once per chunk.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zivirozo::logs::evtx {

struct Template;  // binary_xml.h

// A name offset in a template's body, which the tree depends on besides the
// body's bytes.
struct NameUse {
    enum Kind : std::uint8_t {
        kInline,  // the name follows the offset: its next-name link is the chunk's own
        kWithin,  // a name defined earlier in the body
        kBefore,  // a name the chunk defined before the template
    };
    Kind kind = kInline;
    std::uint32_t field = 0;         // where the offset lies, from the body's start
    std::uint32_t target = 0;        // kWithin: where the name lies, from the body's start
    std::vector<std::uint8_t> name;  // kBefore: its length and UTF-16 units as the chunk held them
};

class TemplateCache {
  public:
    // The tree kept for the template defined at chunk offset `at` (its body
    // `size` bytes from `body`), when this chunk's bytes give the same tree;
    // otherwise nullptr. The definition's header and body lie in `chunk`.
    std::shared_ptr<const Template> find(std::span<const std::uint8_t> chunk, std::size_t at,
                                         std::size_t body, std::size_t size) const;
    // Keeps the tree parsed from that definition, with the name offsets its
    // parse followed in body order; the oldest kept tree gives way past a
    // bound.
    void keep(std::span<const std::uint8_t> chunk, std::size_t at, std::size_t body,
              std::size_t size, std::vector<NameUse> uses, std::shared_ptr<const Template> tree);

  private:
    struct Kept {
        std::array<std::uint8_t, 16> guid{};
        std::vector<std::uint8_t> body;
        std::vector<NameUse> uses;
        std::shared_ptr<const Template> tree;
    };
    static bool same_tree(const Kept& kept, std::span<const std::uint8_t> chunk, std::size_t body);

    // A log uses a few dozen templates at most; a bound keeps a hostile one's
    // thousands from growing the memory.
    static constexpr std::size_t kKept = 64;
    std::vector<Kept> kept_;
    std::size_t next_ = 0;  // the slot the next tree takes once all are used
};

}  // namespace zivirozo::logs::evtx
