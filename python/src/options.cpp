// zivirozo._zivirozo.RunOptions and run_options(): the package's keyword
// arguments and zivirozo-fleet's arguments turned into the log library's
// RunOptions by its option table, which checks them as it checks the tool's
// command line: a value it refuses is a ValueError in its words.
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "binding.h"
#include "zivirozo/logs/options.h"

namespace zivirozo::python {
namespace {

// Each entry pairs one bit of a row's `fronts` mask with the name Python sees. option_table()
// tests the bits in this order, so a row with the keywords and fleet bits set gets the list
// ["keywords", "fleet"].
constexpr std::pair<unsigned, const char*> kFrontNames[] = {
    {logs::option_front::kCommandLine, "command line"},
    {logs::option_front::kKeywords, "keywords"},
    {logs::option_front::kFleet, "fleet"},
};

// Looked up by value in option_table(). A kind with no entry here would be reported with an empty
// name rather than an error, so a new OptionKind needs its entry too.
constexpr std::pair<logs::OptionKind, const char*> kKindNames[] = {
    {logs::OptionKind::kFlag, "flag"},          {logs::OptionKind::kText, "text"},
    {logs::OptionKind::kChoice, "choice"},      {logs::OptionKind::kTime, "time"},
    {logs::OptionKind::kTimeEnd, "time end"},   {logs::OptionKind::kAlias, "alias"},
    {logs::OptionKind::kCount, "count"},        {logs::OptionKind::kEventId, "event ID"},
    {logs::OptionKind::kRecordId, "record ID"},
};

// The bare class name, without its module, as used in the TypeError texts: 3 gives "int", None
// gives "NoneType".
std::string type_name(const py::handle& value) {
    return py::str(py::type::of(value).attr("__name__")).cast<std::string>();
}

// Builds one sentence from its three arguments: option "jobs", wanted "an int" and the value "4"
// give "jobs is an int, not str". It never returns, so callers go on as if the type were proved.
[[noreturn]] void wrong_type(std::string_view option, const char* wanted, const py::handle& value) {
    throw py::type_error(std::string(option) + " is " + wanted + ", not " + type_name(value));
}

// The words of an alias value: a mapping {source: family}, pairs
// (source, family), or "SOURCE=FAMILY" texts as a command line gives them.
void alias_words(std::string_view option, const py::handle& value,
                 std::vector<std::string>& words) {
    // Anything with an `items` attribute counts as a mapping, so dict-like classes work as well as
    // dict. Its items() yields (source, family) pairs, which lets the one loop below serve
    // mappings and lists alike.
    const py::object items = py::hasattr(value, "items")
                                 ? value.attr("items")()
                                 : py::reinterpret_borrow<py::object>(value);
    // A str is iterable too: without this check "A=B" would be walked character by character, each
    // taken for an alias text of its own.
    if (py::isinstance<py::str>(items)) wrong_type(option, "a mapping or a list", value);
    for (const py::handle item : items) {
        // A text goes to the table as it is; whether it has the SOURCE=FAMILY form is not looked
        // at here.
        if (py::isinstance<py::str>(item)) {
            words.push_back(item.cast<std::string>());
            continue;
        }
        // The conversion takes any iterable, so a list ["A", "B"] serves as a pair as well as a
        // tuple does. An item that cannot be iterated raises Python's own TypeError here.
        const py::tuple pair(py::reinterpret_borrow<py::object>(item));
        // This names the type of the item, not of the whole value, since it is the item that has
        // the wrong shape.
        if (pair.size() != 2) wrong_type(option, "a mapping or (source, family) pairs", item);
        for (const py::handle part : pair)
            if (!py::isinstance<py::str>(part))
                wrong_type("each of an alias's source and family", "a str", part);
        // Joined into the spelling of a command line, so that the table needs to read one form
        // only: {"A": "B"} and [("A", "B")] both become "A=B".
        words.push_back(py::cast<std::string>(pair[0]) + "=" + py::cast<std::string>(pair[1]));
    }
}

// The words a front gives the table for one option's Python value; none for
// None (not given), a false flag, or a count of 0 (see run_options_of).
std::vector<std::string> words_of(const logs::OptionRow& row, std::string_view option,
                                  const py::handle& value) {
    // One word stands for one occurrence of the option. An alias value can give several, the other
    // kinds give at most one, and an empty result means the option is left out of the run.
    std::vector<std::string> words;
    if (value.is_none()) return words;
    switch (row.kind) {
        case logs::OptionKind::kFlag:
            // Python's truth value decides, so 1 or a non-empty list switches a flag on just as
            // True does. A flag that is on is one word without text: its presence is what counts.
            if (py::bool_(py::reinterpret_borrow<py::object>(value))) words.emplace_back();
            break;
        case logs::OptionKind::kAlias:
            alias_words(option, value, words);
            break;
        case logs::OptionKind::kCount:
            // In Python bool is a subclass of int, so it has to be ruled out by name; otherwise
            // True would pass as a count of 1.
            if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value))
                wrong_type(option, "an int", value);
            // Other numbers go on as decimal text, negative ones included: -2 becomes "-2", and
            // the table decides about it.
            if (value.cast<long long>() != 0) words.push_back(py::str(value).cast<std::string>());
            break;
        case logs::OptionKind::kRecordId:
            // Its text, which the table checks: a negative one is refused there.
            if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value))
                wrong_type(option, "an int", value);
            // Unlike a count, a record ID of 0 is a value like the others and is passed on as "0".
            words.push_back(py::str(value).cast<std::string>());
            break;
        default:
            // Text, choices, times and event IDs all arrive as str. The check comes before the
            // cast because pybind11 would also turn a bytes object into a std::string. An event ID
            // given as the int 4624 is therefore a TypeError; it has to be "4624".
            if (!py::isinstance<py::str>(value)) wrong_type(option, "a str", value);
            words.push_back(value.cast<std::string>());
            break;
    }
    return words;
}

