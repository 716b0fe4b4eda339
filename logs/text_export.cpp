#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "logs/base/byte_order_mark.h"
#include "zivirozo/logs/input.h"

namespace zivirozo::logs {
namespace {

// The first two lines of a text in UTF-8 or UTF-16 (with a byte-order mark,
// or told by its zero bytes), as ASCII: a character beyond it reads as '?'.
std::array<std::string, 2> first_lines(std::span<const std::uint8_t> head) {
    std::size_t at = 0, width = 1;
    bool big_endian = false;
    if (const auto mark = byte_order_mark(head)) {
        at = mark->bytes.size();
        width = mark->encoding == TextEncoding::kUtf8 ? 1 : 2;
        big_endian = mark->encoding == TextEncoding::kUtf16be;
    } else if (head.size() >= 2 && head[1] == 0) {
        width = 2;
    } else if (head.size() >= 2 && head[0] == 0) {
        width = 2, big_endian = true;
    }
    std::array<std::string, 2> lines;
    std::size_t line = 0;
    bool utf8_tail = false;  // within a UTF-8 sequence, which reads as one '?'
    bool after_cr = false;   // a line feed after a carriage return ends no line
    for (; at + width <= head.size() && line < lines.size(); at += width) {
        const std::uint8_t low = width == 1 ? head[at] : head[at + (big_endian ? 1 : 0)];
        const std::uint8_t high = width == 1 ? 0 : head[at + (big_endian ? 0 : 1)];
        const bool line_end = high == 0 && (low == '\n' || low == '\r');
        if (line_end && !(after_cr && low == '\n')) ++line;
        after_cr = high == 0 && low == '\r';
        utf8_tail = utf8_tail && !line_end;
        if (line_end) continue;
        const bool ascii = high == 0 && low < 0x80;
        const bool continued = width == 1 && low >= 0x80 && low < 0xC0 && utf8_tail;
        if (!continued) lines[line] += ascii ? static_cast<char>(low) : '?';
        utf8_tail = width == 1 && low >= 0x80;
    }
    return lines;
}

std::vector<std::string_view> fields_of(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t end = line.find(separator, start);
        std::string_view field = line.substr(start, end - start);
        if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
            field = field.substr(1, field.size() - 2);
        fields.push_back(field);
        if (end == std::string_view::npos) return fields;
        start = end + 1;
    }
}

bool has_all(const std::vector<std::string_view>& fields,
             std::initializer_list<std::string_view> names) {
    return std::all_of(names.begin(), names.end(), [&](std::string_view name) {
        return std::find(fields.begin(), fields.end(), name) != fields.end();
    });
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

// Takes the digits at the front of `text`; whether there were one to four.
bool take_digits(std::string_view& text) {
    const std::size_t n = std::min(text.find_first_not_of("0123456789"), text.size());
    text.remove_prefix(n);
    return n >= 1 && n <= 4;
}

// The shapes of the columns an export is told by, in any language: the
// words differ from one Windows to the next, the shapes do not.

// A level or type: a word or two, no digits ("Error", "Fehler", "Success
// Audit", "???" for a word beyond ASCII).
bool is_level(std::string_view text) {
    return !text.empty() && text.size() <= 40 && text.front() != ' ' &&
           text.find_first_of("0123456789:/.,;\t\"") == std::string_view::npos;
}

// Three numbers and one separator between them: "3/1/2024", "01.03.2024",
// "2024/03/01", "2024-03-01".
bool is_date(std::string_view text) {
    if (!take_digits(text) || text.empty()) return false;
    const char separator = text.front();
    if (std::string_view("./-").find(separator) == std::string_view::npos) return false;
    for (int i = 0; i < 2; ++i) {
        if (text.empty() || text.front() != separator) return false;
        text.remove_prefix(1);
        if (!take_digits(text)) return false;
    }
    return text.empty() || text == ".";
}

// Hours and minutes, and seconds: "8:00:14", "08:00".
bool is_clock(std::string_view text) {
    for (int i = 0; i < 3; ++i) {
        if (!take_digits(text)) return false;
        if (text.empty()) return i > 0;
        if (text.front() != ':') return false;
        text.remove_prefix(1);
    }
    return false;
}

// A clock, with the word for the half of the day before or after it.
bool is_time(std::string_view text) {
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) return is_clock(text);
    const std::string_view before = text.substr(0, space), after = text.substr(space + 1);
    return (is_clock(before) && is_level(after)) || (is_level(before) && is_clock(after));
}

bool is_date_and_time(std::string_view text) {
    const std::size_t space = text.find(' ');
    return space != std::string_view::npos && is_date(text.substr(0, space)) &&
           is_time(text.substr(space + 1));
}

// A name of a column: no digits ("Date and Time", "Ereignis-ID", "?????").
bool is_column_name(std::string_view text) {
    return !text.empty() && std::none_of(text.begin(), text.end(), is_digit);
}

using ShapeTest = bool (*)(std::string_view);

// A column of a row and the shape its field has.
struct ColumnShape {
    std::size_t column;
    ShapeTest shape;
};

// How a text export of Event Viewer is laid out, whatever the language of
// its words: the names of its columns (when it writes them) and the shapes
// of the columns of a row.
struct ExportLayout {
    std::size_t header_columns;  // the header line's names; 0 when there is none
    std::size_t row_fields;      // at least this many fields in each row
    std::span<const ColumnShape> shapes;
};

// Since Windows Vista: a header of five names; rows of level, date and time,
// source, event ID, task category and the description.
constexpr ColumnShape kViewerRow[] = {{0, is_level}, {1, is_date_and_time}, {3, all_digits}};
// The older Event Viewer, with no header: date, time, source, type,
// category, event ID, user, computer, description.
constexpr ColumnShape kClassicRow[] = {{0, is_date}, {1, is_time}, {3, is_level}, {5, all_digits}};

constexpr ExportLayout kViewerLayouts[] = {
    {5, 6, kViewerRow},
    {0, 8, kClassicRow},
};

// Each column a layout looks at is among the fields its rows must have.
constexpr bool columns_within_rows(std::span<const ExportLayout> layouts) {
    for (const ExportLayout& layout : layouts)
        for (const ColumnShape& shape : layout.shapes)
            if (shape.column >= layout.row_fields) return false;
    return true;
}
static_assert(columns_within_rows(kViewerLayouts));

// The separators of the exports: CSV with commas, or with semicolons (as a
// spreadsheet of a language whose decimal mark is the comma saves it again),
// and tab-delimited text.
constexpr char kSeparators[] = {',', ';', '\t'};

bool row_fits(const std::vector<std::string_view>& fields, const ExportLayout& layout) {
    return fields.size() >= layout.row_fields &&
           std::all_of(layout.shapes.begin(), layout.shapes.end(),
                       [&](const ColumnShape& c) { return c.shape(fields[c.column]); });
}

// Whether the first lines are laid out as `layout` has them.
bool fits(const std::array<std::string, 2>& lines, char separator, const ExportLayout& layout) {
    if (layout.header_columns == 0) return row_fits(fields_of(lines[0], separator), layout);
    const auto header = fields_of(lines[0], separator);
    return header.size() == layout.header_columns &&
           std::all_of(header.begin(), header.end(), is_column_name) &&
           row_fits(fields_of(lines[1], separator), layout);
}

// Event Viewer's column names in English, which tell its export even with
// no row below them.
constexpr std::string_view kViewerColumns[] = {"Level", "Date and Time", "Source", "Event ID",
                                               "Task Category"};
// The object types PowerShell names in the first line of its CSV.
constexpr std::string_view kPowerShellTypes[] = {
    "#TYPE System.Diagnostics.EventLogEntry",
    "#TYPE System.Diagnostics.Eventing.Reader.EventLogRecord",
};

bool viewer_header(const std::vector<std::string_view>& fields) {
    return fields.size() >= std::size(kViewerColumns) &&
           std::equal(std::begin(kViewerColumns), std::end(kViewerColumns), fields.begin());
}

// PowerShell's Export-Csv without its type line: the properties of the
// objects Get-WinEvent or Get-EventLog give.
bool powershell_header(const std::vector<std::string_view>& fields) {
    return has_all(fields, {"Id", "ProviderName", "RecordId"}) ||
           has_all(fields, {"EventID", "MachineName", "EntryType", "Source"});
}

}  // namespace

bool is_text_export(std::span<const std::uint8_t> head) {
    const std::array<std::string, 2> lines = first_lines(head);
    for (const std::string_view type : kPowerShellTypes)
        if (lines[0].starts_with(type)) return true;
    for (const char separator : kSeparators) {
        const auto fields = fields_of(lines[0], separator);
        if (viewer_header(fields) || powershell_header(fields)) return true;
        for (const ExportLayout& layout : kViewerLayouts)
            if (fits(lines, separator, layout)) return true;
    }
    return false;
}

}  // namespace zivirozo::logs
