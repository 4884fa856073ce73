// Opens the built plug-in the way the host does and finds its entry point.
#include "PluginLibrary.h"

#include <dlfcn.h>

#include <stdexcept>

PluginLibrary::PluginLibrary(const char* path)
    : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)), startPlugin(nullptr)
{
    if (handle == nullptr) throw std::runtime_error(std::string("dlopen: ") + dlerror());
    startPlugin = reinterpret_cast<StartFunction>(dlsym(handle, "StartPlugin"));
    if (startPlugin == nullptr) throw std::runtime_error(std::string("dlsym StartPlugin: ") + dlerror());
}

void* PluginLibrary::symbol(const char* name) const
{
    return dlsym(handle, name);
}
