#include "binding.h"

#include "zivirozo/logs/bundle.h"

#include <pybind11/stl.h>

#include "zivirozo/logs/session.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace zivirozo::python {
namespace {

py::object package_type(const char* name) {
    return py::module_::import("zivirozo._types").attr(name);
}

[[noreturn]] void raise_instance(const py::object& type, const py::object& error,
                                 const py::object& cause) {
    if (!cause.is_none()) error.attr("__cause__") = cause;
    PyErr_SetObject(type.ptr(), error.ptr());
    throw py::error_already_set();
}

// Whether the interpreter is going away: a reading thread must not take the
// GIL then.
bool interpreter_finalizing() {
#if PY_VERSION_HEX >= 0x030D0000
    return Py_IsFinalizing() != 0;
#else
    return _Py_IsFinalizing() != 0;
#endif
}

// Ends a view of the reader's buffer: whatever still holds it can no longer
// reach the buffer. False when something exported it and holds that.
bool release(const py::object& view) {
    PyObject* done = PyObject_CallMethod(view.ptr(), "release", nullptr);
    if (done == nullptr) {
        PyErr_Clear();
        return false;
    }
    Py_DECREF(done);
    return true;
}

// Catches the problem a run reports for an input that is no event log.
class FirstProblem final : public logs::RunObserver {
  public:
    void event(const logs::RunEvent&) override {}
    void problem(const logs::Problem& problem) override {
        if (!first) first = problem;
    }
    void progress(std::uint64_t, std::uint64_t) override {}
    bool stopped() const override { return false; }

    std::optional<logs::Problem> first;
};

// An input that could not be opened: its reads fail with the reason, so that
// a run says it as it says any input it cannot read.
class NotOpened final : public logs::ByteSource {
  public:
    explicit NotOpened(std::string why) : why_(std::move(why)) {}
    std::optional<std::uint64_t> size() const override { return std::nullopt; }
    bool seekable() const override { return false; }
    std::size_t read_at(std::uint64_t, std::span<std::uint8_t>) override { return 0; }
    const std::string& error() const override { return why_; }

  private:
    std::string why_;
};

// Opens the file at `path`, or else reads `file`: at any offset when it can
// seek and `seek` asks for it, as a stream otherwise. False, with why and
// errno, when the file cannot be opened.
bool open_source(const py::object& file, const std::optional<std::string>& path, bool seek,
                 OpenedInput& input, std::string& why, int& error_number) {
    if (!path) {
        input.file = std::make_unique<FileObject>(file);
        if (seek) input.source = input.file->seekable_source(input.name);
        if (!input.source)
            input.source = std::make_unique<logs::StreamSource>(input.file->read_function());
        return true;
    }
    const py::gil_scoped_release released;
    errno = 0;
    input.source = logs::open_input(*path, why);
    error_number = errno;
    return input.source != nullptr;
}

}  // namespace

