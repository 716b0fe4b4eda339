/// @file render.h
/// @brief The decoded records as people and programs read them: a header line and
/// the library's text for each, or one JSON object per line (JSON Lines); and
/// the overview of an input. Every front writes its output through these.
#pragma once

#include "zivirozo/logs/export.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zivirozo/logs/event.h"
#include "zivirozo/logs/summary.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// Where rendered text goes: a file, a console, a string, a page.
///
/// A sink may also lend the renderers room of its own to write a line in
/// place, sparing the line a copy: room() and commit(). A sink that keeps the
/// defaults gets every line through write(), as before.
class TextSink {
  public:
    virtual ~TextSink() = default;
    virtual void write(std::string_view text) = 0;  ///< Takes `text` (UTF-8).
    /// Room for `size` bytes at the end of what the sink holds, to be written
    /// in place and then handed over with commit(); or nullptr (the default)
    /// when the sink has no such room, and the text is to come through
    /// write(). What is written there counts only once committed, and the
    /// room lasts until the sink's next call.
    virtual char* room(std::size_t size) {
        (void)size;
        return nullptr;
    }
    /// Takes the first `size` bytes of the room the last room() gave (`size`
    /// at most what was asked) as text written after what came before.
    /// Called only after a room() that gave room.
    virtual void commit(std::size_t size) { (void)size; }
};

/// Text collected in memory.
class StringSink final : public TextSink {
  public:
    /// Appends `text`.
    void write(std::string_view text) override { text_ += text; }
    /// What was written.
    std::string& text() { return text_; }

  private:
    std::string text_;
};

/// One record as the renderers show it.
struct RecordView {
    std::string_view file;        ///< empty for an event given by hand
    const LogEvent& event;        ///< The event.
    bool recovered = false;       ///< Found by the recovery scan.
    std::string_view decoded_as;  ///< the family an alias decoded it as; empty without one
    std::string_view family;      ///< the family that decoded it; empty unless decoded
    /// The adapter the event names, when the run named it; the renderers name
    /// it themselves otherwise.
    const std::optional<std::string>* adapter = nullptr;
};

/// The renderers' formats: the tool's text, or JSON Lines.
enum class OutputFormat { kText, kJson };

/// Whose overview: one input's, or the run's over every input (with one
/// input, that input's).
enum class SummaryScope { kInput, kAllInputs };

/// Writes events as the tool does, into a TextSink.
class Renderer {
  public:
    virtual ~Renderer() = default;
    /// Called before the records of each input when there are several.
    virtual void begin_input(std::string_view name) = 0;
    /// `text` is the library's text: Windows-1252, CRLF line ends.
    virtual void decoded(const RecordView& record, std::string_view text) = 0;
    /// Writes a record that no family took (with RunOptions::all).
    virtual void not_decoded(const RecordView& record) = 0;
    /// The overview of `input` (a file, or "(all inputs)").
    virtual void summary(std::string_view input, const std::vector<SummaryRow>& rows,
                         SummaryScope scope) = 0;
    /// Said at the end when the filters left out every one of the `decoded`
    /// events, so that an empty answer is not taken for a log without any.
    /// Text only: JSON Lines hold events and summary rows alone.
    virtual void all_left_out(std::uint64_t decoded) { (void)decoded; }
};

/// `exact`: the library's bytes unchanged (Windows-1252, CRLF); otherwise
/// UTF-8 with the platform's line ends, and in text the control characters
/// that come from a log escaped (see control_escapes.h).
std::unique_ptr<Renderer> make_renderer(OutputFormat format, bool exact, TextSink& sink);

/// "2024-03-01 08:09:13 UTC", or with `iso` "2024-03-01T08:09:13Z".
std::string format_time(std::int64_t seconds, bool iso);

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
