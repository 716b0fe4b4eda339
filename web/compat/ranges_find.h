// Debian's emscripten ships libc++ 13, which has no range algorithms yet; the
// log readers use std::ranges::find. Forced into the readers' sources by the
// web build only, and inert with a libc++ that has them.
#pragma once

#include <algorithm>
#include <iterator>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
namespace std::ranges {

struct FindInRange {
    template <class Range, class Value>
    constexpr auto operator()(Range&& range, const Value& value) const {
        return std::find(std::begin(range), std::end(range), value);
    }
};
inline constexpr FindInRange find{};

}  // namespace std::ranges
#endif
