// zivirozo._zivirozo: the extension under the Python package zivirozo. The
// package's own module (python/zivirozo/__init__.py) checks the arguments and
// documents the API; this module does the reading and decoding, with the GIL
// let go while the log library works.
#include <pybind11/stl.h>

#include <vector>

#include "binding.h"
#include "zivirozo/logs/session.h"
#include "zivirozo/zivirozo.h"

namespace zivirozo::python {

void bind_events(py::module_& module);
void bind_partial(py::module_& module);
void bind_json_filter(py::module_& module);
void bind_columns(py::module_& module);
void bind_options(py::module_& module);

namespace {

int ZIVIROZO_CALL append_piece(void* context, const char* text, size_t length) {
    static_cast<std::string*>(context)->append(text, length);
    return 1;
}

// A bytes-like object's bytes, held while the GIL is let go.
class HeldBuffer {
  public:
    explicit HeldBuffer(const py::handle& object) {
        if (PyObject_GetBuffer(object.ptr(), &view_, PyBUF_SIMPLE) != 0)
            throw py::error_already_set();
    }
    ~HeldBuffer() { PyBuffer_Release(&view_); }
    HeldBuffer(const HeldBuffer&) = delete;
    HeldBuffer& operator=(const HeldBuffer&) = delete;

    std::span<const std::uint8_t> bytes() const {
        return {static_cast<const std::uint8_t*>(view_.buf), static_cast<std::size_t>(view_.len)};
    }

  private:
    Py_buffer view_;
};

py::object decode(const py::object& record, bool crlf) {
    const HeldBuffer held(record);
    std::string text;
    int taken = 0;
    {
        const py::gil_scoped_release released;
        taken = zivirozo_decode(held.bytes().data(), held.bytes().size(), append_piece, &text);
    }
    if (taken == 0) return py::none();
    return library_text(text, crlf);
}

// What a run over an event given by hand hands on.
class GivenEvent final : public logs::RunObserver {
  public:
    void event(const logs::RunEvent& event) override {
        decoded = event.decoded;
        text = event.text;
    }
    void problem(const logs::Problem& problem) override {
        if (problem.effect() != logs::ProblemEffect::kNote && !unreadable) {
            const std::string where = logs::place_text(problem.place);
            unreadable = where.empty() ? problem.what : where + ": " + problem.what;
        }
    }
    void progress(std::uint64_t, std::uint64_t) override {}
    bool stopped() const override { return false; }

    bool decoded = false;
    std::string text;
    std::optional<std::string> unreadable;
};

py::object decode_data(const py::object& data, const std::string& source,
                       const std::vector<std::string>& strings, std::uint32_t event_id,
                       const py::object& options, bool crlf) {
    logs::LogEvent event;
    event.source = source;
    event.event_id = event_id;
    event.event_type = logs::event_type::kError;
    event.strings = strings;
    GivenEvent given;
    logs::Run run(run_options(options), given);
    run.begin_input("--data");
    if (py::isinstance<py::str>(data)) {
        const auto hex = data.cast<std::string>();
        const py::gil_scoped_release released;
        run.decode_hex(hex, logs::PlacePart::kArgument, event);
    } else {
        const HeldBuffer held(data);
        event.data.assign(held.bytes().begin(), held.bytes().end());
        const py::gil_scoped_release released;
        run.decode_given(event);
    }
    run.end_input();
    if (given.unreadable) raise_error("FormatError", *given.unreadable);
    if (!given.decoded) return py::none();
    return library_text(given.text, crlf);
}

// Takes the problems of a session that works without the GIL, for after
// it, and renders the overviews it reports.
class SummaryFront final : public logs::SessionObserver {
  public:
    SummaryFront() : renderer_(logs::make_renderer(logs::OutputFormat::kJson, false, sink_)) {}

    void event(const logs::RunEvent&) override {}
    void problem(const logs::Problem& problem) override { problems.push_back(problem); }
    void progress(std::uint64_t, std::uint64_t) override {}
    bool stopped() const override { return false; }
    void input_begins(std::string_view, bool) override {}
    void input_ends(const logs::InputReport& report) override {
        if (report.summary)
            renderer_->summary(report.name, report.summary->rows(), logs::SummaryScope::kInput);
    }
    void end(const logs::Session& session, const logs::SessionEnd& end) {
        renderer_->summary(end.summary_name, session.run().total_summary().rows(),
                           logs::SummaryScope::kAllInputs);
    }

    std::vector<logs::Problem> problems;
    std::string& text() { return sink_.text(); }

  private:
    logs::StringSink sink_;
    std::unique_ptr<logs::Renderer> renderer_;
};

// The overview of each input and of all, as the JSON lines of
// `zivirozo --summary --format json`, with the session's outcome and problems.
// `inputs`: (file object, path, name).
py::tuple summary(const std::vector<py::tuple>& inputs, const py::object& options,
                  const py::object& on_problem) {
    logs::RunOptions run_with = run_options(options);
    run_with.summary = true;
    std::vector<OpenedInput> opened;
    for (const py::tuple& input : inputs)
        opened.push_back(open_for_run(input[0], input[1].cast<std::optional<std::string>>(),
                                      input[2].cast<std::string>()));
    SummaryFront front;
    std::string outcome;
    {
        const py::gil_scoped_release released;
        logs::Session session(std::move(run_with), front, opened.size());
        for (OpenedInput& input : opened) session.read_source(input.name, *input.source);
        const logs::SessionEnd end = session.end();
        front.end(session, end);
        outcome = logs::outcome_name(end.outcome);
        // An empty overview must not pass for logs without adapter events.
        if (end.all_left_out) front.problems.push_back(logs::run_note(*end.all_left_out));
    }
    py::list reported;
    for (const logs::Problem& problem : front.problems)
        reported.append(report_problem(problem, on_problem));
    for (OpenedInput& input : opened)
        if (input.file && !input.file->exception().is_none())
            raise_error("ReadError", input.name + ": reading the file object failed",
                        input.file->exception());
    std::vector<std::string> lines;
    const std::string& text = front.text();
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return py::make_tuple(lines, outcome, reported);
}

}  // namespace

}  // namespace zivirozo::python

PYBIND11_MODULE(_zivirozo, module) {
    namespace py = pybind11;
    using namespace zivirozo::python;
    module.doc() = "The extension under the Python package zivirozo; use the package.";
    module.attr("__version__") = ZIVIROZO_VERSION;
    bind_events(module);
    bind_partial(module);
    bind_json_filter(module);
    bind_columns(module);
    bind_options(module);
    module.def("decode", &decode, py::arg("record"), py::arg("crlf") = false,
               "One ANSI event log record in; the library's text, or None.");
    module.def("decode_data", &decode_data, py::arg("data"), py::arg("source"), py::arg("strings"),
               py::arg("event_id"), py::arg("options"), py::arg("crlf"),
               "One event's data section (hex text or bytes) in; the library's text, or None.");
    module.def("summary", &summary, py::arg("inputs"), py::arg("options"), py::arg("on_problem"),
               "The summary JSON lines of the inputs, the run's outcome and its problems.");
}
