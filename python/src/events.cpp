// zivirozo.Event and zivirozo.Reader: the events of one log, pulled from an
// EventStream whose thread reads and decodes without the GIL.
#include <pybind11/stl.h>

#include <chrono>
#include <thread>
#include <utility>
#include <variant>

#include "binding.h"
#include "columns.h"
#include "zivirozo/logs/session.h"

namespace zivirozo::python {
namespace {

// Seconds since 1970 as an aware datetime in UTC; None outside the years
// datetime holds (1 to 9999).
py::object utc_datetime(std::int64_t seconds) {
    constexpr std::int64_t kFirst = -62135596800;  // 0001-01-01T00:00:00Z
    constexpr std::int64_t kLast = 253402300799;   // 9999-12-31T23:59:59Z
    if (seconds < kFirst || seconds > kLast) return py::none();
    // Kept for the life of the process: the interpreter may be gone before
    // static destructors run.
    static const py::object* const epoch = [] {
        const py::module_ datetime = py::module_::import("datetime");
        return new py::object(datetime.attr("datetime")(1970, 1, 1, 0, 0, 0, 0,
                                                        datetime.attr("timezone").attr("utc")));
    }();
    static const py::object* const timedelta =
        new py::object(py::module_::import("datetime").attr("timedelta"));
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    return *epoch + (*timedelta)(days, rest);
}

py::object optional_str(std::string_view text) {
    return text.empty() ? py::object(py::none()) : py::object(utf8_str(text));
}

// One event of a log, holding the stream's copy of it; every attribute is
// made when it is read.
class Event {
  public:
    explicit Event(logs::StreamEvent event) : event_(std::move(event)) {}

    const logs::StreamEvent& stream_event() const { return event_; }
    const logs::LogEvent& log_event() const { return event_.event; }

    // The library took the record: decoded it, or an alias made it one of its sources.
    bool taken() const { return event_.decoded || !event_.decoded_as.empty(); }

    py::object event_word_half(bool high) const {
        if (!taken()) return py::none();
        const auto word = logs::event_word(event_.event);
        if (!word) return py::none();
        return py::int_(high ? *word >> 16 : *word & 0xFFFF);
    }

    py::object text(bool crlf) const {
        if (!event_.decoded) return py::none();
        return library_text(event_.text, crlf);
    }

    py::object kind() const {
        if (!event_.decoded) return py::none();
        return utf8_str(
            logs::cp1252_to_utf8(logs::event_kind(event_.text, logs::event_word(event_.event))));
    }

    std::string repr() const {
        const logs::LogEvent& event = event_.event;
        std::string text = "<zivirozo.Event record " + std::to_string(event.record_number) + ", " +
                           logs::format_time(event.time_generated, true) + ", " + event.source +
                           ", event ID 0x";
        char id[9];
        std::snprintf(id, sizeof id, "%08X", event.event_id);
        text += id;
        if (event_.decoded) {
            text += ", " + event_.family;
            if (event_.adapter) text += " " + *event_.adapter;
            text += ": " + logs::cp1252_to_utf8(
                               logs::event_kind(event_.text, logs::event_word(event_.event)));
        } else {
            text += ", not decoded";
        }
        return text + ">";
    }

  private:
    logs::StreamEvent event_;
};

// What an Event pickles to: every field of the stream's event, text as the
// bytes the library holds, so that the copy a process pool or a file gets back
// is the same event. The first item is the layout's version.
constexpr int kPickledEvent = 1;

py::bytes raw(std::string_view text) {
    return {text.data(), text.size()};
}

py::tuple pickled_event(const Event& e) {
    const logs::StreamEvent& stream = e.stream_event();
    const logs::LogEvent& event = stream.event;
    py::list strings;
    for (const std::string& text : event.strings) strings.append(raw(text));
    return py::make_tuple(
        kPickledEvent, raw(stream.file), event.record_number, event.time_generated,
        event.time_written, event.event_id, event.event_type, event.event_category,
        raw(event.source), raw(event.computer), raw(event.user_sid), strings,
        raw(std::string_view(reinterpret_cast<const char*>(event.data.data()), event.data.size())),
        stream.recovered, raw(stream.decoded_as), stream.decoded, raw(stream.text),
        raw(stream.family),
        stream.adapter ? py::object(raw(*stream.adapter)) : py::object(py::none()));
}

Event unpickled_event(const py::tuple& state) {
    if (state.size() != 19 || state[0].cast<int>() != kPickledEvent)
        throw py::value_error("not a pickled zivirozo.Event of this version");
    logs::StreamEvent stream;
    logs::LogEvent& event = stream.event;
    stream.file = state[1].cast<std::string>();
    event.record_number = state[2].cast<std::uint64_t>();
    event.time_generated = state[3].cast<std::int64_t>();
    event.time_written = state[4].cast<std::int64_t>();
    event.event_id = state[5].cast<std::uint32_t>();
    event.event_type = state[6].cast<std::uint16_t>();
    event.event_category = state[7].cast<std::uint16_t>();
    event.source = state[8].cast<std::string>();
    event.computer = state[9].cast<std::string>();
    event.user_sid = state[10].cast<std::string>();
    event.strings = state[11].cast<std::vector<std::string>>();
    const auto data = state[12].cast<std::string>();
    event.data.assign(data.begin(), data.end());
    stream.recovered = state[13].cast<bool>();
    stream.decoded_as = state[14].cast<std::string>();
    stream.decoded = state[15].cast<bool>();
    stream.text = state[16].cast<std::string>();
    stream.family = state[17].cast<std::string>();
    stream.adapter = state[18].cast<std::optional<std::string>>();
    return Event(std::move(stream));
}

// Reader.format of a gzip, zip or tar file, beside the formats' own keys.
constexpr std::string_view kBundle = "bundle";

// The iterator zivirozo.read() returns.
class Reader {
    using Item = std::variant<logs::StreamEvent, logs::Problem>;

