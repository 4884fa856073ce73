// Writing files atomically, all or none, with cleanup on failure and on the fatal signals.
#include "support/OutputSet.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <system_error>

#include "support/DescriptorAboveStandard.h"
#include "support/FatalSignals.h"
#include "support/QuotedInput.h"

namespace fs = std::filesystem;

namespace support {

namespace {

std::string systemError(int error)
{
    return std::strerror(error);
}

// File names are quoted longer than other input: a user needs the whole path.
std::string quotedPath(const std::string& path)
{
    return quotedInput(path, 256);
}

// A stream buffer writing to a file descriptor in large blocks; the first
// failure is kept for commit().
class FileBuffer : public std::streambuf {
public:
    explicit FileBuffer(int fd_) : fd(fd_), block(1 << 20)
    {
        setp(block.data(), block.data() + block.size());
    }
    ~FileBuffer() override { closeFile(); }

    int error() const { return failure; }

    // Writes what is buffered and closes; false on any failure.
    bool closeFile()
    {
        if (fd < 0) return failure == 0;
        drain();
        if (close(fd) != 0 && failure == 0) failure = errno;
        fd = -1;
        return failure == 0;
    }

protected:
    int_type overflow(int_type c) override
    {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        if (n > epptr() - pptr()) {
            if (!drain()) return 0;
            if (n > epptr() - pptr()) return writeAll(s, static_cast<std::size_t>(n)) ? n : 0;
        }
        std::memcpy(pptr(), s, static_cast<std::size_t>(n));
        pbump(static_cast<int>(n));
        return n;
    }

private:
    bool writeAll(const char* p, std::size_t n)
    {
        while (n > 0 && failure == 0) {
            const ssize_t w = write(fd, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                failure = w < 0 ? errno : EIO;
                break;
            }
            p += w;
            n -= static_cast<std::size_t>(w);
        }
        return failure == 0;
    }
    bool drain()
    {
        const bool ok = fd >= 0 && writeAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(block.data(), block.data() + block.size());
        return ok;
    }

