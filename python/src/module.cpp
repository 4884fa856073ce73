// The extension module behind the Python package `pemlo`.
#include "python/src/Bindings.h"

PYBIND11_MODULE(_pemlo, m)
{
    m.doc() = "The Pemlo plug-in's own code: its parameter files, laws and checker, the demo host's pass and the calibration.";
    pemlo_python::bindParameters(m);
    pemlo_python::bindCheck(m);
    pemlo_python::bindGrow(m);
    pemlo_python::bindFit(m);
    pemlo_python::bindFiles(m);
}
