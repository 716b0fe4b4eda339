/*
 * Gathers events into one growing set of buffers per field and hands them to Python as the parts
 * of a DataFrame. Rows come in by two ways, a run's records through add() or the JSON renderer's
 * lines through add_json(); both end in the same helpers and append to every column, so that a
 * row's place is the same in all of them. No Python value is made for a row until take(), which
 * turns the buffers into numpy arrays and lists and empties them. read_columns() drives the first
 * way: it opens the inputs with the GIL held, reads them without it, and raises what went wrong
 * only once it holds the GIL again.
 */
#include "columns.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <nlohmann/json.hpp>
#include <numeric>
#include <utility>

#include "zivirozo/logs/session.h"

namespace zivirozo::python {
namespace {

using logs::EventField;
using logs::EventFieldRow;
using logs::FieldType;
using logs::kEventFields;

// numpy's and pandas' NaT.
constexpr std::int64_t kNotATime = std::numeric_limits<std::int64_t>::min();
// The seconds whose nanoseconds an int64 holds: pandas' years, 1677 to 2262.
constexpr std::int64_t kLastSecond = std::numeric_limits<std::int64_t>::max() / 1000000000;

// A frame's dtype of each field: the package's documented column types.
std::string_view dtype_of(const EventFieldRow& row) {
    switch (row.type) {
        case FieldType::kText:
            return row.few_values ? "category" : "object";
        case FieldType::kInteger:
            // The choice here must match the parts take() gives: an integer field that is null at
            // times goes out with a second array, the mask, and its dtype is pandas' nullable one;
            // the plain dtype has no room for a missing value.
            return row.nulls == logs::FieldNulls::kSometimes ? "Int64" : "int64";
        case FieldType::kBoolean:
            return "bool";
        case FieldType::kTime:
            return "datetime64[ns, UTC]";
        case FieldType::kTextList:
        case FieldType::kBytes:
            return "object";
    }
    return "object";
}

// The vector's values as a numpy array that owns them: no copy is made.
template <typename T, typename As = T>
py::array_t<As> numpy_array(std::vector<T>&& values) {
    // The buffer is read as `As` without conversion, so the elements must have the same size.
    // Where std::uint8_t is handed on as bool, the values must also be 0 or 1, which is what the
    // columns' flags hold.
    static_assert(sizeof(T) == sizeof(As));
    // The vector moves to the heap so that its buffer outlives this call. The capsule is the
    // array's base object: numpy keeps a reference to it, and the vector is deleted when the last
    // array or view on it is gone.
    auto* owned = new std::vector<T>(std::move(values));
    const py::capsule owner(owned, [](void* held) { delete static_cast<std::vector<T>*>(held); });
    return py::array_t<As>(static_cast<py::ssize_t>(owned->size()),
                           reinterpret_cast<const As*>(owned->data()), owner);
}

// Two lower-case (or upper-case) hex digits a byte; false for anything else.
bool unhex(std::string_view hex, std::string& out) {
    // The bytes are appended to `out`, and those before a bad digit stay there when the result is
    // false, so the caller must clear `out` before and not use it after a failure. Example: "4f"
    // gives 4 << 4 | 15, the one byte 0x4F; "4" and "4g" are refused.
    if (hex.size() % 2 != 0) return false;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t at = 0; at < hex.size(); at += 2) {
        const int high = digit(hex[at]), low = digit(hex[at + 1]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high << 4 | low);
    }
    return true;
}

}  // namespace

// One column per field. add_field() picks a column by the field's place in the table, add_json()
// and take() by the row's `field` value, so the table must stay in the order of that enumeration.
EventColumns::EventColumns(bool drop_duplicates)
    : drop_duplicates_(drop_duplicates), columns_(logs::kEventFieldCount) {}

// Each call adds exactly one row, in one of two layouts: a code alone for a field of few values,
// or else a flag and an end. An absent value adds its entry too, or the later rows would slip up
// by one.
void EventColumns::text(Column& column, const EventFieldRow& row, bool present,
                        std::string_view value) {
    if (row.few_values) {
        // pandas reads the code -1 as missing. `last` stays as it was, so a value that comes back
        // after a gap is still found without a lookup.
        if (!present) {
            column.codes_of_rows.push_back(-1);
            return;
        }
        // A log's records mostly share their file, computer and source with
        // the record before.
        if (column.last == nullptr || *column.last != value) {
            // A new value's code is the number of values known before it, so codes run from 0
            // without gaps; take() relies on this when it uses them as indexes. Example: rows "b",
            // "a", none, "b" are stored as 0, 1, -1, 0.
            auto entry = column.codes.find(value);
            if (entry == column.codes.end())
                entry =
                    column.codes
                        .emplace(std::string(value), static_cast<std::int32_t>(column.codes.size()))
                        .first;
            // A pointer to a key in an unordered_map stays valid when the map grows and rehashes,
            // so it can be kept from row to row; an iterator could not.
            column.last = &entry->first;
            column.last_code = entry->second;
        }
        column.codes_of_rows.push_back(column.last_code);
        return;
    }
    // The flag is what tells an absent text from an empty one: both add nothing to `bytes` and
    // repeat the previous end.
    column.flags.push_back(present ? 0 : 1);
    if (present) column.bytes += value;
    column.ends.push_back(column.bytes.size());
}

