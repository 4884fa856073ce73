// Reading the parameter file as the plug-in will, then loading the plug-in and starting it.
#include "tools/grow/PluginLoader.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "model/ParameterFile.h"
#include "plugin/Pemlo.h"

namespace grow {

namespace {

// Brings one plug-in object to life in steps: findPlugin settles the path, the LoadedPlugin
// constructor opens the library and looks up StartPlugin, and start calls it and keeps the object
// for the destructor. readParameterFile needs no loader, so a bad file can be reported before any
// plug-in code runs on it. Failures leave as PluginError or the class derived from it.
std::string lastDlError()
{
    // dlerror returns null when nothing is pending, and a std::string must not be built from null.
    const char* e = dlerror();
    return e != nullptr ? e : "no reason given";
}

}  // namespace

std::string findPlugin(const std::vector<std::string>& candidates)
{
    std::string tried;
    for (const std::string& path : candidates) {
        struct stat info;
        if (stat(path.c_str(), &info) == 0) return path;
        // The reason is copied out at once, since later calls may overwrite errno.
        const std::string reason = std::strerror(errno);
        tried += "\n  " + path + " (" + reason + ")";
    }
    throw PluginError("no plug-in file found; looked for:" + tried +
                      "\nbuild it with 'cmake --build --preset default' or name it with --plugin PATH");
}

LoadedPlugin::LoadedPlugin(const std::string& path) : libraryPath(path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        throw PluginError("no plug-in file at " + path + " (" + std::strerror(errno) + ")");
    }
    // Drops any older message, so lastDlError reports this dlopen and not an earlier failure.
    dlerror();
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        throw PluginError("the plug-in " + path + " exists but will not load: " + lastDlError());
    dlerror();
    void* entry = dlsym(handle, "StartPlugin");
    if (entry == nullptr) {
        throw PluginError("the plug-in " + path +
                          " loaded but has no StartPlugin entry point: " + lastDlError());
    }
    startPlugin = reinterpret_cast<StartFunction>(entry);
}

LoadedPlugin::~LoadedPlugin()
{
    // Deleting null does nothing, which covers a loader never started. The handle stays open
    // because the object's destructor is code in the library.
    delete object;
}

model::Parameters readParameterFile(const std::string& path)
{
    model::Parameters parameters;
    ParameterReadReport report;
    std::ifstream file(path.c_str(), std::ios::in);
    if (file.is_open()) {
        report = readParameters(file, parameters);
    } else {
        report.stop = ParameterReadStop::cannotOpen;
    }
    if (report.failed()) {
        throw ParameterFileError("the plug-in could not use its parameter file:\n  " +
                                 describeParameterProblem(path, report));
    }
    return parameters;
}

PemloPlugin* LoadedPlugin::start(const std::string& parameterFile, void* owner)
{
    PemloPlugin* made = nullptr;
    try {
        made = startPlugin(parameterFile, owner);
    } catch (const std::exception& e) {
        throw PluginError("the plug-in's StartPlugin failed: " + std::string(e.what()));
    } catch (...) {
        throw PluginError("the plug-in's StartPlugin failed with an exception that is not a standard one");
    }
    if (made == nullptr) throw PluginError("the plug-in's StartPlugin returned no object");
    // Start once per loader: the destructor deletes only the pointer kept here.
    object = made;
    return object;
}

}  // namespace grow
