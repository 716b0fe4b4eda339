// zivirozo._zivirozo: the extension under the Python package zivirozo. The
// package's own module (python/zivirozo/__init__.py) checks the arguments and
// documents the API; this module does the reading and decoding, with the GIL
// let go while the log library works.
#include <pybind11/stl.h>

#include <vector>

#include <algorithm>
#include <functional>

#include "binding.h"
#include "zivirozo/logs/bundle.h"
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
        if (problem.kind == logs::Problem::Kind::kUnreadable && !unreadable)
            unreadable = problem.where.empty()
                             ? std::string(problem.what)
                             : std::string(problem.where) + ": " + std::string(problem.what);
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
        run.decode_hex(hex, "the argument", event);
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

// Takes the problems of a run that works without the GIL, for after it.
class ProblemList final : public logs::RunObserver {
  public:
    void event(const logs::RunEvent&) override {}
    void problem(const logs::Problem& problem) override {
        problems.push_back({problem.kind, std::string(problem.input), std::string(problem.where),
                            std::string(problem.what)});
    }
    void progress(std::uint64_t, std::uint64_t) override {}
    bool stopped() const override { return false; }

    std::vector<logs::StreamProblem> problems;
};

// The overview of each input and of all, as the JSON lines of
// `zivirozo --summary --format json`, with the run's outcome and problems.
// `inputs`: (file object, path, name).
py::tuple summary(const std::vector<py::tuple>& inputs, const py::object& options,
                  const py::object& on_problem) {
    logs::RunOptions run_with = run_options(options);
    run_with.summary = true;
    std::vector<OpenedInput> opened;
    for (const py::tuple& input : inputs)
        opened.push_back(open_for_run(input[0], input[1].cast<std::optional<std::string>>(),
                                      input[2].cast<std::string>()));
    ProblemList problems;
    logs::StringSink sink;
    logs::Outcome outcome = logs::Outcome::kComplete;
    {
        const py::gil_scoped_release released;
        logs::Run run(std::move(run_with), problems);
        const auto renderer = logs::make_renderer(logs::OutputFormat::kJson, false, sink);
        // A bundle's members are inputs of their own, as the tool reads them.
        const bool several =
            opened.size() > 1 || std::any_of(opened.begin(), opened.end(),
                                             [](const OpenedInput& input) { return input.bundle; });
        const auto input_summary = [&] {
            if (several)
                renderer->summary(run.input_name(), run.input_summary().rows(),
                                  logs::SummaryScope::kInput);
        };
        class Members final : public logs::BundleVisitor {
          public:
            Members(logs::Run& run, const std::function<void()>& done) : run_(run), done_(done) {}
            void member(std::string_view name, logs::ByteSource& source) override {
                run_.read_input(name, source);
                done_();
            }
            void problem(std::string_view name, std::string_view what) override {
                run_.begin_input(name);
                run_.sink().unreadable({}, what);
                run_.end_input();
            }

          private:
            logs::Run& run_;
            const std::function<void()>& done_;
        };
        const std::function<void()> done = input_summary;
        for (OpenedInput& input : opened) {
            if (input.bundle) {
                Members members(run, done);
                logs::read_bundle(input.name, *input.source, members);
                continue;
            }
            run.read_input(input.name, *input.source);
            input_summary();
        }
        renderer->summary(several ? "(all inputs)" : run.input_name(), run.total_summary().rows(),
                          logs::SummaryScope::kAllInputs);
        outcome = run.total_counts().outcome();
    }
    py::list reported;
    for (const logs::StreamProblem& problem : problems.problems)
        reported.append(report_problem(problem, on_problem));
    for (OpenedInput& input : opened)
        if (input.file && !input.file->exception().is_none())
            raise_error("ReadError", input.name + ": reading the file object failed",
                        input.file->exception());
    std::vector<std::string> lines;
    const std::string& text = sink.text();
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return py::make_tuple(lines, std::string(logs::outcome_name(outcome)), reported);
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
