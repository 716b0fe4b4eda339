// zivirozo --filter: JSON Lines events from standard input to standard
// output, each line as it came or with the decode added, for log pipelines
// (a Logstash pipe, a Fluentd exec_filter, a Vector exec source).
#pragma once

#include "options.h"

namespace zivirozo::cli {

// Runs the filter to the end of standard input; returns the exit code.
int run_json_filter(const Options& options);

}  // namespace zivirozo::cli
