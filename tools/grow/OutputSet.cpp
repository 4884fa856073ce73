// Writing the tool's files atomically.
#include "tools/grow/OutputSet.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace grow {

OutputSet::OutputSet(const std::string& folder_) : folder(folder_)
{
    std::error_code error;
    if (fs::is_directory(folder, error)) return;
    madeFolder = fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder)) {
        throw OutputError("cannot create the output folder '" + folder + "': " + error.message());
    }
}

OutputSet::~OutputSet()
{
    std::error_code error;
    if (!committed) {
        for (const Pending& p : pending) fs::remove(p.temporary, error);
    }
    if (madeFolder && fs::is_empty(folder, error)) fs::remove(folder, error);
}

void OutputSet::write(const std::string& name, const std::function<void(std::ostream&)>& writer)
{
    const std::string final = (fs::path(folder) / name).string();
    const std::string temporary = (fs::path(folder) / ("." + name + ".tmp-" + std::to_string(getpid()))).string();
    pending.push_back({temporary, final});
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) throw OutputError("cannot write '" + temporary + "'");
    writer(out);
    out.flush();
    if (!out) throw OutputError("writing '" + temporary + "' failed");
    out.close();
    if (out.fail()) throw OutputError("closing '" + temporary + "' failed");
}

void OutputSet::commit()
{
    for (const Pending& p : pending) {
        if (std::rename(p.temporary.c_str(), p.final.c_str()) != 0) {
            throw OutputError("cannot rename '" + p.temporary + "' to '" + p.final + "'");
        }
    }
    committed = true;
}

std::vector<std::string> OutputSet::paths() const
{
    std::vector<std::string> result;
    for (const Pending& p : pending) result.push_back(p.final);
    return result;
}

}  // namespace grow
