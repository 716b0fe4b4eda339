// The columns of the package's DataFrames (pandas and Dask alike), made in
// C++ from the log library's field table: numbers and times as numpy arrays,
// the fields of few values as category codes, the other texts as one list of
// str per column. zivirozo/__init__.py puts the frame together.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "binding.h"
#include "zivirozo/logs/duplicates.h"
#include "zivirozo/logs/fields.h"

namespace zivirozo::python {

class EventColumns {
  public:
    // `drop_duplicates`: a decoded event read before, in any input added, is
    // left out, as the tool leaves it out over the same inputs.
    explicit EventColumns(bool drop_duplicates = false);

    // The events that follow come from the input named `name`.
    void begin_input(std::string_view name) { seen_.begin_input(name); }
    // One event as a run hands it on (`text` the library's, empty unless
    // `decoded`). No Python object is touched: the GIL need not be held.
    void add(const logs::RecordView& record, bool decoded, std::string_view text);
    // One line of the JSON renderer's (a partial summary's event lines).
    void add_json(std::string_view line);

    std::size_t size() const { return rows_; }

    // {name: (dtype, parts...)} in the table's order, GIL held; see _frame()
    // in zivirozo/__init__.py for what each dtype's parts are.
    py::dict take();

  private:
    // Finds a category by a view of its text, without a string made for it.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    // One column's values, in whichever of the buffers its type uses.
    struct Column {
        std::vector<std::int64_t> numbers;        // integers, times (ns)
        std::vector<std::int32_t> codes_of_rows;  // categories: each row's code, -1 for none
        std::vector<std::uint8_t> flags;          // booleans; integers and texts: 1 where none
        std::string bytes;                        // texts, byte strings, list items, run together
        std::vector<std::uint64_t> ends;          // where each text or list item ends in `bytes`
        std::vector<std::uint32_t> items;         // text lists: how many items each row has
        std::unordered_map<std::string, std::int32_t, TextHash, std::equal_to<>>
            codes;                          // categories: each value's code
        const std::string* last = nullptr;  // the category of the row before, when it had one
        std::int32_t last_code = -1;
    };

    void text(Column& column, const logs::EventFieldRow& row, bool present, std::string_view value);
    void integer(Column& column, bool present, std::uint64_t value);
    void time(Column& column, bool present, std::int64_t seconds);
    void row_of(const logs::EventValues& values);
    template <std::size_t I>
    void add_field(const logs::EventValues& values);

    bool drop_duplicates_;
    logs::DuplicateIndex seen_;
    logs::EventValueReader reader_;
    std::vector<Column> columns_;
    std::size_t rows_ = 0;
};

void bind_columns(py::module_& module);

}  // namespace zivirozo::python
