/*
 * Writes one small log in each of three formats and reads them through PageRun as if the page had
 * dropped them. The constructor does all the writing; each call of read then sends the stored
 * bytes through recognition, decoding and batch building, with drop discarding the batches.
 */
#include "warm_up.h"

#include <cstdint>
#include <string_view>

#include "logwriter/event_mix.h"
#include "logwriter/evt_writer.h"
#include "logwriter/evtx_writer.h"
#include "page_run.h"
#include "zivirozo/logs/ansi_record.h"
#include "zivirozo/logs/byte_source.h"

namespace zivirozo::web {
namespace {

void drop(std::string_view) {}

void read_log(const logs::Bytes& log) {
    logs::MemorySource source(log);
    PageRun run(drop);
    run.read_input("warm-up", source);
}

// The writer puts its output into `bytes` through `out`, so finish must run before `bytes` is
// returned. The fixed seed gives each log the same events.
template <typename Writer>
logs::Bytes written(std::uint32_t records) {
    logs::Bytes bytes;
    logs::BytesOutput out(bytes);
    Writer writer(out);
    logs::EventMix mix(1);
    for (std::uint32_t i = 0; i < records; ++i) writer.add(mix.next());
    writer.finish();
    return bytes;
}

logs::Bytes ansi_records(std::uint32_t records) {
    logs::Bytes out;
    logs::EventMix mix(1);
    logs::Bytes record;
    for (std::uint32_t i = 0; i < records; ++i) {
        const logs::LogEvent event = mix.next();
        logs::build_ansi_record(event, event.source, record);
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

}  // namespace

WarmUpLogs::WarmUpLogs(std::uint32_t records)
    : evtx_(written<logs::EvtxWriter>(records)),
      evt_(written<logs::EvtWriter>(records)),
      ansi_(ansi_records(records)) {}

void WarmUpLogs::read() const {
    read_log(evtx_);
    read_log(evt_);
    read_log(ansi_);
}

}  // namespace zivirozo::web
