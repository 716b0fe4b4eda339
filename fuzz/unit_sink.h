// A sink for the targets of the readers' units of work. The records they
// hand on are not decoded here (fuzz_decode and the whole-file targets do
// that): every byte of every field is read, so that a field pointing into
// freed or foreign memory shows, and every report of damage must say where
// and what.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "zivirozo/logs/record_sink.h"

namespace zivirozo::fuzzing {

class TouchingSink : public logs::RecordSink {
  public:
    void record(const logs::InputRecord& input) override {
        const logs::LogEvent& e = input.event;
        std::size_t sum = e.record_number + e.event_id + e.event_type + e.event_category;
        for (const std::string* text : {&e.source, &e.computer, &e.user_sid})
            for (const char c : *text) sum += static_cast<unsigned char>(c);
        for (const std::string& text : e.strings)
            for (const char c : text) sum += static_cast<unsigned char>(c);
        for (const std::uint8_t b : e.data) sum += b;
        for (const std::uint8_t b : input.ansi_record) sum += b;
        touched_ = touched_ + sum;
        ++records_;
    }
    void unreadable(logs::ProblemKind, const logs::ProblemPlace& place,
                    std::string_view what) override {
        if (place.empty() || what.empty()) {
            const std::string where = logs::place_text(place);
            std::fprintf(stderr,
                         "a reader reported damage without its place or its nature: '%s' '%.*s'\n",
                         where.c_str(), static_cast<int>(what.size()), what.data());
            std::abort();
        }
    }
    void note(const logs::ProblemPlace&, std::string_view) override {}
    void progress(std::uint64_t, std::uint64_t) override {}
    bool wants_details(const logs::LogEvent&) const override { return true; }
    bool stopped() const override { return false; }

    std::size_t records() const { return records_; }

  private:
    volatile std::size_t touched_ = 0;
    std::size_t records_ = 0;
};

}  // namespace zivirozo::fuzzing
