// Where an installed program finds the plug-in and the shipped example: relative to its own file, never a
// build path.
#include "support/InstallLayout.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

// PEMLO_PLUGIN_FROM_PROGRAM and PEMLO_DATA_FROM_PROGRAM: the installed plug-in
// folder and data folder relative to the programs' folder ("../lib/pemlo").

namespace support {

std::string programFolder()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    return std::filesystem::path(path).parent_path().string();
}

std::string folderOfCode(const void* code)
{
    Dl_info info;
    if (dladdr(code, &info) == 0 || info.dli_fname == nullptr) return ".";
    std::error_code error;
    const std::filesystem::path file = std::filesystem::canonical(info.dli_fname, error);
    return error ? std::string(".") : file.parent_path().string();
}

std::vector<std::string> pluginCandidates(const std::string& folder)
{
    return {folder + "/libPemlo.so.0", folder + "/" PEMLO_PLUGIN_FROM_PROGRAM "/libPemlo.so.0"};
}

std::string exampleParameterFile(const std::string& folder)
{
    return folder + "/" PEMLO_DATA_FROM_PROGRAM "/examples/pemlo.param";
}

}  // namespace support
