// A plug-in whose StartPlugin throws something that is not a standard exception, for pemlo-grow's tests.
#include <string>

class PemloPlugin;

extern "C" PemloPlugin* StartPlugin(const std::string&, void*)
{
    throw 42;
}
