// Reads small logs of each format that the module writes itself, the
// findings dropped. A browser runs new WebAssembly with quickly made code at
// first and compiles the busy functions again, properly, in the background:
// warming up while the page waits for its first file spares that file the
// slow code and the compiling.
#pragma once

#include <cstdint>

namespace zivirozo::web {

void warm_up(std::uint32_t records);

}  // namespace zivirozo::web
