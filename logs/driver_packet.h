// The driver's error-log packet as the decoders read it: its 40-byte header
// and the four dump words, the last of them the event word. Data shorter than
// this would decode as an unknown event from bytes that are not there.
#pragma once

#include <cstddef>

namespace zivirozo::logs {

inline constexpr std::size_t kPacketSize = 56;

}  // namespace zivirozo::logs
