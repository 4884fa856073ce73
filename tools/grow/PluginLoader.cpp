// Loading the plug-in and catching what it reports about its parameter file.
#include "tools/grow/PluginLoader.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

#include "plugin/Pemlo.h"

namespace grow {

namespace {

std::string lastDlError()
{
    const char* e = dlerror();
    return e != nullptr ? e : "no reason given";
}

// Standard error sent to a temporary file for as long as the object lives.
class CapturedStandardError {
public:
    CapturedStandardError()
    {
        file = std::tmpfile();
        if (file == nullptr) return;
        std::cerr.flush();
        std::fflush(stderr);
        saved = dup(2);
        if (saved < 0 || dup2(fileno(file), 2) < 0) restore();
    }
    ~CapturedStandardError()
    {
        restore();
        if (file != nullptr) std::fclose(file);
    }
    CapturedStandardError(const CapturedStandardError&) = delete;
    CapturedStandardError& operator=(const CapturedStandardError&) = delete;

    // Puts standard error back and returns what was written to it meanwhile.
    std::string finish()
    {
        restore();
        std::string text;
        if (file == nullptr) return text;
        std::rewind(file);
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
        return text;
    }

private:
    void restore()
    {
        if (saved < 0) return;
        std::cerr.flush();
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        saved = -1;
    }

    std::FILE* file = nullptr;
    int saved = -1;
};

}  // namespace

std::string findPlugin(const std::vector<std::string>& candidates)
{
    std::string tried;
    for (const std::string& path : candidates) {
        struct stat info;
        if (stat(path.c_str(), &info) == 0) return path;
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
    dlerror();
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) throw PluginError("the plug-in " + path + " exists but will not load: " + lastDlError());
    dlerror();
    void* entry = dlsym(handle, "StartPlugin");
    if (entry == nullptr) {
        throw PluginError("the plug-in " + path + " loaded but has no StartPlugin entry point: " + lastDlError());
    }
    startPlugin = reinterpret_cast<StartFunction>(entry);
}

LoadedPlugin::~LoadedPlugin() { delete object; }

PemloPlugin* LoadedPlugin::start(const std::string& parameterFile, void* owner)
{
    CapturedStandardError captured;
    PemloPlugin* made = nullptr;
    try {
        made = startPlugin(parameterFile, owner);
    } catch (const std::exception& e) {
        const std::string text = captured.finish();
        std::cerr << text;
        throw PluginError("the plug-in's StartPlugin failed: " + std::string(e.what()));
    } catch (...) {
        // Standard error is still redirected here: give it back before saying why.
        const std::string text = captured.finish();
        std::cerr << text;
        throw PluginError("the plug-in's StartPlugin failed with an exception that is not a standard one");
    }
    const std::string text = captured.finish();

    std::istringstream lines(text);
    std::string line;
    std::string report;
    std::string other;
    while (std::getline(lines, line)) {
        if (line.rfind("PemloPlugin: ", 0) == 0) {
            report += (report.empty() ? "" : "\n") + line;
        } else {
            other += line + "\n";
        }
    }
    std::cerr << other;
    if (!report.empty()) {
        delete made;
        throw ParameterFileError("the plug-in could not use its parameter file:\n  " + report);
    }
    if (made == nullptr) throw PluginError("the plug-in's StartPlugin returned no object");
    object = made;
    return object;
}

}  // namespace grow
