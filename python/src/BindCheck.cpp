// Python access to the parameter-file checker: its report, as `pemlo-check --json` prints it.
#include <sstream>

#include <pybind11/pybind11.h>

#include "plant/PlantDescription.h"
#include "python/src/Bindings.h"
#include "tools/check/CheckedFile.h"
#include "tools/check/Findings.h"
#include "tools/check/JsonReport.h"

namespace py = pybind11;

namespace pemlo_python {

// Registers one function that checks a parameter file against a host plant and hands the report
// back as JSON bytes. The plant is settled first, since the findings depend on its categories; the
// parameters then come from disk or from the caller's bytes, and both routes end in the same
// report.
void bindCheck(py::module_& m)
{
    m.def(
        "_check_json",
        [](const std::string& path, const std::string& plantPath, const py::object& text) {
            // As pemlo-check's --plant: the plant file's stem and tillers, or pemlo-grow's own plant's.
            const plant::PlantDescription plant =
                plantPath.empty() ? plant::PlantDescription{} : plant::readPlantFile(plantPath);
            check::HostPlant host;
            host.origin = plantPath.empty() ? "pemlo-grow's own plant"
                                            : "the plant file '" + printableText(plantPath) + "'";
            host.mainStemCategory = plant.mainStemCategory;
            host.tillerCategory = plant.tillerCategory;
            // Only whether there are tillers is passed on, not how many: a tillerCount of 0 gives
            // false, 1 or 5 gives true.
            host.hasTillers = plant.tillerCount > 0;
            // None, not emptiness, selects the disk: empty bytes are still checked as text, with
            // path serving only as their name.
            const check::CheckedFile file =
                text.is_none() ? check::checkFile(path)
                               : check::checkText(path, py::cast<std::string>(py::bytes(text)));
            std::ostringstream out;
            check::writeJsonReport(out, file, check::findProblems(file, &host));
            // Returned as bytes, so pybind11 does not try to decode the report as UTF-8.
            return py::bytes(out.str());
        },
        py::arg("path"), py::arg("plant") = std::string(), py::arg("text") = py::none(),
        "The checker's report on `path` (or on the bytes `text`, named `path`) as JSON text, held against "
        "the\n"
        "plant file `plant` (default: pemlo-grow's).");
}

}  // namespace pemlo_python