    int fd;
    std::vector<char> block;
    int failure = 0;
};

// The mode any new file of the user's gets. The mask is read from /proc where it
// can be: setting it to read it back would, for that moment, give files other
// threads make (the interpreter's, say) no mask at all.
mode_t fileMode()
{
    static const mode_t mode = [] {
        mode_t mask = 0;
        bool found = false;
        if (FILE* status = std::fopen("/proc/self/status", "re")) {
            char line[256];
            unsigned value = 0;
            while (!found && std::fgets(line, sizeof line, status) != nullptr) {
                found = std::sscanf(line, "Umask: %o", &value) == 1;
            }
            std::fclose(status);
            mask = static_cast<mode_t>(value);
        }
        if (!found) {
            mask = umask(0);
            umask(mask);
        }
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

bool exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder a path's file is in: "." for a bare name.
std::string parentOf(const std::string& path)
{
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

// One spelling of where a target stands, whatever way it is written
// ("out.csv", "./out.csv", "sub/../out.csv", through a linked folder).
std::string whereItStands(const std::string& path)
{
    char resolved[PATH_MAX];
    const std::string name = fs::path(path).filename().string();
    if (realpath(parentOf(path).c_str(), resolved) == nullptr)
        return fs::absolute(path).lexically_normal().string();
    return std::string(resolved) + "/" + name;
}

std::string list(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + quotedPath(names[i]);
    return text.empty() ? "none" : text;
}

}  // namespace

struct OutputSet::Input {
    std::string path;
    bool seen = false;  // the file stood when it was named an input
    struct stat file;
};

struct OutputSet::Pending {
    std::string temporary;
    std::string final;
    std::string standing;  // whereItStands(final)
    int slot = -1;
    FileBuffer buffer;
    std::ostream stream;

    Pending(std::string temporary_, std::string final_, int fd)
        : temporary(std::move(temporary_)),
          final(std::move(final_)),
          standing(whereItStands(final)),
          buffer(fd),
          stream(&buffer)
    {
        slot = noteForRemoval(temporary, false);
    }
};

namespace {

// Why `path` may not be replaced by renaming a new file over it, or "".
// Looked at through a symlink as well: /dev/stdout names a pipe, a terminal or
// the file output is redirected to, and swapping the link itself would replace
// a link the system needs.
template <class Inputs>
std::string inTheWay(const std::string& path, const Inputs& inputs)
{
    struct stat own;
    if (lstat(path.c_str(), &own) != 0) return "";
    if (S_ISDIR(own.st_mode)) return "a folder is in the way";
    struct stat target;
    const bool linked = S_ISLNK(own.st_mode);
    if (linked && stat(path.c_str(), &target) != 0) return "";  // a dangling link is replaced
    const struct stat& file = linked ? target : own;
    if (S_ISDIR(file.st_mode)) return "it is a link to a folder";
    if (!S_ISREG(file.st_mode)) {
        return "it is not a regular file (a device, a pipe or a socket), which renaming would replace";
    }
    for (const auto& input : inputs) {
        struct stat now;
        const bool standsNow = stat(input.path.c_str(), &now) == 0 && sameFile(now, file);
        if (standsNow || (input.seen && sameFile(input.file, file))) {
            return "it is the input file " + quotedPath(input.path) + ", which the run reads";
        }
    }
    // /dev/stdout redirected to a file: the printed summary goes there, and
    // renaming would swap the link itself.
    for (const int stream : {0, 1, 2}) {
        struct stat standard;
        if (fstat(stream, &standard) == 0 && sameFile(standard, file)) {
            return "it is this program's standard input, output or error";
        }
    }
    return "";
}

}  // namespace

OutputSet::OutputSet()
{
    removeOnFatalSignals();
}

OutputSet::OutputSet(const std::string& folder_) : folder(folder_)
{
    removeOnFatalSignals();
    if (folder.empty()) throw OutputError("no output folder given (an empty name)");
    if (folder.find('\0') != std::string::npos) {
        throw OutputError("cannot use the output folder " + quotedPath(folder) +
                          ": the name holds a NUL byte");
    }
    std::error_code error;
    if (fs::is_directory(folder, error)) return;
    // The folders about to be made, deepest first, so that a failed run leaves none.
    fs::path missing = fs::absolute(folder, error).lexically_normal();
    if (!missing.has_filename()) missing = missing.parent_path();
    for (; missing.has_relative_path() && !fs::exists(fs::symlink_status(missing, error));
         missing = missing.parent_path()) {
        madeFolders.push_back(missing.string());
    }
    {
        const FatalSignalsHeld held;
        fs::create_directories(folder, error);
        for (const std::string& made : madeFolders) folderSlots.push_back(noteForRemoval(made, true));
    }
    if (error || !fs::is_directory(folder)) {
        const std::string why = error ? error.message() : "something else stands there";
        for (const int slot : folderSlots) forgetRemoval(slot);
        for (const std::string& made : madeFolders) rmdir(made.c_str());
        throw OutputError("cannot create the output folder " + quotedPath(folder) + ": " + why);
    }
}

OutputSet::~OutputSet()
{
    for (const std::unique_ptr<Pending>& p : pending) {
        p->buffer.closeFile();
        if (!committed) unlink(p->temporary.c_str());
        forgetRemoval(p->slot);
    }
    for (const int slot : folderSlots) forgetRemoval(slot);
    // rmdir removes only empty folders, and a folder holding one is not empty.
    for (const std::string& made : madeFolders) rmdir(made.c_str());
}

void OutputSet::keepOff(const std::string& input)
{
    if (input.empty()) return;
    Input in;
    in.path = input;
    in.seen = stat(input.c_str(), &in.file) == 0;
    inputs.push_back(in);
}

std::ostream& OutputSet::open(const std::string& name)
{
    const std::string final = folder.empty() ? name : (fs::path(folder) / name).string();
    const auto refuse = [&](const std::string& why) {
        return OutputError("cannot write " + quotedPath(final) + ": " + why + "; no file was changed");
    };
    const std::string file = fs::path(name).filename().string();
    if (name.empty()) throw OutputError("cannot write a file with an empty name; no file was changed");
    if (file.empty() || file == "." || file == "..") throw refuse("the name is a folder's, not a file's");
    if (name.find('\0') != std::string::npos) throw refuse("the name holds a NUL byte");
    const std::string parent = parentOf(final);
    struct stat where;
    if (stat(parent.c_str(), &where) != 0) {
        throw refuse("its folder " + quotedPath(parent) + " cannot be used: " + systemError(errno));
    }
    if (!S_ISDIR(where.st_mode)) throw refuse(quotedPath(parent) + " is not a folder");
    // Told now, not by the last rename after all the work.
    const long longestName = pathconf(parent.c_str(), _PC_NAME_MAX);
    const std::size_t nameMax = longestName > 0 ? static_cast<std::size_t>(longestName) : NAME_MAX;
    if (file.size() > nameMax) {
        throw refuse("the name is " + std::to_string(file.size()) + " bytes long, more than the " +
                     std::to_string(nameMax) + " a file name may have here");
    }
    const std::string standing = whereItStands(final);
    for (const std::unique_ptr<Pending>& p : pending) {
        if (p->standing == standing) {
            const std::string other = p->final == final ? "" : " (also as " + quotedPath(p->final) + ")";
            throw OutputError("cannot write " + quotedPath(final) + " twice: two outputs name that file" +
                              other + "; no file was changed");
        }
    }
    // A folder in the way is told at commit, with the other files written.
    struct stat own;
    const bool folderThere = lstat(final.c_str(), &own) == 0 && S_ISDIR(own.st_mode);
    const std::string blocked = folderThere ? "" : inTheWay(final, inputs);
    if (!blocked.empty()) throw refuse(blocked);
    // The temporary's name within the 255 bytes a file name may have.
    const std::string stem = file.size() <= 200 ? file : std::string("pemlo-output");
    std::string temporary = (fs::path(parent) / ("." + stem + ".tmp-XXXXXX")).string();
    // No signal between making the file and noting it for removal.
    const FatalSignalsHeld held;
    const int made = mkostemp(temporary.data(), O_CLOEXEC);
    if (made < 0) throw refuse("no temporary file can be made beside it: " + systemError(errno));
    const int fd = descriptorAboveStandard(made);
    if (fd < 0) {
        const int error = errno;
        unlink(temporary.c_str());
        throw refuse("no temporary file can be made beside it: " + systemError(error));
    }
    fchmod(fd, fileMode());
    pending.push_back(std::make_unique<Pending>(temporary, final, fd));
    return pending.back()->stream;
}

void OutputSet::check()
{
    for (const std::unique_ptr<Pending>& p : pending) {
        p->stream.flush();
        if (!p->buffer.closeFile()) {
            throw OutputError("writing " + quotedPath(p->final) +
                              " failed: " + systemError(p->buffer.error()) + "; no file was changed");
        }
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const Pending& p = *pending[i];
        const std::string blocked = inTheWay(p.final, inputs);
        if (!blocked.empty()) {
            throw OutputError("cannot write " + quotedPath(p.final) + ": " + blocked +
                              "; no file was changed");
        }
        // Two names of one file (a hard link): the second rename would undo the first.
        struct stat mine;
        if (stat(p.final.c_str(), &mine) != 0) continue;
        for (std::size_t k = 0; k < i; ++k) {
            struct stat other;
            if (stat(pending[k]->final.c_str(), &other) == 0 && sameFile(mine, other)) {
                throw OutputError("cannot write " + quotedPath(p.final) + ": it is the same file as " +
                                  quotedPath(pending[k]->final) +
                                  ", which is written too; no file was changed");
            }
        }
    }
}

void OutputSet::commit()
{
    check();
    const FatalSignalsHeld held;
    enum class Done { swapped, created, replaced };
    std::vector<Done> done;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const Pending& p = *pending[i];
        const bool had = exists(p.final);
        int result = renameat2(AT_FDCWD, p.temporary.c_str(), AT_FDCWD, p.final.c_str(),
                               had ? RENAME_EXCHANGE : RENAME_NOREPLACE);
        Done how = had ? Done::swapped : Done::created;
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system that cannot swap: a plain rename, which cannot be undone.
            result = std::rename(p.temporary.c_str(), p.final.c_str());
            how = Done::replaced;
        }
        if (result == 0) {
            done.push_back(how);
            continue;
        }
        const std::string why = systemError(errno);
        // Undo what can be undone, newest first.
        std::vector<std::string> fresh;
        for (std::size_t k = done.size(); k-- > 0;) {
            const Pending& q = *pending[k];
            const bool undone = done[k] == Done::swapped ? renameat2(AT_FDCWD, q.temporary.c_str(), AT_FDCWD,
                                                                     q.final.c_str(), RENAME_EXCHANGE) == 0
                                : done[k] == Done::created
                                    ? std::rename(q.final.c_str(), q.temporary.c_str()) == 0
                                    : false;
            if (!undone) fresh.insert(fresh.begin(), q.final);
        }
        std::vector<std::string> old;
        for (const std::unique_ptr<Pending>& q : pending) {
            if (std::find(fresh.begin(), fresh.end(), q->final) == fresh.end()) old.push_back(q->final);
        }
        throw OutputError("cannot rename " + quotedPath(p.temporary) + " to " + quotedPath(p.final) + ": " +
                          why + "; new: " + list(fresh) +
                          "; unchanged (old content, or still absent): " + list(old));
    }
    // The temporary names now hold the old contents of the swapped files.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (done[i] == Done::swapped) unlink(pending[i]->temporary.c_str());
    }
    committed = true;
}

std::vector<std::string> OutputSet::paths() const
{
    std::vector<std::string> result;
    for (const std::unique_ptr<Pending>& p : pending) result.push_back(p->final);
    return result;
}

}  // namespace support
