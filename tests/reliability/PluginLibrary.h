// Opens the built plug-in the way the host does and finds its entry point.
#ifndef PEMLO_RELIABILITY_PLUGIN_LIBRARY_H
#define PEMLO_RELIABILITY_PLUGIN_LIBRARY_H

#include <string>

class PemloPlugin;

// dlopen(RTLD_NOW | RTLD_LOCAL) of the plug-in file, StartPlugin by dlsym. The
// library stays loaded: its channel objects are unique symbols, which makes it
// unloadable anyway, and the host never unloads it either.
class PluginLibrary {
public:
    using StartFunction = PemloPlugin* (*)(const std::string&, void*);

    // Throws std::runtime_error with the loader's message when the file or the
    // entry point cannot be found.
    explicit PluginLibrary(const char* path = PEMLO_PLUGIN_FILE);

    PemloPlugin* start(const std::string& param, void* owner) const { return startPlugin(param, owner); }
    // Any other exported symbol, or nullptr.
    void* symbol(const char* name) const;

private:
    void* handle;
    StartFunction startPlugin;
};

#endif
