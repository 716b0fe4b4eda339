#include "columns.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <nlohmann/json.hpp>
#include <numeric>

#include "logs/bundle/bundle_reader.h"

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
    static_assert(sizeof(T) == sizeof(As));
    auto* owned = new std::vector<T>(std::move(values));
    const py::capsule owner(owned, [](void* held) { delete static_cast<std::vector<T>*>(held); });
    return py::array_t<As>(static_cast<py::ssize_t>(owned->size()),
                           reinterpret_cast<const As*>(owned->data()), owner);
}

// Two lower-case (or upper-case) hex digits a byte; false for anything else.
bool unhex(std::string_view hex, std::string& out) {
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

// ASCII text of `size` bytes as a str, written in place by `fill`.
template <typename Fill>
py::str ascii_str(std::size_t size, Fill&& fill) {
    PyObject* str = PyUnicode_New(static_cast<Py_ssize_t>(size), 127);
    if (str == nullptr) throw py::error_already_set();
    fill(static_cast<char*>(PyUnicode_DATA(str)));
    return py::reinterpret_steal<py::str>(str);
}

// "2024-03-01T08:09:13Z", as the JSON renderer writes it (format_time()).
py::str iso_time(std::int64_t seconds) {
    using namespace std::chrono;
    // Far past the years of four digits: the calendar below would overflow.
    constexpr std::int64_t kFar = std::int64_t{1} << 40;
    const std::int64_t day = seconds >= 0 ? seconds / 86400 : -((86399 - seconds) / 86400);
    const year_month_day date{sys_days{days{seconds < -kFar || seconds > kFar ? 0 : day}}};
    const int year_number = static_cast<int>(date.year());
    if (seconds < -kFar || seconds > kFar || year_number < 0 || year_number > 9999)
        return py::str(logs::format_time(seconds, true));
    const auto in_day = static_cast<unsigned>(seconds - day * 86400);
    struct {
        int year;
        unsigned month, day, hour, minute, second;
    } time{year_number,
           static_cast<unsigned>(date.month()),
           static_cast<unsigned>(date.day()),
           in_day / 3600,
           in_day / 60 % 60,
           in_day % 60};
    return ascii_str(20, [&](char* out) {
        const auto two = [](char* at, unsigned value) {
            at[0] = static_cast<char>('0' + value / 10);
            at[1] = static_cast<char>('0' + value % 10);
        };
        const auto year = static_cast<unsigned>(time.year);
        two(out, year / 100);
        two(out + 2, year % 100);
        out[4] = '-';
        two(out + 5, time.month);
        out[7] = '-';
        two(out + 8, time.day);
        out[10] = 'T';
        two(out + 11, time.hour);
        out[13] = ':';
        two(out + 14, time.minute);
        out[16] = ':';
        two(out + 17, time.second);
        out[19] = 'Z';
    });
}

}  // namespace

EventColumns::EventColumns(bool drop_duplicates)
    : drop_duplicates_(drop_duplicates), columns_(logs::kEventFieldCount) {}

void EventColumns::text(Column& column, const EventFieldRow& row, bool present,
                        std::string_view value) {
    if (row.few_values) {
        if (!present) {
            column.codes_of_rows.push_back(-1);
            return;
        }
        const auto [entry, added] = column.codes.try_emplace(
            std::string(value), static_cast<std::int32_t>(column.codes.size()));
        column.codes_of_rows.push_back(entry->second);
        return;
    }
    column.flags.push_back(present ? 0 : 1);
    if (present) column.bytes += value;
    column.ends.push_back(column.bytes.size());
}

void EventColumns::integer(Column& column, bool present, std::uint64_t value) {
    column.numbers.push_back(present ? static_cast<std::int64_t>(value) : 0);
    column.flags.push_back(present ? 0 : 1);
}

void EventColumns::time(Column& column, bool present, std::int64_t seconds) {
    const bool held = present && seconds >= -kLastSecond && seconds <= kLastSecond;
    column.numbers.push_back(held ? seconds * 1000000000 : kNotATime);
}

void EventColumns::add(const logs::RecordView& record, bool decoded, std::string_view text) {
    if (drop_duplicates_ && decoded && seen_.seen_before(record.event)) return;
    row_of(reader_.read(record, decoded, text, false));
}

