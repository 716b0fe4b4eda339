// Windows only: a path typed by the user as the wide file API takes it.
#pragma once

#if defined(_WIN32)
#include <string>
#include <string_view>

#include "zivirozo/logs/export.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

// The UTF-16 of `utf8_path`; when its full path is longer than MAX_PATH
// allows, that full path in the extended-length form.
std::wstring file_api_path(std::string_view utf8_path);

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
#endif