void EventColumns::integer(Column& column, bool present, std::uint64_t value) {
    column.numbers.push_back(present ? static_cast<std::int64_t>(value) : 0);
    column.flags.push_back(present ? 0 : 1);
}

void EventColumns::time(Column& column, bool present, std::int64_t seconds) {
    // The bound is 9223372036 seconds, whose product with 1000000000 still fits in 64 bits, so the
    // multiplication cannot overflow or produce NaT's value by chance. A time outside it becomes
    // NaT and is no error: 1601-01-01, at -11644473600, is one such.
    const bool held = present && seconds >= -kLastSecond && seconds <= kLastSecond;
    column.numbers.push_back(held ? seconds * 1000000000 : kNotATime);
}

void EventColumns::add(const logs::RecordView& record, bool decoded, std::string_view text) {
    // Only decoded events are put to the index of those seen; one that was not decoded is kept
    // however often it comes. A dropped event returns before any column is touched, so the row
    // count and the columns stay in step.
    if (drop_duplicates_ && decoded && seen_.seen_before(record.event)) return;
    row_of(reader_.read(record, decoded, text, false));
}

// One row: each field's value, as the JSON renderer takes it (fields.h),
// the fields walked at compile time as the renderer walks them.
void EventColumns::row_of(const logs::EventValues& values) {
    // Expands to add_field<0>, add_field<1> and so on in the table's order, one call per field.
    // The row is counted only after every column has its value.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (add_field<I>(values), ...);
    }
    (std::make_index_sequence<logs::kEventFieldCount>{});
    ++rows_;
}

template <std::size_t I>
void EventColumns::add_field(const logs::EventValues& values) {
    // The row is a compile-time constant, so each instance of this template keeps just the branch
    // of its own field's type.
    constexpr EventFieldRow row = kEventFields[I];
    Column& column = columns_[I];
    // The field's value is fetched only when the event has it. Otherwise a default FieldValue goes
    // through the same branch, so that the column still gets its entry for the row.
    const bool present = values.has(row) && !values.is_null(row);
    const logs::FieldValue value =
        present ? logs::kEventFieldValues[I](values) : logs::FieldValue{};
    if constexpr (row.type == FieldType::kText) {
        text(column, row, present, value.text);
    } else if constexpr (row.type == FieldType::kInteger) {
        integer(column, present, value.number);
    } else if constexpr (row.type == FieldType::kBoolean) {
        column.flags.push_back(value.flag);
    } else if constexpr (row.type == FieldType::kTime) {
        time(column, present, value.seconds);
    } else if constexpr (row.type == FieldType::kTextList) {
        // Each item adds an end and the row adds its count of items. Example: the rows ("ab", "c")
        // and () leave "abc" in `bytes`, 2 and 3 in `ends`, 2 and 0 in `items`.
        for (const std::string& item : value.texts) {
            column.bytes += item;
            column.ends.push_back(column.bytes.size());
        }
        column.items.push_back(static_cast<std::uint32_t>(value.texts.size()));
    } else {
        // No flag is kept for byte strings: absent data and empty data both come out of take() as
        // an empty bytes object.
        column.bytes.append(reinterpret_cast<const char*>(value.bytes.data()), value.bytes.size());
        column.ends.push_back(column.bytes.size());
    }
}

