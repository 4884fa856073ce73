// pemlo-check's core as a library: check one parameter file, get its findings or a starting file.
#include "tools/check/Check.h"

#include "plugin/ParameterEntries.h"
#include "tools/check/CheckedFile.h"

std::vector<Finding> checkParameterFile(const std::string& path, const HostPlant* plant)
{
    return findProblems(checkFile(path), plant);
}

std::string parameterFileTemplate()
{
    std::string text;
    for (int number = 1; number <= parameterEntryCount; ++number) {
        const ParameterEntry& e = parameterEntry(number);
        text += std::string(e.label) + " " + e.example + "\n";
    }
    return text;
}
