// Python access to the demo host's pass.
#include <pybind11/pybind11.h>

#include "python/src/Bindings.h"

namespace py = pybind11;

namespace pemlo_python {

void bindGrow(py::module_&) {}

}  // namespace pemlo_python
