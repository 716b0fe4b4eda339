// Reads small logs of each format that the module writes itself, the
// findings dropped. A browser runs new WebAssembly with quickly made code at
// first and compiles the busy functions again, properly, in the background:
// warming up while the page waits for its first file spares that file the
// slow code and the compiling.
#pragma once

#include <cstdint>

#include "zivirozo/logs/event.h"

namespace zivirozo::web {

// The logs are written once and read in every round: only the reading code
// gets busy enough to be compiled again, not the writers, which no file the
// page reads runs (WebKit's optimizing compiler, the slowest, compiled them
// too).
class WarmUpLogs {
  public:
    explicit WarmUpLogs(std::uint32_t records);

    // One round: each log read once.
    void read() const;

  private:
    logs::Bytes evtx_;
    logs::Bytes evt_;
    logs::Bytes ansi_;
};

}  // namespace zivirozo::web
