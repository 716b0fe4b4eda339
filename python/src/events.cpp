// zivirozo.Event and zivirozo.Reader: the events of one log, read a stretch
// at a time in the caller's thread without the GIL (SteppedInput); a bundle,
// a stream that cannot seek and an .evtx read by several jobs are read by an
// EventStream's thread.
#include <pybind11/stl.h>
// After Python's own header, which pybind11's brings in.
#include <datetime.h>

#include <array>
#include <chrono>
#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <variant>

#include "binding.h"
#include "columns.h"
#include "stepped_input.h"
#include "zivirozo/logs/session.h"

namespace zivirozo::python {
namespace {

// Seconds since 1970 as an aware datetime in UTC; None outside the years
// datetime holds (1 to 9999).
py::object utc_datetime(std::int64_t seconds) {
    constexpr std::int64_t kFirst = -62135596800;  // 0001-01-01T00:00:00Z
    constexpr std::int64_t kLast = 253402300799;   // 9999-12-31T23:59:59Z
    if (seconds < kFirst || seconds > kLast) return py::none();
    // Made by datetime's C interface, without a call into Python.
    static const PyDateTime_CAPI* const api = [] {
        PyDateTime_IMPORT;
        if (PyDateTimeAPI == nullptr) throw py::error_already_set();
        return PyDateTimeAPI;
    }();
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    const std::chrono::year_month_day date{std::chrono::sys_days{} +
                                           std::chrono::days{static_cast<int>(days)}};
    const auto second = static_cast<int>(rest);
    PyObject* made = api->DateTime_FromDateAndTime(
        static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
        static_cast<int>(static_cast<unsigned>(date.day())), second / 3600, second / 60 % 60,
        second % 60, 0, api->TimeZone_UTC, api->DateTimeType);
    if (made == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(made);
}

py::object optional_str(std::string_view text) {
    return text.empty() ? py::object(py::none()) : py::object(utf8_str(text));
}

// An event's time in nanoseconds since 1970 from its seconds and the
// 100-nanosecond ticks past them: a Python int, which holds every FILETIME.
py::int_ exact_time(std::int64_t seconds, std::uint32_t ticks) {
    constexpr std::int64_t kBillion = 1000000000;
    // Within about 292 years of 1970 the nanoseconds fit in 64 bits.
    constexpr std::int64_t kNear = std::numeric_limits<std::int64_t>::max() / kBillion - 1;
    const std::int64_t past_second = std::int64_t{ticks} * 100;
    if (seconds >= -kNear && seconds <= kNear) return py::int_(seconds * kBillion + past_second);
    const py::object far = py::int_(seconds) * py::int_(kBillion) + py::int_(past_second);
    return py::reinterpret_borrow<py::int_>(far);
}

// One event of a log, holding the reading's copy of it; every attribute is
// made when it is read.
class Event {
  public:
    Event(std::shared_ptr<const Stretch> stretch, std::size_t index)
        : stretch_(std::move(stretch)), index_(index) {}
    // An event of its own (an unpickled one).
    explicit Event(HeldEvent held) : stretch_(alone(std::move(held))) {}

    const HeldEvent& held() const { return stretch_->events[index_]; }
    const logs::StreamEvent& stream_event() const { return held().event; }
    const logs::LogEvent& log_event() const { return held().event.event; }

    // The library took the record: decoded it, or an alias made it one of its sources.
    bool taken() const { return held().event.decoded || !held().event.decoded_as.empty(); }

    py::object event_word_half(bool high) const {
        if (!taken()) return py::none();
        const auto word = logs::event_word(held().event.event);
        if (!word) return py::none();
        return py::int_(high ? *word >> 16 : *word & 0xFFFF);
    }

    py::object text(bool crlf) const {
        if (!held().event.decoded) return py::none();
        return library_text(held().event.text, crlf);
    }

    py::object kind() const {
        if (!held().event.decoded) return py::none();
        return utf8_str(logs::cp1252_to_utf8(
            logs::event_kind(held().event.text, logs::event_word(held().event.event))));
    }

    // The tool's JSON line of the event, by the tool's renderer, without its
    // line end.
    py::str json_line() const {
        struct Line {
            logs::StringSink sink;
            std::unique_ptr<logs::Renderer> renderer =
                logs::make_renderer(logs::OutputFormat::kJson, false, sink);
        };
        thread_local Line line;
        std::string& text = line.sink.text();
        text.clear();
        const logs::StreamEvent& event = held().event;
        if (event.decoded)
            line.renderer->decoded(event.view(), event.text);
        else
            line.renderer->not_decoded(event.view());
        std::string_view written = text;
        if (!written.empty() && written.back() == '\n') written.remove_suffix(1);
        return utf8_str(written);
    }

    std::string repr() const {
        const logs::LogEvent& event = held().event.event;
        std::string text = "<zivirozo.Event record " + std::to_string(event.record_number) + ", " +
                           logs::format_time(event.time_generated, true) + ", " + event.source +
                           ", event ID 0x";
        char id[9];
        std::snprintf(id, sizeof id, "%08X", event.event_id);
        text += id;
        if (held().event.decoded) {
            text += ", " + held().event.family;
            if (held().event.adapter) text += " " + *held().event.adapter;
            text += ": " + logs::cp1252_to_utf8(logs::event_kind(
                               held().event.text, logs::event_word(held().event.event)));
        } else {
            text += ", not decoded";
        }
        return text + ">";
    }

  private:
    static std::shared_ptr<const Stretch> alone(HeldEvent held) {
        auto stretch = std::make_shared<Stretch>();
        stretch->next_event() = std::move(held);
        return stretch;
    }

    std::shared_ptr<const Stretch> stretch_;
    std::size_t index_ = 0;
};

// What an Event pickles to: every field of the reading's event, text as the
// bytes the library holds, so that the copy a process pool or a file gets back
// is the same event. The first item is the layout's version: 2 added the
// times' ticks, the level and the channel; a version 1 pickle has none.
constexpr int kPickledEvent = 2;
constexpr std::size_t kPickledItems[] = {0, 19, 23};  // the items of each version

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
        stream.adapter ? py::object(raw(*stream.adapter)) : py::object(py::none()),
        event.time_generated_ticks, event.time_written_ticks, event.level,
        raw(e.held().event.channel));
}

Event unpickled_event(const py::tuple& state) {
    const int version =
        !state.empty() && py::isinstance<py::int_>(state[0]) ? state[0].cast<int>() : 0;
    if (version < 1 || version > kPickledEvent ||
        state.size() != kPickledItems[static_cast<std::size_t>(version)])
        throw py::value_error("not a pickled zivirozo.Event of this version");
    HeldEvent held;
    logs::StreamEvent& stream = held.event;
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
    if (version >= 2) {
        event.time_generated_ticks = state[19].cast<std::uint32_t>();
        event.time_written_ticks = state[20].cast<std::uint32_t>();
        event.level = state[21].cast<std::uint8_t>();
        stream.channel = state[22].cast<std::string>();
        if (event.time_generated_ticks > 9999999 || event.time_written_ticks > 9999999)
            throw py::value_error(
                "a pickled zivirozo.Event's time holds a second or more of ticks");
    }
    return Event(std::move(held));
}

// Reader.format of a gzip, zip or tar file, beside the formats' own keys.
constexpr std::string_view kBundle = "bundle";

// The iterator zivirozo.read() returns.
class Reader {
  public:
    // How long next() waits for an EventStream before it looks at the signals.
    static constexpr std::chrono::milliseconds kSignalsEvery{100};
    // How long next() lets an EventStream's thread catch up when it finds nothing queued.
    static constexpr std::chrono::microseconds kCatchUp{200};
    // The most events next() takes from an EventStream at a time.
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
        source_ = std::move(input.source);
        // The walk a step at a time goes back to the file's head, and reads
        // an .evtx file's chunks on one thread.
        const unsigned jobs = run.jobs ? run.jobs : logs::default_jobs(source_->size());
        const bool threads = jobs > 1 && format_ == logs::LogFormat::kEvtx;
        if (!bundle_ && source_->seekable() && !threads) {
            stepped_ = std::make_unique<SteppedInput>(std::move(run), *source_, name_, format_);
            return;
        }
        // A bundle's members are read one after the other, each an input.
        stream_ = std::make_unique<logs::EventStream>(std::move(run), std::move(source_),
                                                      input.name, 1024, logs::read_input_or_bundle);
    }

