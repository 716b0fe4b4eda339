// The Python extension zivirozo._zivirozo over the log library's API: what
// its parts share (text as str, the package's exceptions, inputs opened from a
// path or a Python file object, the run's options and problems).
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zivirozo/logs.h"
#include "zivirozo/logs/event_stream.h"
#include "zivirozo/logs/text_encoding.h"

namespace zivirozo::python {

namespace py = pybind11;

// Text the log library holds as UTF-8, as a str; malformed bytes become U+FFFD.
py::str utf8_str(std::string_view text);

// The library's text (Windows-1252, CRLF line ends) as a str: with "\n" line
// ends, as the tool prints it, or with the library's CRLF when `crlf`.
py::str library_text(std::string_view text, bool crlf);

// Raises the package's exception class `type` (zivirozo._types) with
// `message`, chained to `cause` when it is not None.
[[noreturn]] void raise_error(const char* type, const std::string& message,
                              const py::object& cause = py::none());

// A binary file object of Python's (anything with readinto() or read()),
// read by the log library as a stream, or at any offset when it can seek,
// from whatever thread reads the input: each read takes the GIL for the
// calls into Python alone.
class FileObject {
  public:
    explicit FileObject(py::object file);

    // What the library's StreamSource reads through; valid while this lives.
    logs::StreamSource::ReadFunction read_function();

    // The object read at any offset from where it stands now, when it says it
    // can seek (a file, io.BytesIO): null for a stream. Raises ReadError, the
    // input named `name`, when its seeks fail. GIL held. Valid while this lives.
    std::unique_ptr<logs::ByteSource> seekable_source(const std::string& name);

    // Reads end at once from now on (the reading is being stopped).
    void cancel() { cancelled_ = true; }

    // The first exception the file object raised, or None; GIL held.
    const py::object& exception() const { return exception_; }

  private:
    class Seekable;

    std::size_t read(std::span<std::uint8_t> out, std::string& error);
    // Moves the object to `position`; false, with `error`, when it fails.
    bool seek(std::uint64_t position, std::string& error);
    // What a Python exception caught says, kept when it is the first.
    void caught(py::error_already_set& raised, std::string& error);
    std::size_t copy_into(const py::handle& result, std::span<std::uint8_t> out,
                          std::string& error);

    py::object file_;
    py::object readinto_;  // None when the object has only read()
    py::object read_;
    py::object exception_;
    std::atomic<bool> cancelled_ = false;
};

// One input, opened; found to hold an event log when open_checked() opened it.
struct OpenedInput {
    std::string name;
    std::unique_ptr<FileObject> file;  // when read from a Python file object
    std::unique_ptr<logs::ByteSource> source;
    logs::LogFormat format = logs::LogFormat::kUnknown;
    bool bundle = false;  // a gzip, zip or tar file, whose members are the logs
};

// Opens the file at `path` (bytes as the file system names it), or else reads
// `file` (at any offset when it can seek), and tells the format from the first bytes. Raises
// ReadError when it cannot be opened or read, FormatError when it is empty or no event log, in the
// words the run uses for its problems.
OpenedInput open_checked(const py::object& file, const std::optional<std::string>& path,
                         std::string name);

// Opens the input as open_checked() does, a file object as a stream, but
// raises nothing for the input
// itself: what cannot be opened, is empty or is no event log is left for the
// run to report as a problem of that input (not read), as the tool does.
OpenedInput open_for_run(const py::object& file, const std::optional<std::string>& path,
                         std::string name);

// The run's options of a RunOptions object, as zivirozo._options() makes
// them from the keyword arguments (python/src/options.cpp).
logs::RunOptions run_options(const py::object& options);

// A problem as the package's Problem.
py::object package_problem(const logs::Problem& problem);

// A problem as the package's Problem, handed to `on_problem` when it is
// callable; otherwise an unreadable one is issued as a ProblemWarning.
py::object report_problem(const logs::Problem& problem, const py::object& on_problem);

}  // namespace zivirozo::python