// One row: each field's value, as the JSON renderer takes it (fields.h).
void EventColumns::row_of(const logs::EventValues& values) {
    const logs::LogEvent& event = values.record->event;
    for (const EventFieldRow& row : kEventFields) {
        Column& column = columns_[static_cast<std::size_t>(row.field)];
        const bool present = values.has(row) && !values.is_null(row);
        switch (row.field) {
            case EventField::kAdapter:
                text(column, row, present, values.adapter);
                break;
            case EventField::kComputer:
                text(column, row, present, event.computer);
                break;
            case EventField::kData:
                column.bytes.append(reinterpret_cast<const char*>(event.data.data()),
                                    event.data.size());
                column.ends.push_back(column.bytes.size());
                break;
            case EventField::kDecoded:
                column.flags.push_back(values.decoded);
                break;
            case EventField::kDecodedAs:
                text(column, row, present, values.record->decoded_as);
                break;
            case EventField::kEventCode:
                integer(column, present, values.word >> 16);
                break;
            case EventField::kEventCodeHex: {
                std::string hex;
                if (present) logs::append_event_code_hex(values.word, hex);
                text(column, row, present, hex);
                break;
            }
            case EventField::kEventId:
                integer(column, true, event.event_id);
                break;
            case EventField::kEventParameter:
                integer(column, present, values.word & 0xFFFF);
                break;
            case EventField::kFamily:
                text(column, row, present, values.family);
                break;
            case EventField::kFile:
                text(column, row, present, values.record->file);
                break;
            case EventField::kKind:
                text(column, row, present, values.kind);
                break;
            case EventField::kRecord:
                integer(column, present, event.record_number);
                break;
            case EventField::kRecovered:
                column.flags.push_back(values.record->recovered);
                break;
            case EventField::kSource:
                text(column, row, present, event.source);
                break;
            case EventField::kStrings:
                for (const std::string& item : event.strings) {
                    column.bytes += item;
                    column.ends.push_back(column.bytes.size());
                }
                column.items.push_back(static_cast<std::uint32_t>(event.strings.size()));
                break;
            case EventField::kText:
                text(column, row, present, values.text);
                break;
            case EventField::kTime:
                time(column, present, event.time_generated);
                break;
            case EventField::kTimeWritten:
                time(column, present, event.time_written);
                break;
        }
    }
    ++rows_;
}

