// pemlo-check's core as a library: check one parameter file, get its findings or a starting file.
#include "tools/check/Check.h"

#include <sstream>

#include "model/ParameterFile.h"
#include "model/ParameterText.h"
#include "tools/check/CheckedFile.h"
#include "tools/check/EntryNotes.h"

namespace check {

std::vector<Finding> checkParameterFile(const std::string& path, const HostPlant* plant)
{
    return findProblems(checkFile(path), plant);
}

// The entries' examples read as a file, then written by the one writer, which
// also proves that the text reads back.
std::string parameterFileTemplate()
{
    std::string examples;
    for (int number = 1; number <= parameterEntryCount; ++number) {
        examples += std::string(parameterEntry(number).label) + " " + entryNotes(number).example + "\n";
    }
    std::istringstream in(examples);
    model::Parameters parameters;
    readParameters(in, parameters);
    return model::parameterText(parameters);
}

}  // namespace check
