#pragma once

#include "common/event_record.h"
#include "zivirozo/zivirozo.h"

namespace zivirozo::halvoren {

// Decodes one record of the ISP-based adapter family.
void decode(const EventRecord& record, zivirozo_write_fn sink, void* context);

}  // namespace zivirozo::halvoren
