// The page's reading as one session (zivirozo/logs/session.h): the page
// reads each input with a run of its own, and this keeps what the runs add
// up to (their counts, how many inputs were given, whether a bundle was
// met) and the events they share, so that the page's reading ends as the
// tool's does. The end is delivered as
//   {"end": {"name", "summary_name", "several", "counts_line",
//            "all_left_out", "outcome", "exit_code"}}
// with name and summary_name those of the closing counts line and of the
// overview ("all inputs" and "(all inputs)" with several inputs, else the
// one input's), several whether the page names each input and shows each
// one's overview, counts_line the closing counts ("450 records read, ...,
// 1 input not read") with several inputs and null with one (its own line
// says them), all_left_out null on the page (its filters choose what it
// shows, not what it reads), and outcome as every front names it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "json_writer.h"
#include "zivirozo/logs/run.h"

namespace zivirozo::web {

class PageSession {
  public:
    // The page was given `count` more inputs: files picked or dropped, a
    // pasted data section.
    void inputs_given(std::uint64_t count) { inputs_given_ += count; }
    // A bundle's member, or a bundle's own problem, was read: its members
    // are inputs of their own.
    void bundle_met() { bundle_met_ = true; }
    // A run over one input (or one bundle's own problem) has ended.
    void input_ended(const logs::Run& run);
    // The events of the inputs read so far, which an input read again does
    // not repeat.
    logs::DuplicateIndex& read_before() { return read_before_; }

    void write_end(JsonWriter& out) const;

  private:
    logs::Counts total_;
    std::uint64_t inputs_given_ = 0;
    bool bundle_met_ = false;
    std::string last_name_;    // the input read last: the one, when there is one
    std::string last_origin_;  // and where its duplicates were read before
    logs::DuplicateIndex read_before_;
};

}  // namespace zivirozo::web