py::str utf8_str(std::string_view text) {
    PyObject* str =
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (str == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(str);
}

py::str library_text(std::string_view text, bool crlf) {
    std::string utf8 = logs::cp1252_to_utf8(text);
    if (!crlf) {
        std::size_t kept = 0;
        for (std::size_t at = 0; at < utf8.size(); ++at)
            if (!(utf8[at] == '\r' && at + 1 < utf8.size() && utf8[at + 1] == '\n'))
                utf8[kept++] = utf8[at];
        utf8.resize(kept);
    }
    return utf8_str(utf8);
}

void raise_error(const char* type, const std::string& message, const py::object& cause) {
    const py::object error_type = package_type(type);
    raise_instance(error_type, error_type(utf8_str(message)), cause);
}

FileObject::FileObject(py::object file)
    : file_(file), readinto_(py::none()), exception_(py::none()) {
    if (py::hasattr(file, "readinto")) readinto_ = file.attr("readinto");
    if (py::hasattr(file, "read")) read_ = file.attr("read");
    if (readinto_.is_none() && !read_)
        throw py::type_error("a log to read is a path or a binary file object (with read())");
}

logs::StreamSource::ReadFunction FileObject::read_function() {
    return [this](std::span<std::uint8_t> out, std::string& error) { return read(out, error); };
}

std::size_t FileObject::read(std::span<std::uint8_t> out, std::string& error) {
    if (cancelled_ || out.empty()) return 0;
    if (interpreter_finalizing()) {
        error = "the Python interpreter is shutting down";
        return 0;
    }
    const py::gil_scoped_acquire gil;
    try {
        if (readinto_.is_none()) return copy_into(read_(out.size()), out, error);
        // The file object writes straight into the reader's buffer, through a
        // view that is released before the buffer is used.
        const auto view = py::reinterpret_steal<py::object>(PyMemoryView_FromMemory(
            reinterpret_cast<char*>(out.data()), static_cast<Py_ssize_t>(out.size()), PyBUF_WRITE));
        if (!view) throw py::error_already_set();
        py::object got;
        try {
            got = readinto_(view);
        } catch (py::error_already_set&) {
            release(view);
            throw;
        }
        if (!release(view)) {
            error = "readinto() kept an export of the buffer it was given";
            return 0;
        }
        if (got.is_none()) {
            error = "the file object has no bytes ready (it is non-blocking)";
            return 0;
        }
        const auto count = got.cast<long long>();
        if (count < 0 || static_cast<unsigned long long>(count) > out.size()) {
            error = "readinto() returned " + std::to_string(count) + " for a buffer of " +
                    std::to_string(out.size()) + " bytes";
            return 0;
        }
        return static_cast<std::size_t>(count);
    } catch (py::error_already_set& raised) {
        caught(raised, error);
        return 0;
    }
}

void FileObject::caught(py::error_already_set& raised, std::string& error) {
    if (exception_.is_none()) exception_ = raised.value();
    error = py::str(raised.value()).cast<std::string>();
    if (error.empty()) error = py::str(raised.type().attr("__name__")).cast<std::string>();
}

bool FileObject::seek(std::uint64_t position, std::string& error) {
    if (cancelled_) return false;
    if (interpreter_finalizing()) {
        error = "the Python interpreter is shutting down";
        return false;
    }
    const py::gil_scoped_acquire gil;
    try {
        file_.attr("seek")(position);
        return true;
    } catch (py::error_already_set& raised) {
        caught(raised, error);
        return false;
    }
}

// A file object that can seek, read at any offset: offsets count from where
// it stood when it was opened, and a read fills what it is asked for unless
// the object ends or fails.
class FileObject::Seekable final : public logs::ByteSource {
  public:
    Seekable(FileObject& file, std::uint64_t start, std::uint64_t size)
        : file_(file), start_(start), size_(size) {}

    std::optional<std::uint64_t> size() const override { return size_; }
    bool seekable() const override { return true; }
    const std::string& error() const override { return error_; }

    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        error_.clear();
        if (offset != position_) {
            if (!file_.seek(start_ + offset, error_)) return 0;
            position_ = offset;
        }
        std::size_t got = 0;
        while (got < out.size()) {
            const std::size_t read = file_.read(out.subspan(got), error_);
            if (read == 0) break;
            got += read;
        }
        position_ += got;
        if (!error_.empty()) position_ = kUnknown;  // where a failed read left it
        return got;
    }

  private:
    static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};

    FileObject& file_;
    std::uint64_t start_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
    std::string error_;
};

std::unique_ptr<logs::ByteSource> FileObject::seekable_source(const std::string& name) {
    std::uint64_t start = 0;
    try {
        if (!py::hasattr(file_, "seekable") || !py::hasattr(file_, "seek") ||
            !py::hasattr(file_, "tell") || !file_.attr("seekable")().cast<bool>())
            return nullptr;
        start = file_.attr("tell")().cast<std::uint64_t>();
    } catch (const py::error_already_set&) {
        // An object that cannot say where it stands is read as a stream.
        return nullptr;
    } catch (const py::cast_error&) {
        return nullptr;
    }
    // Once it has moved, it is read here or not at all.
    std::uint64_t end = 0;
    try {
        end = file_.attr("seek")(0, 2).cast<std::uint64_t>();
        file_.attr("seek")(start);
    } catch (py::error_already_set& raised) {
        raise_error("ReadError",
                    name + ": cannot read: " + py::str(raised.value()).cast<std::string>(),
                    raised.value());
    } catch (const py::cast_error&) {
        raise_error("ReadError", name + ": cannot read: seek() did not return the position");
    }
    return std::make_unique<Seekable>(*this, start, end > start ? end - start : 0);
}

