/// @file logs.h
/// @brief The log library: reads Windows event logs (.evtx, .evt, files of ANSI event
/// log records) from any byte source, decodes their adapter events with the
/// library (zivirozo.h), and renders them as the tool does. Link with
/// zivirozo::logs (CMake: find_package(zivirozo COMPONENTS logs)) or
/// pkg-config's zivirozo-logs; C++20.
///
/// The usual entry is a Log (log.h): a log's events in a range-for loop,
/// read in the caller's thread. decode() (decoded_event.h) decodes an event
/// that comes from elsewhere. A Run (run.h) with an observer reads many
/// inputs, with the tool's counts, summary and duplicates.
#pragma once

#include "zivirozo/logs/ansi_record.h"
#include "zivirozo/logs/bundle.h"
#include "zivirozo/logs/byte_source.h"
#include "zivirozo/logs/control_escapes.h"
#include "zivirozo/logs/decoded_event.h"
#include "zivirozo/logs/duplicates.h"
#include "zivirozo/logs/error.h"
#include "zivirozo/logs/event.h"
#include "zivirozo/logs/event_facts.h"
#include "zivirozo/logs/filters.h"
#include "zivirozo/logs/hex_data.h"
#include "zivirozo/logs/input.h"
#include "zivirozo/logs/json_filter.h"
#include "zivirozo/logs/log.h"
#include "zivirozo/logs/options.h"
#include "zivirozo/logs/partial_summary.h"
#include "zivirozo/logs/problem.h"
#include "zivirozo/logs/problem_kind.h"
#include "zivirozo/logs/record_sink.h"
#include "zivirozo/logs/render.h"
#include "zivirozo/logs/run.h"
#include "zivirozo/logs/session.h"
#include "zivirozo/logs/stepped_read.h"
#include "zivirozo/logs/summary.h"
#include "zivirozo/logs/version.h"
