// Reading the parameter file as the plug-in will, then loading libPemlo.so.0 as the host does and starting
// one plug-in object.
#ifndef PEMLO_GROW_PLUGIN_LOADER_H
#define PEMLO_GROW_PLUGIN_LOADER_H

#include <stdexcept>
#include <string>
#include <vector>

#include "model/Parameters.h"

class PemloPlugin;

namespace grow {

// The plug-in cannot be used; the message says which file and why.
class PluginError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The parameter file is one the plug-in could not use.
class ParameterFileError : public PluginError {
public:
    using PluginError::PluginError;
};

// The file at `path` read with the model's reader, the plug-in's own, before the
// plug-in is started on it. Throws ParameterFileError with the plug-in's own
// diagnostic line when it cannot be opened or does not read whole.
model::Parameters readParameterFile(const std::string& path);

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

    // Calls StartPlugin once with the parameter file's path and the host's owner;
    // read the file with readParameterFile first, which says what is wrong with it.
    // Throws PluginError when StartPlugin throws or returns no object.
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
