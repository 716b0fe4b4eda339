// The log library: reads Windows event logs (.evtx, .evt, files of ANSI event
// log records) from any byte source, decodes their adapter events with the
// library (zivirozo.h), and renders them as the tool does. Link with
// zivirozo::logs (CMake: find_package(zivirozo COMPONENTS logs)) or
// pkg-config's zivirozo-logs; C++20.
//
// The usual entry is a Run (run.h) with an observer that receives each
// decoded event, each problem with its place, and the progress.
#pragma once

#include "zivirozo/logs/ansi_record.h"
#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/control_escapes.h"
#include "zivirozo/logs/duplicates.h"
#include "zivirozo/logs/event.h"
#include "zivirozo/logs/event_facts.h"
#include "zivirozo/logs/filters.h"
#include "zivirozo/logs/hex_data.h"
#include "zivirozo/logs/input.h"
#include "zivirozo/logs/json_filter.h"
#include "zivirozo/logs/options.h"
#include "zivirozo/logs/record_sink.h"
#include "zivirozo/logs/render.h"
#include "zivirozo/logs/run.h"
#include "zivirozo/logs/summary.h"
