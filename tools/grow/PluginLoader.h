// Loading libPemlo.so.0 as the host does and starting one plug-in object.
#ifndef PEMLO_GROW_PLUGIN_LOADER_H
#define PEMLO_GROW_PLUGIN_LOADER_H

#include <stdexcept>
#include <string>
#include <vector>

class PemloPlugin;

namespace grow {

// The plug-in cannot be used; the message says which file and why.
class PluginError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The plug-in loaded but reported that it could not use its parameter file.
class ParameterFileError : public PluginError {
public:
    using PluginError::PluginError;
};

// The first of `candidates` that exists. Throws PluginError naming every path
// tried when none does.
std::string findPlugin(const std::vector<std::string>& candidates);

// The library opened with RTLD_NOW | RTLD_LOCAL and the object its StartPlugin
// returned, deleted with the loader. The library stays mapped until the
// process ends: the channels' exit handlers live in it.
class LoadedPlugin {
public:
    // Opens `path` and looks up StartPlugin. Throws PluginError telling a missing
    // file from one that will not load or lacks the entry point, with dlerror().
    explicit LoadedPlugin(const std::string& path);
    ~LoadedPlugin();
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    // Calls StartPlugin once with the parameter file's path and the host's owner.
    // What the plug-in writes on standard error meanwhile is caught: a line of
    // its own ("PemloPlugin: ...") means it could not use the file, and is
    // thrown as a ParameterFileError; anything else is passed on.
    PemloPlugin* start(const std::string& parameterFile, void* owner);

    const std::string& path() const { return libraryPath; }

private:
    using StartFunction = PemloPlugin* (*)(const std::string&, void*);

    std::string libraryPath;
    void* handle = nullptr;
    StartFunction startPlugin = nullptr;
    PemloPlugin* object = nullptr;
};

}  // namespace grow

#endif
