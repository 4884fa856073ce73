// Python access to the parameter-file checker: its report, as `pemlo-check --json` prints it.
#include <sstream>

#include <pybind11/pybind11.h>

#include "python/src/Bindings.h"
#include "tools/check/CheckedFile.h"
#include "tools/check/Findings.h"
#include "tools/check/JsonReport.h"

namespace py = pybind11;

namespace pemlo_python {

void bindCheck(py::module_& m)
{
    m.def(
        "_check_json",
        [](const std::string& path) {
            const CheckedFile file = checkFile(path);
            std::ostringstream out;
            writeJsonReport(out, file, findProblems(file));
            return py::bytes(out.str());
        },
        py::arg("path"), "The checker's report on `path` as JSON text.");
}

}  // namespace pemlo_python