  public:
    // How long next() waits for the stream before it looks at the signals.
    static constexpr std::chrono::milliseconds kSignalsEvery{100};
    // How long next() lets the reading thread catch up when it finds nothing queued.
    static constexpr std::chrono::microseconds kCatchUp{200};
    // The most events next() takes from the stream at a time.
    static constexpr std::size_t kBatch = 256;

    Reader(const py::object& file, const std::optional<std::string>& path, const std::string& name,
           const py::object& options, py::object on_problem)
        : on_problem_(std::move(on_problem)) {
        logs::RunOptions run = run_options(options);
        filtered_ = run.filters.any();
        OpenedInput input = open_checked(file, path, name);
        name_ = input.name;
        format_ = input.format;
        bundle_ = input.bundle;
        file_ = std::move(input.file);
        // A bundle's members are read one after the other, each an input.
        stream_ = std::make_unique<logs::EventStream>(std::move(run), std::move(input.source),
                                                      input.name, 1024, logs::read_input_or_bundle);
    }

    ~Reader() { stop(); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    py::object next() {
        if (busy_) throw std::runtime_error("the reader is being read on another thread");
        for (;;) {
            if (taken_at_ < taken_.size()) {
                Item item = std::move(taken_[taken_at_++]);
                if (taken_at_ == taken_.size()) {
                    taken_.clear();
                    taken_at_ = 0;
                }
                if (auto* problem = std::get_if<logs::Problem>(&item)) {
                    problems_.append(report_problem(*problem, on_problem_));
                    continue;
                }
                return py::cast(Event(std::get<logs::StreamEvent>(std::move(item))));
            }
            if (!stream_) throw py::stop_iteration();
            bool ready = false;
            std::size_t taken = 0;
            busy_ = true;
            {
                const py::gil_scoped_release released;
                ready = stream_->wait_for(std::chrono::milliseconds(0));
                if (!ready) {
                    // The reading thread is behind: let it queue a run of
                    // events rather than be woken by each one.
                    std::this_thread::sleep_for(kCatchUp);
                    ready = stream_->wait_for(kSignalsEvery);
                }
                if (ready) taken = stream_->next_batch(taken_, kBatch);
            }
            busy_ = false;
            if (closed_) {
                stop();
                throw py::stop_iteration();
            }
            if (!ready) {
                // A wait for a slow stream: Ctrl+C and other signals are handled meanwhile.
                if (PyErr_CheckSignals() != 0) throw py::error_already_set();
                continue;
            }
            if (taken == 0) {
                finish();
                throw py::stop_iteration();
            }
        }
    }

    // Stops the reading; events not yet taken are dropped.
    void close() {
        closed_ = true;
        if (busy_) {
            // Another thread waits in next(): it ends the stream when it wakes.
            if (file_) file_->cancel();
            stream_->cancel();
            return;
        }
        stop();
    }

    const std::string& name() const { return name_; }
    std::string_view format() const { return bundle_ ? kBundle : logs::format_key(format_); }
    const py::list& problems() const { return problems_; }

    py::object counts() const {
        if (!counts_) return py::none();
        py::dict counts;
        counts["read"] = counts_->read;
        counts["recovered"] = counts_->recovered;
        counts["decoded"] = counts_->decoded;
        counts["skipped"] = counts_->skipped;
        counts["unreadable"] = counts_->unreadable;
        counts["filtered"] = counts_->filtered;
        counts["duplicates"] = counts_->duplicates;
        return counts;
    }

    py::object outcome() const {
        if (!counts_) return py::none();
        return py::str(std::string(logs::outcome_name(counts_->outcome())));
    }

  private:
    // The input was read to its end: its counts, then the stream's thread
    // ended; an exception the file object raised is raised now, after the
    // events read before it.
    void finish() {
        counts_ = stream_->counts();
        stop();
        // An empty answer must not pass for a log without adapter events.
        if (const auto left_out = logs::all_left_out_text(*counts_, filtered_))
            problems_.append(report_problem(logs::run_note(*left_out), on_problem_));
        if (file_ && !file_->exception().is_none()) {
            const py::object cause = file_->exception();
            file_.reset();
            raise_error("ReadError", name_ + ": reading the file object failed", cause);
        }
    }

    // Ends the stream's thread. The GIL is let go meanwhile: the thread may
    // be waiting for it to call the file object.
    void stop() {
        taken_.clear();
        taken_at_ = 0;
        if (!stream_) return;
        if (file_) file_->cancel();
        const py::gil_scoped_release released;
        stream_.reset();
    }

    std::string name_;
    bool filtered_ = false;  // filters were given
    logs::LogFormat format_ = logs::LogFormat::kUnknown;
    py::object on_problem_;
    std::unique_ptr<FileObject> file_;  // outlives the stream that reads it
    std::unique_ptr<logs::EventStream> stream_;
    py::list problems_;
    std::optional<logs::Counts> counts_;
    std::vector<Item> taken_;  // taken from the stream, not yet handed out
    std::size_t taken_at_ = 0;
    bool busy_ = false;
    bool closed_ = false;
    bool bundle_ = false;
};

}  // namespace

void bind_events(py::module_& module) {
    py::class_<Event>(module, "Event", R"(One event of a log, as zivirozo.read() yields it.

A record the library decoded, or with ``all=True`` one it did not take.
``as_json()`` is the object ``zivirozo --format json`` prints for it. An
event pickles (to a process pool, a file): the copy is the same in every
attribute.)")
        .def_property_readonly(
            "file", [](const Event& e) { return utf8_str(e.stream_event().file); },
            "The input's name: the path as given, or the file object's name.")
        .def_property_readonly(
            "record", [](const Event& e) { return e.log_event().record_number; },
            "The record number: an .evtx record's 64-bit identifier, an .evt record's 32-bit "
            "number.")
        .def_property_readonly(
            "recovered", [](const Event& e) { return e.stream_event().recovered; },
            "Whether the reader's recovery scan found it (in free space or after damage).")
        .def_property_readonly(
            "time", [](const Event& e) { return utc_datetime(e.log_event().time_generated); },
            "When the event was generated: an aware datetime in UTC, to the second "
            "(None past the year 9999).")
        .def_property_readonly(
            "time_written", [](const Event& e) { return utc_datetime(e.log_event().time_written); },
            "When the event was written: an aware datetime in UTC (None past the year 9999).")
        .def_property_readonly(
            "time_seconds", [](const Event& e) { return e.log_event().time_generated; },
            "The generated time in seconds since 1970-01-01 UTC; negative before "
            "(an .evtx time of zero is 1601-01-01).")
        .def_property_readonly(
            "time_written_seconds", [](const Event& e) { return e.log_event().time_written; },
            "The written time in seconds since 1970-01-01 UTC.")
        .def_property_readonly(
            "source", [](const Event& e) { return utf8_str(e.log_event().source); },
            "The event's source name, as the log holds it.")
        .def_property_readonly(
            "computer", [](const Event& e) { return utf8_str(e.log_event().computer); },
            "The computer name.")
        .def_property_readonly(
            "user_sid", [](const Event& e) { return optional_str(e.log_event().user_sid); },
            "The user's SID ('S-1-5-18'), or None when the event carries none.")
        .def_property_readonly(
            "event_id", [](const Event& e) { return e.log_event().event_id; },
            "The event ID with its qualifiers (severity, facility) in the high word.")
        .def_property_readonly(
            "event_type", [](const Event& e) { return e.log_event().event_type; },
            "The event type (1 error, 2 warning, 4 information, 8 audit success, "
            "16 audit failure).")
        .def_property_readonly(
            "event_category", [](const Event& e) { return e.log_event().event_category; },
            "The event category.")
        .def_property_readonly(
            "strings",
            [](const Event& e) {
                const auto& strings = e.log_event().strings;
                py::tuple out(strings.size());
                for (std::size_t i = 0; i < strings.size(); ++i) out[i] = utf8_str(strings[i]);
                return out;
            },
            "The insertion strings.")
        .def_property_readonly(
            "data",
            [](const Event& e) {
                const auto& data = e.log_event().data;
                return py::bytes(reinterpret_cast<const char*>(data.data()), data.size());
            },
            "The event's binary data (the data section).")
        .def_property_readonly(
            "decoded", [](const Event& e) { return e.stream_event().decoded; },
            "Whether the library decoded the record.")
        .def_property_readonly(
            "text", [](const Event& e) { return e.text(false); },
            "The library's text with '\\n' line ends, as the tool prints it; None unless decoded.")
        .def_property_readonly(
            "family", [](const Event& e) { return optional_str(e.stream_event().family); },
            "The adapter family that decoded it ('Halvoren' or 'Tessvik'); None unless decoded.")
        .def_property_readonly(
            "decoded_as", [](const Event& e) { return optional_str(e.stream_event().decoded_as); },
            "The family an alias decoded its source as; None without an alias.")
        .def_property_readonly(
            "adapter",
            [](const Event& e) -> py::object {
                const auto& adapter = e.stream_event().adapter;
                if (!e.stream_event().decoded || !adapter) return py::none();
                return utf8_str(*adapter);
            },
            "The adapter the event names (its one insertion string); None when it names none "
            "or was not decoded.")
        .def_property_readonly(
            "kind", &Event::kind,
            "The kind of event: the first line of the text after the adapter's name "
            "('Mailbox Cmd Err: 4005, Error occurred during cmd exec'); None unless decoded.")
        .def_property_readonly(
            "event_code", [](const Event& e) { return e.event_word_half(true); },
            "The high half of the event word at data bytes 52 to 55; None when the data is "
            "shorter or the library did not take the record.")
        .def_property_readonly(
            "event_parameter", [](const Event& e) { return e.event_word_half(false); },
            "The low half of the event word; None as for event_code.")
        .def(
            "text_crlf", [](const Event& e) { return e.text(true); },
            "The library's text with its own CRLF line ends; None unless decoded.")
        .def(
            "as_json",
            [](const Event& e) {
                const logs::StreamEvent& event = e.stream_event();
                return event_json(event.view(), event.decoded, event.text);
            },
            "The object `zivirozo --format json` prints for this event, as a dict.")
        .def("__repr__", [](const Event& e) { return utf8_str(e.repr()); })
        .def(py::pickle(&pickled_event, &unpickled_event));

    py::class_<Reader>(module, "Reader",
                       R"(The events of one log, read as a stream: see zivirozo.read().

Iterate it for the events. ``problems`` lists what could not be read, with
its place, as it was met; ``counts`` and ``format`` tell about the input once
the iteration has ended. ``close()`` (or leaving a ``with`` block) stops the
reading early.)")
        .def(py::init<const py::object&, const std::optional<std::string>&, const std::string&,
                      const py::object&, py::object>(),
             py::arg("file"), py::arg("path"), py::arg("name"), py::arg("options"),
             py::arg("on_problem"), "Use zivirozo.read().")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", &Reader::next)
        .def("close", &Reader::close, "Stops the reading; the events not yet taken are dropped.")
        .def("__enter__", [](py::object self) { return self; })
        .def(
            "__exit__", [](Reader& reader, const py::args&) { reader.close(); },
            "Closes the reader.")
        .def_property_readonly("name", &Reader::name, "The input's name, as events' file gives it.")
        .def_property_readonly(
            "format", &Reader::format,
            "The input's format: 'evtx', 'evt', 'records' or 'xml' (an XML event export); "
            "'bundle' for a gzip, zip or tar file, whose members are read as inputs of their "
            "own.")
        .def_property_readonly("problems", &Reader::problems,
                               "The problems met so far: a list of zivirozo.Problem.")
        .def_property_readonly(
            "counts", &Reader::counts,
            "Once the input has been read to its end: records read, recovered, decoded, "
            "skipped, unreadable, and decoded but left out by the filters (a dict); None before.")
        .def_property_readonly(
            "outcome", &Reader::outcome,
            "Once the input has been read to its end: 'complete' when nothing of it was lost "
            "(a log not closed cleanly, or recovered records, are that), 'damaged' when some "
            "records or chunks could not be read (see problems), 'not read' for a bundle that "
            "gave no member; None before. The one input of read() that cannot be read at all "
            "raises ReadError or "
            "FormatError instead.");
    module.def(
        "reader_formats",
        [] {
            std::vector<std::string_view> keys;
            for (const logs::LogFormat format : logs::kLogFormats)
                keys.push_back(logs::format_key(format));
            keys.push_back(kBundle);
            return keys;
        },
        "Every value Reader.format can have.");
}

}  // namespace zivirozo::python
