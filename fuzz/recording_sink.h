// Everything a reader hands on, as text, for targets that compare two
// readings of the same bytes: they must give the same text, or the target
// stops with both.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "zivirozo/logs/record_sink.h"

namespace zivirozo::fuzzing {

class RecordingSink final : public logs::RecordSink {
  public:
    void record(const logs::InputRecord& r) override {
        const logs::LogEvent& e = r.event;
        text += "record " + std::to_string(e.record_number) + (r.recovered ? " recovered " : " ") +
                std::to_string(e.event_id) + " " + std::to_string(e.time_generated) + " " +
                e.source + " " + e.computer + " " + e.user_sid + " " +
                std::to_string(e.data.size());
        for (const std::string& s : e.strings) text += "|" + s;
        text += "\n";
    }
    void unreadable(logs::ProblemKind kind, const logs::ProblemPlace& place,
                    std::string_view what) override {
        text.append("unreadable ")
            .append(logs::problem_kind_name(kind))
            .append(" ")
            .append(logs::place_text(place))
            .append(": ")
            .append(what)
            .append("\n");
    }
    void note(const logs::ProblemPlace&, std::string_view what) override {
        text.append("note ").append(what).append("\n");
    }
    void progress(std::uint64_t, std::uint64_t) override {}
    bool wants_details(const logs::LogEvent&) const override { return true; }
    bool stopped() const override { return false; }

    std::string text;
};

inline void check_same(const RecordingSink& got, const RecordingSink& want, const char* how) {
    if (got.text == want.text) return;
    std::fprintf(stderr, "%s:\n%s\nread whole on one thread:\n%s\n", how, got.text.c_str(),
                 want.text.c_str());
    std::abort();
}

}  // namespace zivirozo::fuzzing