// A line of the JSON renderer's back into the record's values: what a
// partial summary keeps of each event is that line.
void EventColumns::add_json(std::string_view line) {
    const nlohmann::json object = nlohmann::json::parse(line);
    logs::LogEvent event;
    logs::StreamEvent stream;
    auto text_of = [&](EventField field) -> std::string {
        const auto found = object.find(std::string(logs::field_row(field).name));
        return found != object.end() && found->is_string() ? found->get<std::string>()
                                                           : std::string();
    };
    auto number_of = [&](EventField field) -> std::optional<std::uint64_t> {
        const auto found = object.find(std::string(logs::field_row(field).name));
        if (found == object.end() || !found->is_number_unsigned()) return std::nullopt;
        return found->get<std::uint64_t>();
    };
    auto time_of = [&](EventField field) -> std::optional<std::int64_t> {
        return logs::parse_iso_time(text_of(field));
    };
    stream.file = text_of(EventField::kFile);
    stream.decoded = object.value(std::string(logs::field_row(EventField::kDecoded).name), false);
    stream.recovered =
        object.value(std::string(logs::field_row(EventField::kRecovered).name), false);
    stream.decoded_as = text_of(EventField::kDecodedAs);
    stream.family = text_of(EventField::kFamily);
    event.computer = text_of(EventField::kComputer);
    event.source = text_of(EventField::kSource);
    event.event_id = static_cast<std::uint32_t>(number_of(EventField::kEventId).value_or(0));
    event.record_number = number_of(EventField::kRecord).value_or(0);
    event.time_generated = time_of(EventField::kTime).value_or(0);
    event.time_written = time_of(EventField::kTimeWritten).value_or(0);
    std::string data;
    if (!unhex(text_of(EventField::kData), data))
        throw py::value_error("an event line's data is not hex");
    event.data.assign(data.begin(), data.end());
    const auto strings = object.find(std::string(logs::field_row(EventField::kStrings).name));
    if (strings != object.end() && strings->is_array())
        for (const auto& item : *strings)
            if (item.is_string()) event.strings.push_back(item.get<std::string>());
    stream.event = std::move(event);

    // The values the line holds as they are, not worked out again.
    const logs::RecordView view = stream.view();
    logs::EventValues values;
    values.record = &view;
    values.decoded = stream.decoded;
    values.taken = stream.decoded || !stream.decoded_as.empty();
    const std::optional<std::uint64_t> code = number_of(EventField::kEventCode);
    const std::optional<std::uint64_t> parameter = number_of(EventField::kEventParameter);
    values.has_word = code && parameter;
    values.word = static_cast<std::uint32_t>(code.value_or(0) << 16 | parameter.value_or(0));
    const auto adapter = object.find(std::string(logs::field_row(EventField::kAdapter).name));
    values.has_adapter = adapter != object.end() && adapter->is_string();
    const std::string adapter_text = text_of(EventField::kAdapter);
    const std::string kind = text_of(EventField::kKind);
    const std::string text = text_of(EventField::kText);
    values.adapter = adapter_text;
    values.family = stream.family;
    values.kind = kind;
    values.text = text;
    row_of(values);
}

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
                std::unordered_map<std::string, py::object> lists;
                py::list values(column.items.size());
                std::size_t item = 0;
                std::uint64_t start = 0;
                std::string key;
                for (std::size_t i = 0; i < column.items.size(); ++i) {
                    key.clear();
                    const std::uint64_t first = start;
                    for (std::uint32_t j = 0; j < column.items[i]; ++j)
                        key += std::to_string(column.ends[item + j] - first) + ',';
                    const std::uint64_t last =
                        column.items[i] ? column.ends[item + column.items[i] - 1] : start;
                    key += std::string_view(column.bytes).substr(first, last - first);
                    auto [list, added] = lists.try_emplace(key);
                    if (added) {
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
                    start = last;
                    values[i] = list->second;
                }
                parts = py::make_tuple(dtype, values);
                break;
            }
        }
        out[py::str(std::string(row.name))] = parts;
        column = Column();
    }
    rows_ = 0;
    return out;
}

py::dict event_json(const logs::RecordView& record, bool decoded, std::string_view text) {
    // Made once: the interpreter may be gone before static destructors run.
    static const std::vector<py::object>* const keys = [] {
        auto* made = new std::vector<py::object>;
        for (const EventFieldRow& row : kEventFields) {
            PyObject* key = PyUnicode_InternFromString(std::string(row.name).c_str());
            if (key == nullptr) throw py::error_already_set();
            made->push_back(py::reinterpret_steal<py::object>(key));
        }
        return made;
    }();
    thread_local logs::EventValueReader reader;
    const logs::EventValues& values = reader.read(record, decoded, text, false);
    const logs::LogEvent& log_event = record.event;
    py::dict out;
    for (const EventFieldRow& row : kEventFields) {
        if (!values.has(row)) continue;
        py::object value = py::none();
        if (!values.is_null(row)) {
            switch (row.field) {
                case EventField::kAdapter:
                    value = utf8_str(values.adapter);
                    break;
                case EventField::kComputer:
                    value = utf8_str(log_event.computer);
                    break;
                case EventField::kData:
                    value = ascii_str(2 * log_event.data.size(), [&](char* digit) {
                        constexpr char kDigits[] = "0123456789abcdef";
                        for (const std::uint8_t byte : log_event.data) {
                            *digit++ = kDigits[byte >> 4];
                            *digit++ = kDigits[byte & 0xF];
                        }
                    });
                    break;
                case EventField::kDecoded:
                    value = py::bool_(values.decoded);
                    break;
                case EventField::kDecodedAs:
                    value = utf8_str(record.decoded_as);
                    break;
                case EventField::kEventCode:
                    value = py::int_(values.word >> 16);
                    break;
                case EventField::kEventCodeHex: {
                    std::string hex;
                    logs::append_event_code_hex(values.word, hex);
                    value = py::str(hex);
                    break;
                }
                case EventField::kEventId:
                    value = py::int_(log_event.event_id);
                    break;
                case EventField::kEventParameter:
                    value = py::int_(values.word & 0xFFFF);
                    break;
                case EventField::kFamily:
                    value = utf8_str(values.family);
                    break;
                case EventField::kFile:
                    value = utf8_str(record.file);
                    break;
                case EventField::kKind:
                    value = utf8_str(values.kind);
                    break;
                case EventField::kRecord:
                    value = py::int_(log_event.record_number);
                    break;
                case EventField::kRecovered:
                    value = py::bool_(record.recovered);
                    break;
                case EventField::kSource:
                    value = utf8_str(log_event.source);
                    break;
                case EventField::kStrings: {
                    py::list strings(log_event.strings.size());
                    for (std::size_t i = 0; i < log_event.strings.size(); ++i)
                        strings[i] = utf8_str(log_event.strings[i]);
                    value = strings;
                    break;
                }
                case EventField::kText:
                    value = utf8_str(values.text);
                    break;
                case EventField::kTime:
                    value = iso_time(log_event.time_generated);
                    break;
                case EventField::kTimeWritten:
                    value = iso_time(log_event.time_written);
                    break;
            }
        }
        if (PyDict_SetItem(out.ptr(), (*keys)[static_cast<std::size_t>(row.field)].ptr(),
                           value.ptr()) != 0)
            throw py::error_already_set();
    }
    return out;
}

