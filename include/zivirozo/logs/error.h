/// @file error.h
/// @brief What the log API throws for an input it cannot read at all.
#pragma once

#include <stdexcept>
#include <string>

#include "zivirozo/logs/export.h"
#include "zivirozo/logs/problem_kind.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// An input that cannot be read at all: missing, not permitted, empty, no
/// event log of a format the library reads. Its what() is the problem as the
/// tool says it: "INPUT: PLACE: WHAT", without the place when it has none.
/// Damage that reading survives is no Error: it is one of Log::problems().
/// A value: its kind and three texts are all it holds, each read through
/// its accessor below, and it copies as exceptions must.
class Error : public std::runtime_error {
  public:
    /// An error of `kind` in `input`, at `place` (may be empty), saying `what`.
    Error(ProblemKind kind, std::string input, std::string place, std::string what);

    /// What kind of problem it is, for a program to act on.
    ProblemKind kind() const noexcept { return kind_; }
    /// The input's name, as it was given.
    const std::string& input() const noexcept { return input_; }
    /// Where in the input: "offset 0x0"; empty when the whole input is meant.
    const std::string& place() const noexcept { return place_; }
    /// What is wrong, in the library's words, without the input and place.
    const std::string& description() const noexcept { return what_; }

  private:
    ProblemKind kind_;
    std::string input_;
    std::string place_;
    std::string what_;
};

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
