// The parts of the extension module, each adding its functions and classes to it.
#ifndef PEMLO_PYTHON_BINDINGS_H
#define PEMLO_PYTHON_BINDINGS_H

#include <pybind11/pybind11.h>

namespace pemlo_python {

void bindParameters(pybind11::module_& m);
void bindCheck(pybind11::module_& m);
void bindGrow(pybind11::module_& m);
void bindLight(pybind11::module_& m);
void bindFit(pybind11::module_& m);
void bindFiles(pybind11::module_& m);

}  // namespace pemlo_python

#endif