    ~Reader() { stop(); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    py::object next() {
        if (busy_) throw std::runtime_error("the reader is being read on another thread");
        for (;;) {
            if (taken_) {
                if (problem_at_ < taken_->problems.size() &&
                    taken_->problems[problem_at_].first <= event_at_) {
                    // Kept: on_problem may close the reader.
                    const std::shared_ptr<Stretch> stretch = taken_;
                    problems_.append(
                        report_problem(stretch->problems[problem_at_++].second, on_problem_));
                    continue;
                }
                if (event_at_ < taken_->used) return py::cast(Event(taken_, event_at_++));
                drop_taken();
            }
            if (stepped_)
                read_stretch();
            else if (stream_)
                take_from_stream();
            else
                throw py::stop_iteration();
        }
    }

    // Stops the reading; events not yet taken are dropped.
    void close() {
        closed_ = true;
        if (busy_) {
            // Another thread reads in next(): it ends the reading when it is back.
            if (file_) file_->cancel();
            if (stepped_) stepped_->cancel();
            if (stream_) stream_->cancel();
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
    // The next stretch of the file, read without the GIL; Ctrl+C and other
    // signals are handled after each.
    void read_stretch() {
        bool more = false;
        std::shared_ptr<Stretch> stretch = fresh_stretch();
        busy_ = true;
        {
            const py::gil_scoped_release released;
            more = stepped_->read_step(*stretch);
        }
        if (stretch->empty())
            retire(std::move(stretch));
        else
            taken_ = std::move(stretch);
        busy_ = false;
        if (closed_) {
            stop();
            throw py::stop_iteration();
        }
        if (!more && !taken_) {
            stepped_->rethrow();
            finish(stepped_->counts());
            throw py::stop_iteration();
        }
        if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    }

    // What the stream's thread has queued, waited for a while at most.
    void take_from_stream() {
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
            if (ready) taken = take_batch();
        }
        busy_ = false;
        if (closed_) {
            stop();
            throw py::stop_iteration();
        }
        if (!ready) {
            // A wait for a slow stream: Ctrl+C and other signals are handled meanwhile.
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
            return;
        }
        if (taken == 0) {
            finish(stream_->counts());
            throw py::stop_iteration();
        }
    }

    // Moves a batch of the stream's items to taken_; how many. GIL released.
    std::size_t take_batch() {
        batch_.clear();
        const std::size_t taken = stream_->next_batch(batch_, kBatch);
        if (taken == 0) return 0;
        // A new stretch: the stream's events are moved in, not copied.
        auto stretch = std::make_shared<Stretch>();
        for (auto& item : batch_) {
            if (auto* event = std::get_if<logs::StreamEvent>(&item))
                stretch->next_event() = HeldEvent{std::move(*event)};
            else
                stretch->problems.emplace_back(stretch->used,
                                               std::get<logs::Problem>(std::move(item)));
        }
        taken_ = std::move(stretch);
        return taken;
    }

    // The stretch handed out to its end (or dropped); its events live on in
    // the Events made of them.
    void drop_taken() {
        if (taken_) retire(std::move(taken_));
        event_at_ = 0;
        problem_at_ = 0;
    }

    // A stretch to read into: one handed out before that no Event holds any
    // more (its strings' room used again), or a new one. GIL held, as for
    // every Event made or freed, so that no Event can take hold of it meanwhile.
    std::shared_ptr<Stretch> fresh_stretch() {
        for (std::shared_ptr<Stretch>& spare : spares_) {
            if (spare && spare.use_count() == 1) {
                std::shared_ptr<Stretch> stretch = std::move(spare);
                stretch->clear();
                return stretch;
            }
        }
        return std::make_shared<Stretch>();
    }

    // Keeps `stretch` among the spares, the oldest let go.
    void retire(std::shared_ptr<Stretch> stretch) {
        for (std::size_t i = spares_.size() - 1; i > 0; --i) spares_[i] = std::move(spares_[i - 1]);
        spares_[0] = std::move(stretch);
    }

    // The input was read to its end: its counts, then the reading ended; an
    // exception the file object raised is raised now, after the events read
    // before it.
    void finish(const logs::Counts& counts) {
        counts_ = counts;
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

    // Ends the reading. The GIL is let go meanwhile: a stream's thread may be
    // waiting for it to call the file object.
    void stop() {
        drop_taken();
        spares_ = {};
        stepped_.reset();
        if (!stream_) return;
        if (file_) file_->cancel();
        const py::gil_scoped_release released;
        stream_.reset();
    }

    std::string name_;
    bool filtered_ = false;  // filters were given
    logs::LogFormat format_ = logs::LogFormat::kUnknown;
    py::object on_problem_;
    std::unique_ptr<FileObject> file_;          // outlives the reading of it
    std::unique_ptr<logs::ByteSource> source_;  // what stepped_ reads
    std::unique_ptr<SteppedInput> stepped_;
    std::unique_ptr<logs::EventStream> stream_;
    py::list problems_;
    std::optional<logs::Counts> counts_;
    std::shared_ptr<Stretch> taken_;  // the stretch being handed out, or null
    std::size_t event_at_ = 0;        // its next event to hand out
    std::size_t problem_at_ = 0;      // its next problem
    // Stretches handed out before: the loop's variable holds an event of the
    // last while the next is read, so the one before it is the one free.
    std::array<std::shared_ptr<Stretch>, 2> spares_;
    std::vector<std::variant<logs::StreamEvent, logs::Problem>> batch_;  // the stream's last
    bool busy_ = false;
    bool closed_ = false;
    bool bundle_ = false;
};

}  // namespace

void bind_events(py::module_& module) {
    py::class_<Event>(module, "Event", R"(One event of a log, as zivirozo.read() yields it.

A record the library decoded, or with ``all=True`` one it did not take.
``as_json()`` is the object ``zivirozo --format json`` prints for it, and
``json_line()`` that very line. An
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
            "time_ns",
            [](const Event& e) {
                return exact_time(e.log_event().time_generated, e.log_event().time_generated_ticks);
            },
            "The generated time exactly, in nanoseconds since 1970-01-01 UTC: an .evtx time to "
            "its 100 ns, an .evt time to the second; negative before 1970, and past what 64 "
            "bits hold (before 1677, after 2262) still whole.")
        .def_property_readonly(
            "time_written_ns",
            [](const Event& e) {
                return exact_time(e.log_event().time_written, e.log_event().time_written_ticks);
            },
            "The written time exactly, in nanoseconds since 1970-01-01 UTC, as time_ns.")
        .def_property_readonly(
            "level", [](const Event& e) { return e.log_event().level; },
            "The record's level where the log holds one (.evtx, XML exports: 1 critical, "
            "2 error, 3 warning, 4 information, 5 verbose); 0 otherwise.")
        .def_property_readonly(
            "channel", [](const Event& e) { return optional_str(e.held().event.channel); },
            "The channel the record names ('System'); None where the log names none (.evt, "
            "ANSI records) and for a record the recovery scan found.")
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
        .def("json_line", &Event::json_line,
             "The line `zivirozo --format json` prints for this event (a JSON object), as a "
             "str without its line end.")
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
