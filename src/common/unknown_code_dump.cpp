/*
 * Writes row and group breaks ahead of the byte they introduce, so byte 16 gets both; empty data
 * prints no rows.
 */
#include "common/unknown_code_dump.h"

namespace zivirozo {

void print_unknown_code_dump(const Report& report, const EventFields& event) {
    report.write("\r\n----->Unknown Event Code");
    report.write("\r\nData:");
    for (std::size_t i = 0; i < event.data.size(); ++i) {
        if (i % 16 == 0) report.write("\r\n");
        if (i % 4 == 0) report.write(" ");
        report.format("%02X ", event.data[i]);
    }
    report.write("\r\n");
}

}  // namespace zivirozo
