// A sink that keeps every call a log reader makes, in order, for the tests
// and the fuzz targets to compare two readings of the same bytes by.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "zivirozo/logs/record_sink.h"

namespace zivirozo::logs::testing {

struct ReadRecord {
    LogEvent event;
    bool recovered = false;
};

class CollectingSink : public RecordSink {
  public:
    std::vector<ReadRecord> records;
    std::vector<std::string> problems;  // "where: what"
    // Each problem's kind and place, in the order of `problems`.
    std::vector<std::pair<ProblemKind, ProblemPlace>> told;
    std::vector<std::string> notes;
    // Every call in order, as text: what a reader must repeat exactly.
    std::vector<std::string> calls;
    std::function<bool(const LogEvent&)> wants = [](const LogEvent&) { return true; };
    std::function<bool(const LogEvent&)> wants_source_of = [](const LogEvent&) { return true; };
    std::function<bool(const LogEvent&)> wants_text_of = [](const LogEvent&) { return true; };

    void record(const InputRecord& r) override {
        records.push_back({r.event, r.recovered});
        const LogEvent& e = r.event;
        std::string call = "record " + std::to_string(e.record_number) +
                           (r.recovered ? " recovered " : " ") + std::to_string(e.event_id) + " " +
                           std::to_string(e.time_generated) + " " + e.source + " " + e.computer +
                           " " + e.user_sid + " " + std::to_string(e.data.size());
        for (const std::string& s : e.strings) call += "|" + s;
        calls.push_back(std::move(call));
    }
    void unreadable(ProblemKind kind, const ProblemPlace& place, std::string_view what) override {
        const std::string where = place_text(place);
        problems.push_back(where.empty() ? std::string(what) : where + ": " + std::string(what));
        told.push_back({kind, place});
        calls.push_back("unreadable " + problems.back());
    }
    void note(const ProblemPlace&, std::string_view what) override {
        notes.emplace_back(what);
        calls.push_back("note " + notes.back());
    }
    void progress(std::uint64_t, std::uint64_t) override {}
    bool wants_details(const LogEvent& event) const override { return wants(event); }
    bool wants_source(const LogEvent& event) const override { return wants_source_of(event); }
    bool wants_details_text(const LogEvent& event) const override { return wants_text_of(event); }
    bool stopped() const override { return false; }

    std::string all_problems() const {
        std::string out;
        for (const std::string& p : problems) out += p + "\n";
        return out;
    }
};

}  // namespace zivirozo::logs::testing
