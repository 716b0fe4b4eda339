// zivirozo-mklog: writes an event log of N records with a realistic mix of
// adapter events among ordinary system events, for examples and benchmarks.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <fstream>
#include <iostream>

#include "logwriter/event_mix.h"
#include "logwriter/evt_writer.h"
#include "logwriter/evtx_writer.h"
#include "logwriter/stream_output.h"
#include "logwriter/xml_writer.h"

namespace {

template <typename Writer, typename... Options>
void write_log(std::ostream& out, std::uint32_t records, std::uint32_t seed,
               std::uint64_t first_record, Options... options) {
    zivirozo::logs::StreamOutput output(out);
    Writer writer(output, options...);
    zivirozo::logs::EventMix mix(seed);
    for (std::uint32_t i = 0; i < records; ++i) {
        zivirozo::logs::LogEvent event = mix.next();
        event.record_number = first_record + i;
        writer.add(event);
    }
    writer.finish();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Writes a Windows event log (.evtx or .evt), or the same events as an XML export (.xml), "
        "of a System log's ordinary events with controller errors of Halvoren and Tessvik "
        "adapters among them."};
    std::string format;
    std::uint32_t records = 1000;
    std::uint32_t seed = 1;
    std::uint64_t first_record = 1;
    std::string path;
    zivirozo::logs::XmlStyle xml;
    bool stream = false;
    app.add_option("-f,--format", format,
                   "evtx, evt or xml (default: from the file name's extension)")
        ->check(CLI::IsMember({"evtx", "evt", "xml"}, CLI::ignore_case));
    app.add_flag("--xml-stream", stream,
                 "xml: <Event> elements one per line without a root or declaration, as a query "
                 "tool writes them (default: an <Events> document as Event Viewer saves it)");
    app.add_flag("--utf16", xml.utf16, "xml: UTF-16LE with a byte-order mark (default: UTF-8)");
    app.add_option("-n,--records", records, "number of records")->capture_default_str();
    app.add_option("-s,--seed", seed, "seed of the mix; the same seed writes the same log")
        ->capture_default_str();
    app.add_option("--first-record", first_record,
                   "the first record's number; .evtx and .xml keep 64 bits of it, .evt 32")
        ->capture_default_str()
        ->check(CLI::Range(std::uint64_t{1}, UINT64_MAX - UINT32_MAX));
    app.add_option("FILE", path, "the log to write")->required();
    CLI11_PARSE(app, argc, argv);

    if (format.empty()) {
        const auto dot = path.rfind('.');
        format = dot == std::string::npos ? "" : CLI::detail::to_lower(path.substr(dot + 1));
        if (format != "evtx" && format != "evt" && format != "xml") {
            std::cerr << "zivirozo-mklog: give --format evtx, evt or xml, or a name ending in it\n";
            return 2;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::cerr << "zivirozo-mklog: cannot create " << path << '\n';
        return 1;
    }
    xml.rooted = !stream;
    if (CLI::detail::to_lower(format) == "xml")
        write_log<zivirozo::logs::XmlWriter>(out, records, seed, first_record, xml);
    else if (CLI::detail::to_lower(format) == "evtx")
        write_log<zivirozo::logs::EvtxWriter>(out, records, seed, first_record);
    else
        write_log<zivirozo::logs::EvtWriter>(out, records, seed, first_record);
    out.close();
    if (!out) {
        std::cerr << "zivirozo-mklog: cannot write " << path << '\n';
        return 1;
    }
    return 0;
}
