// The binary XML of event records: elements, attributes, text and
// substitution slots, parsed into a small tree. A template's tree is parsed
// once per chunk and shared by every record that instantiates it; a record
// then only lists where its substitution values lie.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "logs/evtx/cursor.h"
#include "logs/evtx/document.h"
#include "logs/evtx/field_plan.h"
#include "logs/evtx/template_cache.h"

namespace zivirozo::logs::evtx {

// A template definition as the chunk holds it, with its plan of fields.
struct Template {
    Document document;
    FieldPlan plan;
};

// A record's binary XML: the tree it instantiates and its substitution values.
struct Fragment {
    const Document* document = nullptr;
    const FieldPlan* plan = nullptr;
    std::vector<Value> values;
    std::unique_ptr<Template> own;  // the tree of a fragment without a template
};

// What one chunk has defined: names and templates by their chunk offsets;
// and, across the chunks of a log, the templates they define again.
class ChunkDefinitions {
  public:
    // Forgets the chunk's names and templates before the next chunk.
    void clear() {
        names_.clear();
        templates_.clear();
        recent_.fill({});
    }
    const std::string& name_at(std::span<const std::uint8_t> chunk, std::uint32_t offset);
    // The template parsed at `offset`, or nullptr; add_template keeps one.
    const Template* template_at(std::uint32_t offset);
    const Template& add_template(std::uint32_t offset, std::shared_ptr<const Template> parsed);
    const std::unordered_map<std::uint32_t, std::shared_ptr<const Template>>& templates() const {
        return templates_;
    }
    TemplateCache& log_templates() { return log_templates_; }

  private:
    // The templates last found, by a hash of their offsets: every record
    // looks its template up, and a chunk's records use a few templates.
    struct Recent {
        std::uint32_t offset = 0;
        const Template* found = nullptr;
    };
    static std::size_t recent_slot(std::uint32_t offset) {
        return (offset * 0x9E3779B1u) >> (32 - kRecentBits);
    }
    static constexpr unsigned kRecentBits = 5;

    std::unordered_map<std::uint32_t, std::string> names_;
    std::unordered_map<std::uint32_t, std::shared_ptr<const Template>> templates_;
    std::array<Recent, std::size_t{1} << kRecentBits> recent_{};
    TemplateCache log_templates_;
};

// Parses the fragment (fragment header, then a template instance or an
// element) in `chunk` from `at` up to `end`. Throws Malformed.
void parse_fragment(std::span<const std::uint8_t> chunk, std::size_t at, std::size_t end,
                    ChunkDefinitions& definitions, Fragment& out);

}  // namespace zivirozo::logs::evtx
