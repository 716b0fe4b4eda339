#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "zivirozo/logs/input.h"

namespace zivirozo::logs {
namespace {

// The first line of a text in UTF-8 or UTF-16 (with a byte-order mark, or
// told by its zero bytes), as ASCII: a character beyond it reads as '?'.
std::string first_line(std::span<const std::uint8_t> head) {
    std::size_t at = 0, width = 1;
    bool big_endian = false;
    if (head.size() >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        at = 3;
    } else if (head.size() >= 2 && head[0] == 0xFF && head[1] == 0xFE) {
        at = 2, width = 2;
    } else if (head.size() >= 2 && head[0] == 0xFE && head[1] == 0xFF) {
        at = 2, width = 2, big_endian = true;
    } else if (head.size() >= 2 && head[1] == 0) {
        width = 2;
    } else if (head.size() >= 2 && head[0] == 0) {
        width = 2, big_endian = true;
    }
    std::string line;
    for (; at + width <= head.size(); at += width) {
        const std::uint8_t low = width == 1 ? head[at] : head[at + (big_endian ? 1 : 0)];
        const std::uint8_t high = width == 1 ? 0 : head[at + (big_endian ? 0 : 1)];
        if (high == 0 && (low == '\n' || low == '\r')) break;
        line += high == 0 && low < 0x80 ? static_cast<char>(low) : '?';
    }
    return line;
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

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The columns Event Viewer writes first since Windows Vista.
constexpr std::string_view kViewerColumns[] = {"Level", "Date and Time", "Source", "Event ID",
                                               "Task Category"};
// An event's type as the older Event Viewer writes it in its fourth column.
constexpr std::string_view kClassicTypes[] = {"Error", "Warning", "Information", "Success Audit",
                                              "Failure Audit"};
// The object types PowerShell names in the first line of its CSV.
constexpr std::string_view kPowerShellTypes[] = {
    "#TYPE System.Diagnostics.EventLogEntry",
    "#TYPE System.Diagnostics.Eventing.Reader.EventLogRecord",
};

bool viewer_header(const std::vector<std::string_view>& fields) {
    return fields.size() >= std::size(kViewerColumns) &&
           std::equal(std::begin(kViewerColumns), std::end(kViewerColumns), fields.begin());
}

// The older Event Viewer writes no header: date, time, source, type,
// category, event, user, computer, description.
bool classic_row(const std::vector<std::string_view>& fields) {
    return fields.size() >= 8 &&
           std::find(std::begin(kClassicTypes), std::end(kClassicTypes), fields[3]) !=
               std::end(kClassicTypes) &&
           all_digits(fields[5]) && fields[1].find(':') != std::string_view::npos &&
           fields[0].find_first_of("0123456789") != std::string_view::npos;
}

// PowerShell's Export-Csv without its type line: the properties of the
// objects Get-WinEvent or Get-EventLog give.
bool powershell_header(const std::vector<std::string_view>& fields) {
    return has_all(fields, {"Id", "ProviderName", "RecordId"}) ||
           has_all(fields, {"EventID", "MachineName", "EntryType", "Source"});
}

}  // namespace

bool is_text_export(std::span<const std::uint8_t> head) {
    const std::string line = first_line(head);
    for (const std::string_view type : kPowerShellTypes)
        if (line.rfind(type, 0) == 0) return true;
    for (const char separator : {',', '\t'}) {
        const auto fields = fields_of(line, separator);
        if (viewer_header(fields) || classic_row(fields) || powershell_header(fields)) return true;
    }
    return false;
}

}  // namespace zivirozo::logs
