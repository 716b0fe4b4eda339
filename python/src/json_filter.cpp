// zivirozo.JsonFilter: the log library's JSON Lines filter, one line at a
// time, for pipelines written in Python.
#include <pybind11/stl.h>

#include "binding.h"
#include "zivirozo/logs/json_filter.h"

namespace zivirozo::python {

void bind_json_filter(py::module_& module) {
    py::class_<logs::JsonEventFilter>(module, "JsonFilter")
        .def(py::init([](const std::vector<std::pair<std::string, std::string>>& fields,
                         const py::object& options) {
                 logs::JsonEventFields paths = logs::ecs_fields();
                 for (const auto& [name, path] : fields)
                     if (!logs::set_json_field(paths, name, path))
                         throw py::value_error("no such field: " + name);
                 return std::make_unique<logs::JsonEventFilter>(paths,
                                                                run_options(options).aliases);
             }),
             py::arg("fields"), py::arg("options"))
        .def(
            "filter",
            [](logs::JsonEventFilter& filter, const py::bytes& line) {
                return py::bytes(std::string(filter.filter(std::string_view(line))));
            },
            py::arg("line"))
        .def_property_readonly("lines",
                               [](const logs::JsonEventFilter& f) { return f.counts().lines; })
        .def_property_readonly("decoded",
                               [](const logs::JsonEventFilter& f) { return f.counts().decoded; })
        .def_property_readonly("malformed",
                               [](const logs::JsonEventFilter& f) { return f.counts().malformed; });
    module.def("json_field_names", [] {
        std::vector<std::string> names;
        for (const std::string_view name : logs::json_field_names()) names.emplace_back(name);
        return names;
    });
}

}  // namespace zivirozo::python
