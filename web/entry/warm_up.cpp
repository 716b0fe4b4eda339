#include "warm_up.h"

#include <cstdint>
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

void read(const tool::Bytes& log) {
    tool::MemorySource source(log);
    PageRun run(drop);
    run.read_input(source);
}

template <typename Writer>
tool::Bytes written(std::uint32_t records) {
    tool::Bytes bytes;
    tool::BytesOutput out(bytes);
    Writer writer(out);
    tool::EventMix mix(1);
    for (std::uint32_t i = 0; i < records; ++i) writer.add(mix.next());
    writer.finish();
    return bytes;
}

tool::Bytes ansi_records(std::uint32_t records) {
    tool::Bytes out;
    tool::EventMix mix(1);
    tool::Bytes record;
    for (std::uint32_t i = 0; i < records; ++i) {
        const tool::LogEvent event = mix.next();
        tool::build_ansi_record(event, event.source, record);
        out.insert(out.end(), record.begin(), record.end());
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
