// Reading the parameter file into a plug-in object's fields, through the model's reader.
#ifndef PEMLO_PARAMETER_FILE_H
#define PEMLO_PARAMETER_FILE_H

#include <iosfwd>
#include <vector>

#include "model/ParameterFile.h"
#include "model/Parameters.h"

class PemloPlugin;

// The plug-in object's seventeen parameter fields as model::Parameters, and back.
model::Parameters parametersOf(const PemloPlugin& plugin);
void setParameters(PemloPlugin& plugin, const model::Parameters& parameters);

// Reads entries 1 to 17 from `in` into the fields of `plugin`, as the model's
// reader reads them (model/ParameterFile.h): a field keeps its value where
// reading stopped before it.
ParameterReadReport readParameters(std::istream& in, PemloPlugin& plugin);
ParameterReadReport readParameters(std::istream& in, PemloPlugin& plugin, std::vector<ParameterItem>& items);

#endif