// A line of the JSON renderer's, its members read by their rows' types: what
// a partial summary keeps of each event is that line.
void EventColumns::add_json(std::string_view line) {
    // A line that is not JSON throws nlohmann's exception here, before any column is touched; the
    // add_lines binding turns it into a ValueError. Lines are not checked for duplicates, whatever
    // drop_duplicates says.
    const nlohmann::json object = nlohmann::json::parse(line);
    std::string bytes;
    for (const EventFieldRow& row : kEventFields) {
        Column& column = columns_[static_cast<std::size_t>(row.field)];
        const auto found = object.find(std::string(row.name));
        // A member left out and a member that is null count alike as absent. Members the table
        // does not name are never looked at.
        const bool present = found != object.end() && !found->is_null();
        auto wrong = [&row] {
            return py::value_error("an event line's " + std::string(row.name) +
                                   " is not of its type");
        };
        switch (row.type) {
            case FieldType::kText:
                if (present && !found->is_string()) throw wrong();
                // The view points into the parsed object, which lives until this call ends; text()
                // copies what it keeps.
                text(column, row, present,
                     present ? found->get_ref<const std::string&>() : std::string_view());
                break;
            case FieldType::kInteger:
                // The parser gives the unsigned type to whole numbers without a sign alone: 7 is
                // taken, -7 and 7.0 are refused.
                if (present && !found->is_number_unsigned()) throw wrong();
                integer(column, present, present ? found->get<std::uint64_t>() : 0);
                break;
            case FieldType::kBoolean:
                if (present && !found->is_boolean()) throw wrong();
                column.flags.push_back(present && found->get<bool>());
                break;
            case FieldType::kTime: {
                const std::optional<std::int64_t> seconds =
                    present && found->is_string()
                        ? logs::parse_iso_time(found->get_ref<const std::string&>())
                        : std::nullopt;
                // A member that is no string and a string that is no time are refused alike. A
                // time that parses but lies outside the nanosecond range passes here and becomes
                // NaT in time(). The 0 below stands in only for an absent time, which time()
                // ignores.
                if (present && !seconds) throw wrong();
                time(column, present, seconds.value_or(0));
                break;
            }
            case FieldType::kTextList: {
                std::uint32_t items = 0;
                if (present) {
                    if (!found->is_array()) throw wrong();
                    for (const auto& item : *found) {
                        if (!item.is_string()) throw wrong();
                        column.bytes += item.get_ref<const std::string&>();
                        column.ends.push_back(column.bytes.size());
                        ++items;
                    }
                }
                column.items.push_back(items);
                break;
            }
            case FieldType::kBytes:
                // unhex() appends, so what the buffer holds must go first.
                bytes.clear();
                if (present &&
                    (!found->is_string() || !unhex(found->get_ref<const std::string&>(), bytes)))
                    throw wrong();
                column.bytes += bytes;
                column.ends.push_back(column.bytes.size());
                break;
        }
    }
    ++rows_;
}

