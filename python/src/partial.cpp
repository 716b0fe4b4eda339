// zivirozo._zivirozo.PartialSummary: the pieces of an overview that zivirozo.dask
// reads on the workers of a cluster and joins in the inputs' order. Each
// piece pickles to its compact form, so the scheduler moves a few bytes per
// decoded event, never a log's contents.
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <tuple>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "binding.h"
#include "zivirozo/logs/partial_summary.h"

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

template <typename T>
py::array_t<T> column(const std::vector<T>& values) {
    return py::array_t<T>(static_cast<py::ssize_t>(values.size()), values.data());
}

py::dict key_columns(const PartialSummary& self) {
    logs::PieceKeys keys;
    {
        const py::gil_scoped_release released;
        keys = self.keys();
    }
    py::dict columns;
    columns["hash"] = column(keys.hash);
    columns["time_generated"] = column(keys.time_generated);
    columns["time_written"] = column(keys.time_written);
    columns["record_number"] = column(keys.record_number);
    columns["event_id"] = column(keys.event_id);
    columns["entry"] = column(keys.entry);
    columns["input"] = column(keys.input);
    columns["order"] = column(keys.order);
    columns["time"] = column(keys.time);
    columns["group"] = column(keys.group);
    columns["kept"] = column(keys.kept);
    columns["read_again"] = column(keys.read_again);
    return columns;
}

// A column of numbers as given (a numpy array, a list), in the width it is read as.
template <typename T>
using Column = py::array_t<T, py::array::c_style | py::array::forcecast>;

py::bytes render_inputs(const PartialSummary& self, const Column<std::uint64_t>& decoded,
                        const Column<std::uint64_t>& filtered,
                        const Column<std::uint64_t>& duplicates,
                        const Column<std::uint32_t>& entries, const Column<std::uint64_t>& groups,
                        const Column<std::uint64_t>& counts, const Column<std::int64_t>& first_seen,
                        const Column<std::int64_t>& last_seen, bool json, bool quiet,
                        bool several) {
    for (const py::array* given : std::initializer_list<const py::array*>{
             &decoded, &filtered, &duplicates, &entries, &groups, &counts, &first_seen, &last_seen})
        if (given->ndim() != 1) throw py::value_error("columns of one dimension");
    if (filtered.size() != decoded.size() || duplicates.size() != decoded.size() ||
        groups.size() != entries.size() || counts.size() != entries.size() ||
        first_seen.size() != entries.size() || last_seen.size() != entries.size())
        throw py::value_error("columns of different lengths");
    std::vector<logs::DecidedInput> decided(static_cast<std::size_t>(decoded.size()));
    for (py::ssize_t i = 0; i < decoded.size(); ++i)
        decided[static_cast<std::size_t>(i)] = {decoded.at(i), filtered.at(i), duplicates.at(i)};
    std::vector<logs::DecidedRow> rows(static_cast<std::size_t>(entries.size()));
    for (py::ssize_t i = 0; i < entries.size(); ++i)
        rows[static_cast<std::size_t>(i)] = {entries.at(i), groups.at(i), counts.at(i),
                                             first_seen.at(i), last_seen.at(i)};
    std::vector<logs::RenderedInput> rendered;
    {
        const py::gil_scoped_release released;
        try {
            rendered = self.render_inputs(decided, rows, json, quiet, several);
        } catch (const std::invalid_argument& error) {
            throw py::value_error(error.what());
        }
    }
    // The rows travel summed over the piece, with its first input that has
    // any: the end needs only their total, and the section holds each input's.
    logs::RenderedInput* first = nullptr;
    logs::Summary total;
    for (logs::RenderedInput& input : rendered) {
        if (input.bundle_problem) continue;
        if (first == nullptr) first = &input;
        for (const logs::SummaryRow& row : input.rows) total.add(row);
        input.rows.clear();
    }
    if (first != nullptr) first->rows = total.rows();
    std::string bytes;
    {
        const py::gil_scoped_release released;
        bytes = logs::serialize_rendered(rendered);
    }
    return py::bytes(bytes);
}