std::size_t FileObject::copy_into(const py::handle& result, std::span<std::uint8_t> out,
                                  std::string& error) {
    if (result.is_none()) {
        error = "the file object has no bytes ready (it is non-blocking)";
        return 0;
    }
    Py_buffer view;
    if (PyObject_GetBuffer(result.ptr(), &view, PyBUF_SIMPLE) != 0) {
        PyErr_Clear();
        error = "read() returned " +
                py::str(py::type::of(result).attr("__name__")).cast<std::string>() +
                ", not bytes (is the file opened in binary mode?)";
        return 0;
    }
    const auto count = static_cast<std::size_t>(view.len);
    if (count > out.size()) {
        error = "read() returned " + std::to_string(count) + " bytes where " +
                std::to_string(out.size()) + " were asked for";
        PyBuffer_Release(&view);
        return 0;
    }
    if (count > 0) std::memcpy(out.data(), view.buf, count);
    PyBuffer_Release(&view);
    return count;
}

// The input named `name` opened; false, with why and the error number, when it cannot be.
static bool open_named(const py::object& file, const std::optional<std::string>& path,
                       std::string name, bool seek, OpenedInput& input, std::string& why,
                       int& error_number) {
    input.name = std::move(name);
    return open_source(file, path, seek, input, why, error_number);
}

OpenedInput open_checked(const py::object& file, const std::optional<std::string>& path,
                         std::string name) {
    OpenedInput input;
    std::string why;
    int error_number = 0;
    if (!open_named(file, path, std::move(name), true, input, why, error_number)) {
        const py::object type = package_type("ReadError");
        raise_instance(type, type(error_number, utf8_str(why), utf8_str(input.name)), py::none());
    }

    // Enough to tell a log, a bundle, or what else it is.
    std::uint8_t head[logs::kDescribedHead];
    std::size_t got = 0;
    {
        const py::gil_scoped_release released;
        // A stream is read no further than a log's format needs: its writer
        // may wait, and what is no log is refused at once.
        got = logs::read_head(*input.source, head);
    }
    const py::object cause = input.file ? input.file->exception() : py::none();
    if (!input.source->error().empty())
        raise_error("ReadError", input.name + ": cannot read: " + input.source->error(), cause);
    input.format = logs::recognise(std::span<const std::uint8_t>(head, got));
    input.bundle = input.format == logs::LogFormat::kUnknown &&
                   logs::is_bundle(std::span<const std::uint8_t>(head, got));
    if (input.format == logs::LogFormat::kUnknown && !input.bundle) {
        // The run's own words for what it refuses: read what was seen again.
        FirstProblem problems;
        logs::Run run({}, problems);
        logs::MemorySource seen(std::span<const std::uint8_t>(head, got));
        run.read_input(input.name, seen);
        raise_error("FormatError",
                    problems.first ? logs::problem_text(*problems.first)
                                   : input.name + ": not an event log",
                    cause);
    }
    return input;
}

OpenedInput open_for_run(const py::object& file, const std::optional<std::string>& path,
                         std::string name) {
    OpenedInput input;
    std::string why;
    int error_number = 0;
    if (!open_named(file, path, std::move(name), false, input, why, error_number))
        input.source = std::make_unique<NotOpened>(why);
    return input;
}

namespace {

py::object number_or_none(const std::optional<std::uint64_t>& number) {
    return number ? py::object(py::int_(*number)) : py::object(py::none());
}

}  // namespace

py::object package_problem(const logs::Problem& problem) {
    const std::string where = logs::place_text(problem.place);
    const logs::ProblemPlace& place = problem.place;
    return package_type("Problem")(
        std::string(logs::problem_kind_name(problem.kind)),
        problem.input.empty() ? py::object(py::none()) : py::object(utf8_str(problem.input)),
        where.empty() ? py::object(py::none()) : py::object(utf8_str(where)),
        utf8_str(problem.what),
        problem.member.empty() ? py::object(py::none()) : py::object(utf8_str(problem.member)),
        number_or_none(place.offset ? place.offset : place.chunk_offset),
        number_or_none(place.chunk), number_or_none(place.record), number_or_none(place.line),
        number_or_none(place.column), std::string(logs::effect_name(problem.effect())));
}

py::object report_problem(const logs::Problem& problem, const py::object& on_problem) {
    const bool unreadable = problem.effect() != logs::ProblemEffect::kNote;
    py::object reported = package_problem(problem);
    if (!on_problem.is_none()) {
        on_problem(reported);
    } else if (unreadable) {
        const py::object category = package_type("ProblemWarning");
        if (PyErr_WarnEx(category.ptr(), py::str(reported).cast<std::string>().c_str(), 1) != 0)
            throw py::error_already_set();
    }
    return reported;
}

}  // namespace zivirozo::python