// Each column is turned into its parts and then reset, so the object can be filled again. The
// index of events seen is not reset: with drop_duplicates, an event taken out earlier still counts
// as read before.
py::dict EventColumns::take() {
    py::dict out;
    for (const EventFieldRow& row : kEventFields) {
        Column& column = columns_[static_cast<std::size_t>(row.field)];
        const std::string_view dtype = dtype_of(row);
        py::object parts;
        switch (row.type) {
            case FieldType::kText:
                if (row.few_values) {
                    // The categories in the order of their text (a str's order
                    // is its UTF-8 bytes'), as pandas would sort them.
                    std::vector<const std::string*> names(column.codes.size());
                    for (const auto& [name, code] : column.codes)
                        names[static_cast<std::size_t>(code)] = &name;
                    std::vector<std::size_t> order(names.size());
                    std::iota(order.begin(), order.end(), std::size_t{0});
                    std::sort(order.begin(), order.end(),
                              [&](std::size_t a, std::size_t b) { return *names[a] < *names[b]; });
                    // Maps each code given in order of arrival to its place in the sorted
                    // categories. Example: "b" came first (0) and "a" second (1), so `order` is 1,
                    // 0, `recode` is 1, 0, and the rows 0, 1, 0 become 1, 0, 1 over the categories
                    // "a", "b".
                    std::vector<std::int32_t> recode(names.size());
                    py::list categories;
                    for (std::size_t i = 0; i < order.size(); ++i) {
                        recode[order[i]] = static_cast<std::int32_t>(i);
                        categories.append(utf8_str(*names[order[i]]));
                    }
                    for (std::int32_t& code : column.codes_of_rows)
                        if (code >= 0) code = recode[static_cast<std::size_t>(code)];
                    parts = py::make_tuple(dtype, numpy_array(std::move(column.codes_of_rows)),
                                           categories);
                } else {
                    py::list texts(column.ends.size());
                    std::uint64_t start = 0;
                    for (std::size_t i = 0; i < column.ends.size(); ++i) {
                        const std::uint64_t end = column.ends[i];
                        texts[i] =
                            column.flags[i]
                                ? py::object(py::none())
                                : py::object(utf8_str(
                                      std::string_view(column.bytes).substr(start, end - start)));
                        start = end;
                    }
                    parts = py::make_tuple(dtype, texts);
                }
                break;
            case FieldType::kInteger:
                // For a nullable integer the flags go out as the mask, True where the value is
                // missing and its number a mere 0. For the boolean fields below the same buffer
                // holds the values themselves.
                parts =
                    row.nulls == logs::FieldNulls::kSometimes
                        ? py::make_tuple(dtype, numpy_array(std::move(column.numbers)),
                                         numpy_array<std::uint8_t, bool>(std::move(column.flags)))
                        : py::make_tuple(dtype, numpy_array(std::move(column.numbers)));
                break;
            case FieldType::kBoolean:
                parts =
                    py::make_tuple(dtype, numpy_array<std::uint8_t, bool>(std::move(column.flags)));
                break;
            case FieldType::kTime:
                parts = py::make_tuple(dtype, numpy_array(std::move(column.numbers)));
                break;
            case FieldType::kBytes: {
                py::list values(column.ends.size());
                std::uint64_t start = 0;
                for (std::size_t i = 0; i < column.ends.size(); ++i) {
                    values[i] = py::bytes(column.bytes.data() + start, column.ends[i] - start);
                    start = column.ends[i];
                }
                parts = py::make_tuple(dtype, values);
                break;
            }
            case FieldType::kTextList: {
                // A log repeats its insertion strings (adapter and device
                // names) and their lists: each is made once, and shared.
                std::unordered_map<std::string_view, py::object> texts;
                // Both maps end with this case, before the column is reset. They must: the keys of
                // `texts` are views into its `bytes`.
                std::unordered_map<std::string, py::object> lists;
                py::list values(column.items.size());
                std::size_t item = 0;
                std::uint64_t start = 0;
                std::string key;
                for (std::size_t i = 0; i < column.items.size(); ++i) {
                    key.clear();
                    const std::uint64_t first = start;
                    // The key is the items' ends, counted from the row's start, followed by their
                    // joined text, so lists that join to the same text stay apart: ("ab", "c")
                    // gives "2,3,abc" and ("a", "bc") gives "1,3,abc".
                    for (std::uint32_t j = 0; j < column.items[i]; ++j)
                        key += std::to_string(column.ends[item + j] - first) + ',';
                    // A row without items has no last end to look up; it ends where it starts, and
                    // its key is empty.
                    const std::uint64_t last =
                        column.items[i] ? column.ends[item + column.items[i] - 1] : start;
                    key += std::string_view(column.bytes).substr(first, last - first);
                    auto [list, added] = lists.try_emplace(key);
                    if (added) {
                        // Rows with equal lists get this very object; a tuple cannot be changed,
                        // so none of them can alter another's value.
                        py::tuple strings(column.items[i]);
                        for (std::uint32_t j = 0; j < column.items[i]; ++j) {
                            const std::uint64_t end = column.ends[item + j];
                            const std::string_view text =
                                std::string_view(column.bytes).substr(start, end - start);
                            auto [made, new_text] = texts.try_emplace(text);
                            if (new_text) made->second = utf8_str(text);
                            strings[j] = made->second;
                            start = end;
                        }
                        list->second = strings;
                    }
                    item += column.items[i];
                    // Set for a list met before as well, whose items the loop above did not walk;
                    // without it the next row would be cut from the wrong place.
                    start = last;
                    values[i] = list->second;
                }
                parts = py::make_tuple(dtype, values);
                break;
            }
        }
        out[py::str(std::string(row.name))] = parts;
        // Resets the whole column at once: some of its buffers have been moved from, and `last`
        // points into `codes`, so the two must go together.
        column = Column();
    }
    rows_ = 0;
    return out;
}

namespace {

// The run's events go straight into the columns, and its problems to the
// package's Problem, told as they are met.
class ColumnObserver final : public logs::RunObserver {
  public:
    // Keeps references only: the columns, the callback and the list must outlive the run, as they
    // do in read_columns().
    ColumnObserver(EventColumns& columns, const py::object& on_problem, py::list& problems)
        : columns_(columns), on_problem_(on_problem), problems_(problems) {}

