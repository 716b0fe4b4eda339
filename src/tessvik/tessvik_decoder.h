#pragma once

#include "common/event_record.h"
#include "zivirozo/zivirozo.h"

namespace zivirozo::tessvik {

// Decodes one record of the MPI-based adapter family.
void decode(const EventRecord& record, zivirozo_write_fn sink, void* context);

}  // namespace zivirozo::tessvik
