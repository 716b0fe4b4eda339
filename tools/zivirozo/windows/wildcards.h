// The inputs named on the command line, with the patterns among them
// expanded on Windows, where the shell leaves that to the program. Elsewhere
// the shell has expanded them already, and a '*' left is part of a name.
#pragma once

#include <string>
#include <vector>

namespace zivirozo::cli {

struct ExpandedInputs {
    std::vector<std::string> inputs;     // in the order given, each pattern's files in name order
    std::vector<std::string> unmatched;  // patterns that named no file, as typed
};

ExpandedInputs expand_wildcards(const std::vector<std::string>& arguments);

}  // namespace zivirozo::cli
