/// @file error.h
/// @brief What the log API throws for an input it cannot read at all.
#pragma once

#include <stdexcept>
#include <string>

#include "zivirozo/logs/export.h"
#include "zivirozo/logs/problem.h"
#include "zivirozo/logs/problem_kind.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// An input that cannot be read at all: missing, not permitted, empty, no
/// event log of a format the library reads. It carries the Problem: its kind,
/// input and place as numbers for a program to act on; its what() is the
/// problem as the tool says it (problem_text(): "INPUT: PLACE: WHAT", without
/// the place when it has none). Damage that reading survives is no Error: it
/// is one of Log::problems(). A value: the problem is all it holds, read
/// through its accessors below, and it copies as exceptions must.
class Error : public std::runtime_error {
  public:
    /// The error of `problem`, which names its input.
    explicit Error(Problem problem);

    /// The problem whole: kind, input, bundle member, place, what.
    const Problem& problem() const noexcept { return problem_; }
    /// What kind of problem it is, for a program to act on.
    ProblemKind kind() const noexcept { return problem_.kind; }
    /// The input's name, as it was given.
    const std::string& input() const noexcept { return problem_.input; }
    /// Where in the input, as numbers (place_text() words it); empty when the
    /// whole input is meant.
    const ProblemPlace& place() const noexcept { return problem_.place; }
    /// What is wrong, in the library's words, without the input and place.
    const std::string& description() const noexcept { return problem_.what; }

  private:
    Problem problem_;
};

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