namespace {

// The run's events go straight into the columns, and its problems to the
// package's Problem, told as they are met.
class ColumnObserver final : public logs::RunObserver {
  public:
    ColumnObserver(EventColumns& columns, const py::object& on_problem, py::list& problems)
        : columns_(columns), on_problem_(on_problem), problems_(problems) {}

    void event(const logs::RunEvent& event) override {
        columns_.add(event.record, event.decoded, event.text);
    }
    void problem(const logs::Problem& problem) override {
        if (failure_) return;
        const logs::StreamProblem copy{problem.kind, std::string(problem.input),
                                       std::string(problem.where), std::string(problem.what)};
        const py::gil_scoped_acquire held;
        try {
            problems_.append(report_problem(copy, on_problem_));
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

// Reads one input, as zivirozo.read() would, into `columns`: (the problems,
// the outcome).
py::tuple read_columns(const py::object& file, const std::optional<std::string>& path,
                       const std::string& name, const py::dict& options,
                       const py::object& on_problem, EventColumns& columns) {
    const logs::RunOptions run_with = run_options(options);
    OpenedInput input = open_checked(file, path, name);
    py::list problems;
    ColumnObserver observer(columns, on_problem, problems);
    logs::Run run(run_with, observer);
    columns.begin_input(input.name);
    {
        const py::gil_scoped_release released;
        logs::read_input_or_bundle(run, input.name, *input.source);
    }
    if (observer.failure()) std::rethrow_exception(observer.failure());
    if (input.file && !input.file->exception().is_none())
        raise_error("ReadError", input.name + ": reading the file object failed",
                    input.file->exception());
    return py::make_tuple(problems, std::string(logs::outcome_name(run.total_counts().outcome())));
}

}  // namespace

void bind_columns(py::module_& module) {
    module.def("read_columns", &read_columns, py::arg("file"), py::arg("path"), py::arg("name"),
               py::arg("options"), py::arg("on_problem"), py::arg("columns"),
               "Reads one input into EventColumns: (its problems, its outcome).");
    py::class_<EventColumns>(module, "EventColumns",
                             "The columns of a DataFrame of events, made from the field table.")
        .def(py::init<bool>(), py::arg("drop_duplicates") = false)
        .def("__len__", &EventColumns::size)
        .def(
            "add_lines",
            [](EventColumns& columns, const py::iterable& lines) {
                for (const py::handle line : lines) {
                    const std::string text = line.cast<std::string>();
                    try {
                        columns.add_json(text);
                    } catch (const nlohmann::json::exception& error) {
                        throw py::value_error(std::string("not an event line: ") + error.what());
                    }
                }
            },
            py::arg("lines"), "Adds the events of JSON lines as the tool writes them.")
        .def("take", &EventColumns::take,
             "{name: (dtype, parts...)} in the table's order; the columns are empty after.");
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
