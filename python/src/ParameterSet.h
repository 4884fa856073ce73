// A parameter set as Python holds it: the model's parameters, with what reading its file gave: labels and the
// read report.
#ifndef PEMLO_PYTHON_PARAMETER_SET_H
#define PEMLO_PYTHON_PARAMETER_SET_H

#include <string>

#include "model/ParameterText.h"

namespace pemlo_python {

// How reading a parameter file went, as Python sees it.
struct ReadOutcome {
    std::string stop = "complete";  // as the checker names it: complete, endOfFile, notANumber, ...
    int entry = 0;                  // where reading stopped, 0 when nothing stopped it
    int line = 0;                   // line of the file from 1 where it stopped, 0 when there is none
    std::string word;               // the item that could not be read
    std::string message;            // the plug-in's own diagnostic line, empty when reading went well
    int entriesRead = 0;
};

class ParameterSet {
public:
    // The fields the plug-in holds before it reads a file.
    ParameterSet() = default;
    // Reads the bytes of the file `path` with the model's reader, the plug-in's
    // own; never throws for a bad file.
    static ParameterSet fromBytes(const std::string& path, const std::string& bytes);

    ParameterSet copy() const;

    // What the plug-in holds after reading the file.
    model::Parameters& plugin() { return object; }
    const model::Parameters& plugin() const { return object; }

    std::string path;           // the file read, empty for one built in memory
    model::EntryLabels labels;  // as they stood in the file
    ReadOutcome outcome;

private:
    model::Parameters object;
};

}  // namespace pemlo_python

#endif
