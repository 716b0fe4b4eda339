// Observers of a run for the tests: one that takes every call and does
// nothing, for a test to override what it looks at, and one that keeps what
// the run hands on, one line an item, for tests to compare.
#pragma once

#include <string>
#include <vector>

#include "zivirozo/logs/run.h"

namespace zivirozo::logs::testing {

class QuietObserver : public RunObserver {
  public:
    void event(const RunEvent&) override {}
    void problem(const Problem&) override {}
    void progress(std::uint64_t, std::uint64_t) override {}
    bool stopped() const override { return false; }
};

class CollectingObserver final : public QuietObserver {
  public:
    // "NUMBER TEXT" for a decoded event, "NUMBER -TEXT" for another,
    // "problem WHERE: WHAT".
    std::vector<std::string> lines;
    void event(const RunEvent& e) override {
        lines.push_back(std::to_string(e.record.event.record_number) + (e.decoded ? " " : " -") +
                        std::string(e.text));
    }
    void problem(const Problem& p) override {
        lines.push_back("problem " + place_text(p.place) + ": " + p.what);
    }
};

}  // namespace zivirozo::logs::testing
