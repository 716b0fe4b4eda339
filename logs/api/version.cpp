#include "zivirozo/logs/version.h"

namespace zivirozo::logs {

std::string_view version() {
    return ZIVIROZO_VERSION_STRING;
}

}  // namespace zivirozo::logs