    // Called while the GIL is released, which is allowed because add() works on the C++ buffers
    // alone.
    void event(const logs::RunEvent& event) override {
        columns_.add(event.record, event.decoded, event.text);
    }
    void problem(const logs::Problem& problem) override {
        // Once a report has failed, later problems are dropped, so the first exception is the one
        // kept.
        if (failure_) return;
        // read_columns() let the GIL go for the whole run, and both the callback and the list need
        // it.
        const py::gil_scoped_acquire held;
        try {
            problems_.append(report_problem(problem, on_problem_));
        } catch (...) {
            // Raised to the caller once the run is back; the reading stops.
            failure_ = std::current_exception();
        }
    }
    void progress(std::uint64_t, std::uint64_t) override {}
    bool stopped() const override { return failure_ != nullptr; }

    const std::exception_ptr& failure() const { return failure_; }

  private:
    EventColumns& columns_;
    const py::object& on_problem_;
    py::list& problems_;
    std::exception_ptr failure_;
};

// Reads the inputs ((file object, path, name) each) with one run, as the
// tool reads them, into `columns`: (the problems, the outcome). An event read
// before in an earlier input is left out unless the options keep it; an input
// that cannot be read is a problem of its own.
py::tuple read_columns(const std::vector<py::tuple>& inputs, const py::object& options,
                       const py::object& on_problem, EventColumns& columns) {
    // All that needs Python is done before the GIL is released: the options are converted and
    // every input is opened, before the first is read.
    const logs::RunOptions run_with = run_options(options);
    std::vector<OpenedInput> opened;
    for (const py::tuple& input : inputs)
        opened.push_back(open_for_run(input[0], input[1].cast<std::optional<std::string>>(),
                                      input[2].cast<std::string>()));
    py::list problems;
    ColumnObserver observer(columns, on_problem, problems);
    logs::Run run(run_with, observer);
    {
        // The GIL is taken back at the end of this block, before an exception is rethrown or a
        // Python object looked at. A file object's reads take it for themselves meanwhile.
        const py::gil_scoped_release released;
        for (OpenedInput& input : opened) {
            if (observer.stopped()) break;
            logs::read_input_or_bundle(run, input.name, *input.source);
        }
    }
    // A failure in reporting a problem comes before a failed file object, and among the file
    // objects the first input in order is the one raised. The rows added until then stay in the
    // columns.
    if (observer.failure()) std::rethrow_exception(observer.failure());
    for (OpenedInput& input : opened)
        if (input.file && !input.file->exception().is_none())
            raise_error("ReadError", input.name + ": reading the file object failed",
                        input.file->exception());
    return py::make_tuple(problems, std::string(logs::outcome_name(run.total_counts().outcome())));
}

}  // namespace

void bind_columns(py::module_& module) {
    module.def("read_columns", &read_columns, py::arg("inputs"), py::arg("options"),
               py::arg("on_problem"), py::arg("columns"),
               "Reads the inputs with one run into EventColumns: (the problems, the outcome).");
    py::class_<EventColumns>(module, "EventColumns",
                             "The columns of a DataFrame of events, made from the field table.")
        .def(py::init<bool>(), py::arg("drop_duplicates") = false)
        .def("__len__", &EventColumns::size)
        .def(
            "add_lines",
            [](EventColumns& columns, const py::iterable& lines) {
                // The lines are taken one at a time, so a generator works without its whole output
                // in memory. The lines before a bad one have been added when the error is raised.
                for (const py::handle line : lines) {
                    const std::string text = line.cast<std::string>();
                    try {
                        columns.add_json(text);
                    } catch (const nlohmann::json::exception& error) {
                        // pybind11 would raise a plain RuntimeError for the parser's exception.
                        // The ValueError that add_json() throws for a member of the wrong type is
                        // not caught here and passes as it is.
                        throw py::value_error(std::string("not an event line: ") + error.what());
                    }
                }
            },
            py::arg("lines"), "Adds the events of JSON lines as the tool writes them.")
        .def("take", &EventColumns::take,
             "{name: (dtype, parts...)} in the table's order; the columns are empty after.");
    // Gives the names and dtypes that take() uses, from the same table and dtype_of(), without any
    // event having to be read.
    module.def(
        "event_fields",
        [] {
            py::list fields;
            for (const EventFieldRow& row : kEventFields)
                fields.append(py::make_tuple(std::string(row.name), dtype_of(row)));
            return fields;
        },
        "(name, dtype) of every field of an event, in the order of the tool's JSON members.");
    module.def(
        "summary_fields",
        [] {
            py::list fields;
            for (const logs::SummaryFieldRow& row : logs::kSummaryFields)
                fields.append(std::string(row.name));
            return fields;
        },
        "The names of a summary row's fields, in the order of the tool's JSON members.");
}

}  // namespace zivirozo::python
