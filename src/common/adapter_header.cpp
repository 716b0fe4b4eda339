#include "common/adapter_header.h"

namespace zivirozo {

void write_adapter_header(const Report& report, const EventRecord& record) {
    const auto name = record.adapter_name();
    if (!name) return;
    report.write("Adapter:   ");
    report.write(*name);
    report.write("\r\n");
}

}  // namespace zivirozo