// Each piece's rendered inputs in their compact form, in order, and the
// duplicates' origins of each piece: (its input, the origin's piece and input
// there), by input and in the origins' order.
using Origin = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;

py::tuple render_rendered(const py::list& pieces, const std::vector<std::vector<Origin>>& origins,
                          bool several, bool json, bool quiet, bool filters) {
    if (origins.size() != pieces.size())
        throw py::value_error("origins for another number of pieces");
    std::vector<std::string_view> views;
    for (const py::handle piece : pieces) views.push_back(piece.cast<std::string_view>());
    logs::PartialOutput out;
    {
        const py::gil_scoped_release released;
        try {
            std::vector<logs::RenderedInput> inputs;
            std::vector<std::size_t> first_of_piece;
            for (const std::string_view view : views) {
                first_of_piece.push_back(inputs.size());
                std::vector<logs::RenderedInput> more = logs::deserialize_rendered(view);
                std::move(more.begin(), more.end(), std::back_inserter(inputs));
            }
            first_of_piece.push_back(inputs.size());
            std::vector<std::vector<std::string>> names(inputs.size());
            const auto input_at = [&](std::size_t piece, std::uint32_t entry) {
                const std::size_t at = first_of_piece[piece] + entry;
                if (at >= first_of_piece[piece + 1])
                    throw std::invalid_argument("an origin of no input of its piece");
                return at;
            };
            for (std::size_t piece = 0; piece < origins.size(); ++piece)
                for (const auto& [entry, origin_piece, origin_entry] : origins[piece]) {
                    if (origin_piece >= views.size())
                        throw std::invalid_argument("an origin of no piece");
                    names[input_at(piece, entry)].push_back(
                        inputs[input_at(origin_piece, origin_entry)].name);
                }
            out = logs::render_rendered(inputs, names, several, json, quiet, filters);
        } catch (const std::invalid_argument& error) {
            throw py::value_error(error.what());
        }
    }
    py::list messages;
    for (const std::string& message : out.messages) messages.append(utf8_str(message));
    py::list problems;
    for (const logs::Problem& problem : out.problems) problems.append(package_problem(problem));
    return py::make_tuple(py::bytes(out.output), messages, out.exit_code,
                          std::string(logs::outcome_name(out.outcome)), problems);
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
            [](const std::string& name, std::uint32_t position, const std::string& what) {
                return PartialSummary::not_read(name, position, logs::ProblemKind::kCannotOpen, {},
                                                what);
            },
            py::arg("name"), py::arg("position"), py::arg("what"),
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
        .def("keys", &key_columns,
             "The decoded events as columns (numpy arrays), for deciding duplicates by key.")
        .def("head", &PartialSummary::head, "The piece without its decoded events.")
        .def_property_readonly("inputs", &PartialSummary::inputs,
                               "The inputs given (a bundle is one; the ranges of a log are one).")
        .def_property_readonly("bundles", &PartialSummary::bundles,
                               "Whether a bundle was among the inputs.")
        .def("render_inputs", &render_inputs, py::arg("decoded"), py::arg("filtered"),
             py::arg("duplicates"), py::arg("entries"), py::arg("groups"), py::arg("counts"),
             py::arg("first_seen"), py::arg("last_seen"), py::arg("json"), py::arg("quiet"),
             py::arg("several"),
             "Each input's part of the output, in its compact form, from what was decided of its "
             "events: per input (decoded, filtered, duplicates), per row (entry, group, count, "
             "first, last seen).")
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
    module.def("render_rendered", &render_rendered, py::arg("pieces"), py::arg("origins"),
               py::arg("several"), py::arg("json"), py::arg("quiet"), py::arg("filters"),
               "(standard output as bytes, messages, exit code, outcome, problems as "
               "zivirozo.Problem) from each piece's render_inputs(), in order, and each piece's "
               "origins of duplicates: (input, origin's piece, origin's input there).");
    module.def(
        "plan_ranges", &plan_ranges, py::arg("path"), py::arg("per_range"),
        "The (first chunk, count) ranges a large .evtx can be read in; [] to read it whole.");
}

}  // namespace zivirozo::python
