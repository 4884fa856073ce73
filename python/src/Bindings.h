// The parts of the extension module, each adding its functions and classes to it.
#ifndef PEMLO_PYTHON_BINDINGS_H
#define PEMLO_PYTHON_BINDINGS_H

#include <pybind11/pybind11.h>

namespace pemlo_python {

// Adds pemlo.PemloError; called before the parts that derive their errors from it.
void bindErrors(pybind11::module_& m);
// The bases of one of pemlo's errors: PemloError, then the built-in exception whose meaning it shares.
pybind11::tuple errorBases(pybind11::module_& m, pybind11::handle builtin);

void bindParameters(pybind11::module_& m);
void bindCheck(pybind11::module_& m);
void bindGrow(pybind11::module_& m);
void bindLight(pybind11::module_& m);
void bindFit(pybind11::module_& m);
void bindFiles(pybind11::module_& m);

}  // namespace pemlo_python

#endif
