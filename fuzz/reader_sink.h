// A sink for the log readers under fuzzing: every record they hand on is laid
// out as the tool lays it out and decoded, and the decode properties must hold.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "support/decode_properties.h"
#include "zivirozo/logs/ansi_record.h"
#include "zivirozo/logs/record_sink.h"

namespace zivirozo::fuzzing {

class CheckingSink : public logs::RecordSink {
  public:
    void record(const logs::InputRecord& input) override {
        logs::build_ansi_record(input.event, input.event.source, record_);
        check(record_.data(), record_.size());
        if (!input.ansi_record.empty()) check(input.ansi_record.data(), input.ansi_record.size());
    }
    void unreadable(logs::ProblemKind, const logs::ProblemPlace&, std::string_view) override {}
    void note(const logs::ProblemPlace&, std::string_view) override {}
    void progress(std::uint64_t, std::uint64_t) override {}
    bool wants_details(const logs::LogEvent&) const override { return true; }
    bool stopped() const override { return false; }

  private:
    static void check(const std::uint8_t* bytes, std::size_t size) {
        const std::string failure = testing::check_decode_properties(bytes, size);
        if (failure.empty()) return;
        std::fprintf(stderr, "decode property failed on a read record: %s\n", failure.c_str());
        std::abort();
    }

    logs::Bytes record_;
};

}  // namespace zivirozo::fuzzing
