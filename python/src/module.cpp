// The extension module behind the Python package `pemlo`.
#include <string>

#include "model/Version.h"
#include "python/src/Bindings.h"
#include "support/InstallLayout.h"

namespace {

// Its address names the file of this module.
const char moduleAnchor = 0;

}  // namespace

PYBIND11_MODULE(_pemlo, m)
{
    m.doc() =
        "The Pemlo plug-in's own code: its parameter files, laws and checker, the demo host's pass and the "
        "calibration.";
    m.attr("VERSION") = model::version();  // the project's version, from CMake
    pemlo_python::bindErrors(m);
    pemlo_python::bindParameters(m);
    pemlo_python::bindCheck(m);
    pemlo_python::bindGrow(m);
    pemlo_python::bindLight(m);
    pemlo_python::bindFit(m);
    pemlo_python::bindFiles(m);
    // The package folder holds the plug-in and the example beside this module,
    // in the build tree as where it is installed.
    const std::string folder = support::folderOfCode(&moduleAnchor);
    m.attr("BUILT_PLUGIN") = folder + "/libPemlo.so.0";
    m.attr("EXAMPLE_PARAMS") = folder + "/examples/pemlo.param";
}
