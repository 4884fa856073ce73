// The plug-in's parameter fields by entry of the parameter file, for reading, setting, copying and writing them.
#ifndef PEMLO_PYTHON_PARAMETER_FIELDS_H
#define PEMLO_PYTHON_PARAMETER_FIELDS_H

#include <cstdint>

#include "plugin/Pemlo.h"

namespace pemlo_python {

enum class FieldKind { integer, real, table };

// One entry of the file and the member of PemloPlugin it fills; exactly one
// member pointer is set, the one of `kind`.
struct ParameterField {
    int entry;
    FieldKind kind;
    std::int64_t PemloPlugin::*integer;
    float PemloPlugin::*real;
    Pemloparameter PemloPlugin::*table;
};

// Entry 1 to 17 (index 0 is entry 1).
const ParameterField& parameterField(int entry);

// Every parameter of `from` into `to`; the handlers stay those of `to`.
void copyParameters(const PemloPlugin& from, PemloPlugin& to);

}  // namespace pemlo_python

#endif
