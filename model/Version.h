// The release of the project, as every tool's --version and the Python module say it.
#ifndef PEMLO_MODEL_VERSION_H
#define PEMLO_MODEL_VERSION_H

namespace model {

// "1.0.0": the project's version, set once in the top-level CMakeLists.txt.
const char* version();

}  // namespace model

#endif
