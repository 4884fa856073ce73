// The release of the project, as every tool's --version and the Python module say it.
#include "model/Version.h"

namespace model {

const char* version()
{
    return PEMLO_VERSION;
}

}  // namespace model
