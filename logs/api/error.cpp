/*
 * Wraps a Problem in an exception, its text made before the move.
 */
#include "zivirozo/logs/error.h"

#include <utility>

namespace zivirozo::logs {

Error::Error(Problem problem)
    : std::runtime_error(problem_text(problem)), problem_(std::move(problem)) {}

}  // namespace zivirozo::logs
