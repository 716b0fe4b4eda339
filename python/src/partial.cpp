// zivirozo._zivirozo.PartialSummary: the pieces of an overview that zivirozo.dask
// reads on the workers of a cluster and joins in the inputs' order. Each
// piece pickles to its compact form, so the scheduler moves a few bytes per
// decoded event, never a log's contents.
#include <pybind11/stl.h>

#include "binding.h"
#include "logs/partial/partial_summary.h"

namespace zivirozo::python {
namespace {

using logs::PartialSummary;

logs::PartialOptions partial_options(const py::object& options, bool event_lines) {
    return {run_options(options), event_lines};
}

PartialSummary read_path(const std::string& name, const std::string& path, std::uint32_t position,
                         std::uint32_t piece, const py::object& options, bool event_lines) {
    const logs::PartialOptions with = partial_options(options, event_lines);
    const py::gil_scoped_release released;
    return PartialSummary::read_path(name, path, position, piece, with);
}

// A file object (an fsspec file, say) read front to back as a stream.
PartialSummary read_file(const std::string& name, const py::object& file, std::uint32_t position,
                         std::uint32_t piece, const py::object& options, bool event_lines) {
    const logs::PartialOptions with = partial_options(options, event_lines);
    FileObject reader(file);
    logs::StreamSource source(reader.read_function());
    PartialSummary partial;
    {
        const py::gil_scoped_release released;
        partial = PartialSummary::read_source(name, source, position, piece, with);
    }
    if (!reader.exception().is_none())
        raise_error("ReadError", name + ": reading the file object failed", reader.exception());
    return partial;
}

PartialSummary read_range(const std::string& name, const std::string& path, std::uint32_t position,
                          std::uint64_t first, std::uint64_t count, std::uint32_t index,
                          std::uint32_t ranges, const py::object& options) {
    const logs::PartialOptions with = partial_options(options, false);
    const py::gil_scoped_release released;
    return PartialSummary::read_range(name, path, position, {first, count}, index, ranges, with);
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> plan_ranges(const std::string& path,
                                                                 std::uint64_t per_range) {
    const py::gil_scoped_release released;
    std::string why;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    if (const auto source = logs::open_input(path, why))
        for (const logs::ChunkSpan& span : logs::plan_chunk_spans(*source, per_range))
            ranges.emplace_back(span.first, span.count);
    return ranges;
}

}  // namespace

void bind_partial(py::module_& module) {
    py::class_<PartialSummary>(module, "PartialSummary",
                               "A piece of an overview over many inputs; see zivirozo.dask.")
        .def(py::init<>(), "No input yet: the start of a join.")
        .def_static("read_path", &read_path, py::arg("name"), py::arg("path"), py::arg("position"),
                    py::arg("piece"), py::arg("options"), py::arg("event_lines"),
                    "The input at a path, read whole.")
        .def_static("read_file", &read_file, py::arg("name"), py::arg("file"), py::arg("position"),
                    py::arg("piece"), py::arg("options"), py::arg("event_lines"),
                    "A binary file object, read whole as a stream.")
        .def_static("read_range", &read_range, py::arg("name"), py::arg("path"),
                    py::arg("position"), py::arg("first"), py::arg("count"), py::arg("index"),
                    py::arg("ranges"), py::arg("options"),
                    "One of the chunk ranges plan_ranges() gave for the .evtx at a path.")
        .def_static(
            "not_read",
            [](const std::string& name, std::uint32_t position, const std::string& where,
               const std::string& what) {
                return PartialSummary::not_read(name, position, where, what);
            },
            py::arg("name"), py::arg("position"), py::arg("where"), py::arg("what"),
            "An input that could not be opened.")
        .def(
            "merge",
            [](PartialSummary& self, const PartialSummary& later, const py::object& options) {
                const logs::PartialOptions with = partial_options(options, false);
                const py::gil_scoped_release released;
                try {
                    self.merge(later, with);
                } catch (const std::invalid_argument& error) {
                    // Turned into Python's ValueError once the GIL is back.
                    throw py::value_error(error.what());
                }
            },
            py::arg("later"), py::arg("options"),
            "Joins a piece whose inputs come after this one's.")
        .def(
            "render",
            [](const PartialSummary& self, bool json, bool quiet, bool filters) {
                logs::PartialOutput out;
                {
                    const py::gil_scoped_release released;
                    out = self.render(json, quiet, filters);
                }
                py::list messages;
                for (const std::string& message : out.messages) messages.append(utf8_str(message));
                return py::make_tuple(py::bytes(out.output), messages, out.exit_code);
            },
            py::arg("json"), py::arg("quiet"), py::arg("filters"),
            "(standard output as bytes, the messages for standard error, the exit code) of "
            "`zivirozo --summary` over the inputs.")
        .def("first_events", &PartialSummary::first_events, py::arg("piece"),
             "The ordinals of the piece's events that belong in the output.")
        .def(
            "event_lines",
            [](const PartialSummary& self) {
                py::list lines;
                for (const auto& [ordinal, line] : self.event_lines())
                    lines.append(py::make_tuple(ordinal, utf8_str(line)));
                return lines;
            },
            "The JSON lines of the events the piece kept, with their ordinals.")
        .def(py::pickle(
            [](const PartialSummary& self) {
                std::string bytes;
                {
                    const py::gil_scoped_release released;
                    bytes = self.serialize();
                }
                return py::bytes(bytes);
            },
            [](const py::bytes& bytes) {
                const std::string_view view(bytes);
                try {
                    return PartialSummary::deserialize(view);
                } catch (const std::invalid_argument& error) {
                    throw py::value_error(error.what());
                }
            }));
    module.def(
        "plan_ranges", &plan_ranges, py::arg("path"), py::arg("per_range"),
        "The (first chunk, count) ranges a large .evtx can be read in; [] to read it whole.");
}

}  // namespace zivirozo::python
