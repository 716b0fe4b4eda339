// libzivirozo-logs.so: the log library's objects, all of them (the link takes
// the whole archive), behind its version script.
#include "zivirozo/logs/version.h"