// `given`: {keyword or option name: value}; `spelling`: "keywords", or
// "command line" for a command's arguments (zivirozo-fleet).
logs::RunOptions run_options_of(const py::dict& given, const std::string& spelling) {
    // Any spelling other than exactly "command line" is read as keywords. The spelling also picks
    // how options are named in the messages.
    const logs::OptionSpelling spelled = spelling == "command line"
                                             ? logs::OptionSpelling::kCommandLine
                                             : logs::OptionSpelling::kKeywords;
    // The command line spelling is tested against the fleet bit, not the command line bit: an
    // option that only the command line front offers is refused as unknown here.
    const unsigned front = spelled == logs::OptionSpelling::kCommandLine
                               ? logs::option_front::kFleet
                               : logs::option_front::kKeywords;
    std::vector<logs::GivenOption> words;
    logs::RunOptions base;
    // Every decoded event carries its adapter.
    base.adapters = true;
    // The words keep the dict's order, which in Python is the order of insertion.
    for (const auto& [key, value] : given) {
        // The key may be any object, since its str() is what gets looked up.
        const auto name = py::str(key).cast<std::string>();
        // The row is kept by pointer in each word, so the table has to outlive `words`.
        const logs::OptionRow* row = logs::find_option(name);
        // An option is refused in the same words whether it is unknown, not offered to this front,
        // or has no `apply` and so cannot act on a run. These are TypeErrors, as Python gives for
        // an unexpected keyword, while a refused value is a ValueError.
        if (row == nullptr || (row->fronts & front) == 0 || row->apply == nullptr)
            throw py::type_error("no option " + name);
        // The keywords' jobs=0, one thread per core, is the run's own 0: the
        // cores, which no command line spells.
        if (row->kind == logs::OptionKind::kCount && py::isinstance<py::int_>(value) &&
            !py::isinstance<py::bool_>(value) && value.cast<long long>() == 0)
            base.jobs = 0;
        for (std::string& word : words_of(*row, logs::spelled(*row, spelled), value))
            words.push_back({row, std::move(word)});
    }
    try {
        // `base` carries what was set before the table is applied, namely adapters and possibly
        // jobs. It is moved, so it must not be used after this call.
        return logs::run_options_from(words, spelled, std::move(base));
    } catch (const logs::OptionError& error) {
        // Only OptionError is translated here; the type errors raised in the loop above have
        // already left the function.
        throw py::value_error(error.what());
    }
}

py::list option_table() {
    py::list rows;
    // The `logs::` qualifier matters: without it the name would find this very function.
    for (const logs::OptionRow& row : logs::option_table()) {
        py::list fronts;
        for (const auto& [bit, name] : kFrontNames)
            if ((row.fronts & bit) != 0) fronts.append(name);
        const char* kind = "";
        for (const auto& [value, name] : kKindNames)
            if (value == row.kind) kind = name;
        py::dict entry;
        entry["name"] = std::string(row.name);
        entry["short_name"] = std::string(row.short_name);
        entry["keyword"] = std::string(row.keyword);
        entry["value_name"] = std::string(row.value_name);
        entry["help"] = std::string(row.help);
        entry["group"] = std::string(row.group);
        entry["kind"] = kind;
        entry["repeatable"] = row.repeatable;
        entry["fronts"] = fronts;
        // False for a row that run_options_of() refuses on every front because it has no `apply`.
        // Python code can use it to tell which options may be passed on.
        entry["run"] = row.apply != nullptr;
        rows.append(entry);
    }
    return rows;
}

