#include "warm_up.h"

#include <sstream>
#include <string>
#include <string_view>

#include "logreader/byte_source.h"
#include "logwriter/event_mix.h"
#include "logwriter/evt_writer.h"
#include "logwriter/evtx_writer.h"
#include "page_run.h"
#include "record_builder.h"

namespace zivirozo::web {
namespace {

void drop(std::string_view) {}

void read(std::string_view log) {
    tool::MemorySource source(
        std::span(reinterpret_cast<const std::uint8_t*>(log.data()), log.size()));
    PageRun run(drop);
    run.read_input(source);
}

template <typename Writer>
std::string written(std::uint32_t records) {
    std::ostringstream out;
    Writer writer(out);
    tool::EventMix mix(1);
    for (std::uint32_t i = 0; i < records; ++i) writer.add(mix.next());
    writer.finish();
    return std::move(out).str();
}

std::string ansi_records(std::uint32_t records) {
    std::string out;
    tool::EventMix mix(1);
    tool::Bytes record;
    for (std::uint32_t i = 0; i < records; ++i) {
        const tool::LogEvent event = mix.next();
        tool::build_ansi_record(event, event.source, record);
        out.append(reinterpret_cast<const char*>(record.data()), record.size());
    }
    return out;
}

}  // namespace

void warm_up(std::uint32_t records) {
    read(written<tool::EvtxWriter>(records));
    read(written<tool::EvtWriter>(records));
    read(ansi_records(records));
}

}  // namespace zivirozo::web
