#include "zivirozo/logs/error.h"

#include <utility>

namespace zivirozo::logs {
namespace {

std::string message(const std::string& input, const std::string& place, const std::string& what) {
    return input + ": " + (place.empty() ? "" : place + ": ") + what;
}

}  // namespace

Error::Error(ProblemKind kind, std::string input, std::string place, std::string what)
    : std::runtime_error(message(input, place, what)),
      kind_(kind),
      input_(std::move(input)),
      place_(std::move(place)),
      what_(std::move(what)) {}

}  // namespace zivirozo::logs