using AliasPairs = std::vector<std::pair<std::string, std::string>>;

// Plain pairs cross to Python as a list of tuples through pybind11's STL conversions. Both the
// `aliases` property and the pickled state use this form, and unpickling reads it back in the same
// order.
AliasPairs alias_pairs(const logs::RunOptions& run) {
    AliasPairs pairs;
    for (const logs::Alias& alias : run.aliases) pairs.emplace_back(alias.source, alias.family);
    return pairs;
}

}  // namespace

// Returns a copy, so the caller can release the GIL and work on the options without touching the
// Python object again. Python objects other than a bound RunOptions fail in the cast, which needs
// the GIL.
logs::RunOptions run_options(const py::object& options) {
    return options.cast<logs::RunOptions>();
}

// The class has no constructor for Python and its properties are read-only, so an instance comes
// from run_options() or from a pickle and keeps its values.
void bind_options(py::module_& module) {
    py::class_<logs::RunOptions>(module, "RunOptions",
                                 "A run's options, checked: made by run_options().")
        .def_readonly("all", &logs::RunOptions::all)
        .def_property_readonly("aliases", &alias_pairs)
        .def_property_readonly("since",
                               [](const logs::RunOptions& run) { return run.filters.since; })
        .def_property_readonly("until",
                               [](const logs::RunOptions& run) { return run.filters.until; })
        .def_property_readonly("adapter",
                               [](const logs::RunOptions& run) { return run.filters.adapter; })
        .def_property_readonly("computer",
                               [](const logs::RunOptions& run) { return run.filters.computer; })
        .def_property_readonly("family",
                               [](const logs::RunOptions& run) { return run.filters.family; })
        .def_property_readonly("filters",
                               [](const logs::RunOptions& run) { return run.filters.any(); })
        .def_readonly("keep_duplicates", &logs::RunOptions::keep_duplicates)
        .def_readonly("jobs", &logs::RunOptions::jobs)
        .def_readonly("after_record", &logs::RunOptions::after_record)
        .def_property_readonly(
            "duplicates",
            [](const logs::RunOptions& run) { return static_cast<int>(run.duplicates); })
        // To a cluster's workers as the values checked here.
        .def(py::pickle(
            [](const logs::RunOptions& run) {
                // The position in this tuple is the format: the reader below indexes it by number.
                // A new field must be added here and there, and the expected size changed with it.
                // `summary`, `adapters` and `undecoded_details` travel too, although they have no
                // property.
                return py::make_tuple(run.all, alias_pairs(run), run.filters.since,
                                      run.filters.until, run.filters.adapter, run.filters.computer,
                                      run.filters.family, run.summary, run.adapters,
                                      run.keep_duplicates, run.undecoded_details, run.jobs,
                                      static_cast<int>(run.duplicates), run.after_record);
            },
            [](const py::tuple& state) {
                // Checked before any element is read, so a state with another number of fields is
                // refused as a whole.
                if (state.size() != 14) throw py::value_error("not pickled zivirozo RunOptions");
                logs::RunOptions run;
                run.all = state[0].cast<bool>();
                for (const auto& [source, family] : state[1].cast<AliasPairs>())
                    run.aliases.push_back({source, family});
                // None stands for a limit that was not given and comes back as an empty optional,
                // distinct from a time of 0.
                run.filters.since = state[2].cast<std::optional<std::int64_t>>();
                run.filters.until = state[3].cast<std::optional<std::int64_t>>();
                run.filters.adapter = state[4].cast<std::string>();
                run.filters.computer = state[5].cast<std::string>();
                run.filters.family = state[6].cast<std::string>();
                run.summary = state[7].cast<bool>();
                run.adapters = state[8].cast<bool>();
                run.keep_duplicates = state[9].cast<bool>();
                run.undecoded_details = state[10].cast<bool>();
                run.jobs = state[11].cast<unsigned>();
                // The policy travels as its number, so renumbering DuplicatesPolicy would change
                // the meaning of a pickle between processes running different builds.
                run.duplicates = static_cast<logs::DuplicatesPolicy>(state[12].cast<int>());
                run.after_record = state[13].cast<std::uint64_t>();
                return run;
            }));
    module.def("run_options", &run_options_of, py::arg("given"), py::arg("spelling") = "keywords",
               "The run's options from {keyword or option name: value}, checked by the log "
               "library's option table; ValueError in its words for a value it refuses.");
    module.def("option_table", &option_table,
               "The log library's option table: each option's names, help, group, kind, fronts.");
}

}  // namespace zivirozo::python
