// Python's file access through the tools' own components: inputs read within the size cap, every output
// committed through an output set.
#include <cerrno>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "python/src/Bindings.h"
#include "support/InputFile.h"
#include "support/OutputSet.h"

namespace py = pybind11;

namespace pemlo_python {

void bindFiles(py::module_& m)
{
    // A failed call comes as the OSError of its errno (FileNotFoundError,
    // IsADirectoryError, ...); a file refused as it stands (a device, too large)
    // as a plain OSError. The message names the file either way.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const support::InputError& e) {
            const py::object error =
                e.systemError != 0 ? py::make_tuple(e.systemError, e.what()) : py::make_tuple(e.what());
            PyErr_SetObject(PyExc_OSError, error.ptr());
        }
    });

    m.def(
        "_read_input",
        [](const std::string& path, const std::string& what) {
            std::string bytes = support::readInputFile(path, what);
            return py::bytes(bytes);
        },
        py::arg("path"), py::arg("what"), "The bytes of an input file, within the tools' size cap.");
    m.def("_check_input", &support::checkInputFile, py::arg("path"), py::arg("what"),
          py::arg("largest") = support::largestInputFile,
          "Refuses, as the tools do, an input that is missing, a folder, a device or too large.");
    m.def(
        "_write_files",
        [](const std::vector<std::pair<std::string, py::bytes>>& files,
           const std::vector<std::string>& inputs) {
            std::vector<std::pair<std::string, std::string>> texts;
            for (const auto& [path, data] : files) texts.emplace_back(path, std::string(data));
            const py::gil_scoped_release released;
            support::OutputSet set;
            for (const std::string& input : inputs) set.keepOff(input);
            for (const auto& [path, text] : texts) set.open(path) << text;
            set.commit();
        },
        py::arg("files"), py::arg("inputs"),
        "Writes every (path, bytes) whole or none, as the tools write: never over a device, a pipe or an "
        "input.");
}

}  // namespace pemlo_python
