/// @file version.h
/// @brief The version of the log library linked, beside the macros of the
/// headers (zivirozo/version.h).
#pragma once

#include <string_view>

#include "zivirozo/logs/export.h"
#include "zivirozo/version.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// The version of the library linked, "MAJOR.MINOR.PATCH": the
/// ZIVIROZO_VERSION_STRING it was built with, which a program built against
/// other headers can compare with its own.
std::string_view version();

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
