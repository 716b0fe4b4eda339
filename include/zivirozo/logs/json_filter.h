/// @file json_filter.h
/// @brief Events that log pipelines carry as JSON, one object per line, decoded in
/// passing: a line that holds an adapter event gets the decode added, as a
/// "zivirozo" object; every other line is left exactly as it came. The
/// shippers' ECS documents are understood as they stand (the winlog.* fields,
/// or the event's XML in event.original); other JSON through field paths.
#pragma once

#include "zivirozo/logs/export.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zivirozo/logs/run.h"

ZIVIROZO_LOGS_API_BEGIN
namespace zivirozo::logs {

/// Where a JSON event keeps the fields of a Windows event: paths of object
/// keys joined by dots ("winlog.event_data.Binary"); a key that holds a dot
/// itself is found too. An empty path: the event has no such field.
struct JsonEventFields {
    std::string source;      ///< the provider or source name
    std::string event_id;    ///< a number, or a string of one: the low word, or the whole ID
    std::string qualifiers;  ///< the ID's high word, where the event gives it apart
    std::string data;        ///< the data section in hex
    /// An object whose "param1", "param2", ... (or, without them, every
    /// value but the data) are the insertion strings in order; or an array.
    std::string strings;
    std::string record;    ///< the record number
    std::string computer;  ///< the computer's name
    std::string time;      ///< ISO 8601, "2024-03-01T08:00:14.000Z"
    std::string xml;       ///< the event's XML (`<Event>`), read in preference to the rest
};

/// The fields of the ECS documents Winlogbeat and Elastic Agent write.
JsonEventFields ecs_fields();

/// The names of the fields a front's options set ("source", "event-id",
/// "qualifiers", "data", "strings", "record", "computer", "time", "xml"), and
/// setting one by name; false for a name that is none of them.
std::vector<std::string_view> json_field_names();
/// Sets the field `name` ("xml", "event_id", ...) to `path`; false for an unknown name.
bool set_json_field(JsonEventFields& fields, std::string_view name, std::string path);

/// What the filter met.
struct JsonFilterCounts {
    std::uint64_t lines = 0;      ///< Lines given to it.
    std::uint64_t decoded = 0;    ///< lines given the decode
    std::uint64_t malformed = 0;  ///< not a JSON object: passed on as they came
};

/// The JSON Lines filter of `zivirozo --filter`: a line at a time, the adapter events annotated.
class JsonEventFilter {
  public:
    /// A filter that finds the events' fields by `fields`, with `aliases`.
    explicit JsonEventFilter(JsonEventFields fields = ecs_fields(),
                             std::vector<Alias> aliases = {});
    ~JsonEventFilter();
    JsonEventFilter(const JsonEventFilter&) = delete;
    JsonEventFilter& operator=(const JsonEventFilter&) = delete;

    /// The line to write for `line` (given without its line end): `line`
    /// itself, or, for an adapter event, `line` with ,"zivirozo":{...} put
    /// before its closing brace (family, adapter, kind, event code and
    /// parameter, and the library's text, as the tool's JSON Lines give
    /// them). Valid until the next call.
    std::string_view filter(std::string_view line);

    const JsonFilterCounts& counts() const;  ///< What it has met so far.

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zivirozo::logs
ZIVIROZO_LOGS_API_END
