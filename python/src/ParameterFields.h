// The plug-in's parameter fields taken together: copied and compared entry by entry.
#ifndef PEMLO_PYTHON_PARAMETER_FIELDS_H
#define PEMLO_PYTHON_PARAMETER_FIELDS_H

#include "plugin/Pemlo.h"

namespace pemlo_python {

// Every parameter of `from` into `to`; the handlers stay those of `to`.
void copyParameters(const PemloPlugin& from, PemloPlugin& to);

// True when every parameter of `a` and `b` has the same bits.
bool sameParameters(const PemloPlugin& a, const PemloPlugin& b);

}  // namespace pemlo_python

#endif
