// The driver events that both adapter families log under the same codes
// and print alike.
#pragma once

#include <span>

#include "common/event_routes.h"

namespace zivirozo {

std::span<const EventRoute> common_event_routes();

}  // namespace zivirozo
