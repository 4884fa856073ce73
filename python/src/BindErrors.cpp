// pemlo.PemloError, the one base of the errors the package raises of its own, and the bases each of them
// takes.
#include <Python.h>

#include <pybind11/pybind11.h>

#include "python/src/Bindings.h"

namespace py = pybind11;

namespace pemlo_python {

void bindErrors(py::module_& m)
{
    PyObject* base = PyErr_NewExceptionWithDoc(
        "pemlo.PemloError",
        "The base of every error pemlo raises of its own: a plug-in that will not load, parameters or a\n"
        "plant it cannot use, a grown element that is not a number, an output not written, a light or a\n"
        "fit refused. Each one also derives from the built-in exception whose meaning it shares\n"
        "(RuntimeError, ValueError, ArithmeticError or OSError). A bad argument raises the built-in\n"
        "TypeError or ValueError, and a file that cannot be opened the built-in OSError.",
        PyExc_Exception, nullptr);
    if (base == nullptr) throw py::error_already_set();
    m.attr("PemloError") = py::reinterpret_steal<py::object>(base);
}

py::tuple errorBases(py::module_& m, py::handle builtin)
{
    return py::make_tuple(m.attr("PemloError"), builtin);
}

}  // namespace pemlo_python
