// zivirozo._zivirozo.PartialSummary: the pieces of an overview that zivirozo.dask
// reads on the workers of a cluster and joins in the inputs' order. Each
// piece pickles to its compact form, so the scheduler moves a few bytes per
// decoded event, never a log's contents.
#include <array>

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

// A rendered input travels to the client as plain values: its texts as bytes,
// since a kind of event is Windows-1252.
constexpr std::size_t kCounts = 9;
using CountsTuple = std::array<std::uint64_t, kCounts>;

CountsTuple counts_tuple(const logs::Counts& c) {
    return {c.read,     c.recovered, c.decoded,    c.skipped,        c.unreadable,
            c.filtered, c.not_read,  c.duplicates, c.bundles_damaged};
}

logs::Counts tuple_counts(const CountsTuple& t) {
    return {t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8]};
}

// A problem's place numbers, in one order, for travelling as a tuple.
std::optional<std::uint64_t> logs::ProblemPlace::*const kPlaceNumbers[] = {
    &logs::ProblemPlace::chunk,  &logs::ProblemPlace::chunk_offset,
    &logs::ProblemPlace::record, &logs::ProblemPlace::last_record,
    &logs::ProblemPlace::offset, &logs::ProblemPlace::line,
    &logs::ProblemPlace::column,
};

py::tuple problem_tuple(const logs::Problem& problem) {
    py::list numbers;
    for (const auto number : kPlaceNumbers) {
        const std::optional<std::uint64_t>& value = problem.place.*number;
        numbers.append(value ? py::object(py::int_(*value)) : py::object(py::none()));
    }
    return py::make_tuple(static_cast<int>(problem.kind), py::bytes(problem.input),
                          py::bytes(problem.member), static_cast<int>(problem.place.part), numbers,
                          py::bytes(problem.what));
}

logs::Problem tuple_problem(const py::tuple& given) {
    logs::Problem problem;
    const int kind = given[0].cast<int>();
    const int part = given[3].cast<int>();
    if (kind < 0 || kind > static_cast<int>(logs::ProblemKind::kNote) || part < 0 ||
        part > static_cast<int>(logs::PlacePart::kPasted))
        throw py::value_error("not a problem of a rendered input");
    problem.kind = static_cast<logs::ProblemKind>(kind);
    problem.input = given[1].cast<std::string>();
    problem.member = given[2].cast<std::string>();
    problem.place.part = static_cast<logs::PlacePart>(part);
    const auto numbers = given[4].cast<py::list>();
    if (numbers.size() != std::size(kPlaceNumbers))
        throw py::value_error("not a problem of a rendered input");
    for (std::size_t i = 0; i < std::size(kPlaceNumbers); ++i)
        if (!numbers[i].is_none())
            problem.place.*kPlaceNumbers[i] = numbers[i].cast<std::uint64_t>();
    problem.what = given[5].cast<std::string>();
    return problem;
}

py::tuple rendered_tuple(const logs::RenderedInput& input) {
    py::list messages;
    for (const std::string& message : input.messages) messages.append(py::bytes(message));
    py::list rows;
    for (const logs::SummaryRow& row : input.rows)
        rows.append(py::make_tuple(py::bytes(row.computer), py::bytes(row.family),
                                   row.adapter ? py::object(py::bytes(*row.adapter)) : py::none(),
                                   py::bytes(row.kind), row.count, row.first_seen, row.last_seen));
    py::list problems;
    for (const logs::Problem& problem : input.problems) problems.append(problem_tuple(problem));
    return py::make_tuple(py::bytes(input.name), input.bundle_problem, problems,
                          counts_tuple(input.counts), messages, py::bytes(input.section), rows);
}

logs::RenderedInput tuple_rendered(const py::tuple& given) {
    logs::RenderedInput input;
    input.name = given[0].cast<std::string>();
    input.bundle_problem = given[1].cast<bool>();
    for (const py::handle problem : given[2])
        input.problems.push_back(tuple_problem(problem.cast<py::tuple>()));
    input.counts = tuple_counts(given[3].cast<CountsTuple>());
    for (const py::handle message : given[4]) input.messages.push_back(message.cast<std::string>());
    input.section = given[5].cast<std::string>();
    for (const py::handle item : given[6]) {
        const auto row = item.cast<py::tuple>();
        input.rows.push_back(
            {row[0].cast<std::string>(), row[1].cast<std::string>(),
             row[2].is_none() ? std::nullopt : std::optional(row[2].cast<std::string>()),
             row[3].cast<std::string>(), row[4].cast<std::uint64_t>(), row[5].cast<std::int64_t>(),
             row[6].cast<std::int64_t>()});
    }
    return input;
}

py::list render_inputs(
    const PartialSummary& self, const std::vector<std::uint64_t>& decoded,
    const std::vector<std::uint64_t>& filtered, const std::vector<std::uint64_t>& duplicates,
    const std::vector<std::uint32_t>& entries, const std::vector<std::uint64_t>& groups,
    const std::vector<std::uint64_t>& counts, const std::vector<std::int64_t>& first_seen,
    const std::vector<std::int64_t>& last_seen, bool json, bool quiet, bool several) {
    if (filtered.size() != decoded.size() || duplicates.size() != decoded.size() ||
        groups.size() != entries.size() || counts.size() != entries.size() ||
        first_seen.size() != entries.size() || last_seen.size() != entries.size())
        throw py::value_error("columns of different lengths");
    std::vector<logs::DecidedInput> decided(decoded.size());
    for (std::size_t i = 0; i < decided.size(); ++i)
        decided[i] = {decoded[i], filtered[i], duplicates[i]};
    std::vector<logs::DecidedRow> rows(entries.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = {entries[i], groups[i], counts[i], first_seen[i], last_seen[i]};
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
    py::list out;
    for (const logs::RenderedInput& input : rendered) out.append(rendered_tuple(input));
    return out;
}

py::tuple render_rendered(const py::list& given,
                          const std::vector<std::vector<std::string>>& origins, bool several,
                          bool json, bool quiet, bool filters) {
    std::vector<logs::RenderedInput> inputs;
    inputs.reserve(given.size());
    for (const py::handle item : given) inputs.push_back(tuple_rendered(item.cast<py::tuple>()));
    logs::PartialOutput out;
    {
        const py::gil_scoped_release released;
        try {
            out = logs::render_rendered(inputs, origins, several, json, quiet, filters);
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
             "Each input's part of the output, from what was decided of its events: per input "
             "(decoded, filtered, duplicates), per row (entry, group, count, first, last seen).")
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
    module.def("render_rendered", &render_rendered, py::arg("inputs"), py::arg("origins"),
               py::arg("several"), py::arg("json"), py::arg("quiet"), py::arg("filters"),
               "(standard output as bytes, messages, exit code, outcome, problems as "
               "zivirozo.Problem) from the inputs' parts, in order, and the names each one's "
               "duplicates were read before from.");
    module.def(
        "plan_ranges", &plan_ranges, py::arg("path"), py::arg("per_range"),
        "The (first chunk, count) ranges a large .evtx can be read in; [] to read it whole.");
}

}  // namespace zivirozo::python
