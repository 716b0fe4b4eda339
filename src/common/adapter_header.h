#pragma once

#include "common/event_record.h"
#include "common/report.h"

namespace zivirozo {

// "Adapter:   ", the adapter's name and a line end, when the record names it.
void write_adapter_header(const Report& report, const EventRecord& record);

}  // namespace zivirozo
