// Writing the tool's files atomically, with cleanup on failure and on SIGINT or SIGTERM.
#include "tools/grow/OutputSet.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <system_error>

namespace fs = std::filesystem;

namespace grow {

namespace {

std::string systemError(int error) { return std::strerror(error); }

// The names a signal handler removes: fixed storage, written before the count
// that makes them visible.
constexpr int cleanupSlots = 64;
constexpr std::size_t cleanupPathMax = 4096;
char cleanupPaths[cleanupSlots][cleanupPathMax];
volatile sig_atomic_t cleanupLive[cleanupSlots];
// The folders a set made, deepest first, removed when empty.
constexpr int folderSlots = 16;
char cleanupFolders[folderSlots][cleanupPathMax];
volatile sig_atomic_t cleanupFolderCount = 0;

extern "C" void removeAndDie(int signal)
{
    for (int i = 0; i < cleanupSlots; ++i) {
        if (cleanupLive[i]) unlink(cleanupPaths[i]);
    }
    for (int i = 0; i < cleanupFolderCount; ++i) rmdir(cleanupFolders[i]);
    ::signal(signal, SIG_DFL);
    raise(signal);
}

int registerCleanup(const std::string& path)
{
    if (path.size() >= cleanupPathMax) return -1;
    for (int i = 0; i < cleanupSlots; ++i) {
        if (cleanupLive[i]) continue;
        std::memcpy(cleanupPaths[i], path.c_str(), path.size() + 1);
        cleanupLive[i] = 1;
        return i;
    }
    return -1;
}

void releaseCleanup(int slot)
{
    if (slot >= 0) cleanupLive[slot] = 0;
}

void installHandlers()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = removeAndDie;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// SIGINT and SIGTERM wait while the files are renamed.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t both;
        sigemptyset(&both);
        sigaddset(&both, SIGINT);
        sigaddset(&both, SIGTERM);
        sigprocmask(SIG_BLOCK, &both, &saved);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved, nullptr); }

private:
    sigset_t saved;
};

// A stream buffer writing to a file descriptor in large blocks; the first
// failure is kept for commit().
class FileBuffer : public std::streambuf {
public:
    explicit FileBuffer(int fd_) : fd(fd_), block(1 << 20) { setp(block.data(), block.data() + block.size()); }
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

mode_t fileMode()
{
    static const mode_t mode = [] {
        const mode_t mask = umask(0);
        umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

bool exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// Why `path` may not be replaced by renaming a new file over it, or "".
// Looked at through a symlink as well: /dev/stdout names a pipe, a terminal or
// the file output is redirected to, and swapping the link itself would replace
// a link the system needs.
std::string inTheWay(const std::string& path, const std::vector<std::string>& inputs)
{
    struct stat own;
    if (lstat(path.c_str(), &own) != 0) return "";
    if (S_ISDIR(own.st_mode)) return "a folder is in the way";
    struct stat target;
    const bool linked = S_ISLNK(own.st_mode);
    if (linked && stat(path.c_str(), &target) != 0) return "";  // a dangling link is replaced
    const struct stat& file = linked ? target : own;
    if (!S_ISREG(file.st_mode)) {
        return "it is not a regular file (a device, a pipe or a socket), which renaming would replace";
    }
    const auto same = [&](const struct stat& other) {
        return other.st_dev == file.st_dev && other.st_ino == file.st_ino;
    };
    for (const std::string& input : inputs) {
        struct stat in;
        if (stat(input.c_str(), &in) == 0 && same(in)) return "it is the input file '" + input + "'";
    }
    // /dev/stdout redirected to a file: the printed summary goes there, and
    // renaming would swap the link itself.
    for (const int stream : {0, 1, 2}) {
        struct stat standard;
        if (fstat(stream, &standard) == 0 && same(standard)) {
            return "it is this program's standard input, output or error";
        }
    }
    return "";
}

std::string list(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
    return text.empty() ? "none" : text;
}

}  // namespace

struct OutputSet::Pending {
    std::string temporary;
    std::string final;
    int slot = -1;
    FileBuffer buffer;
    std::ostream stream;

    Pending(std::string temporary_, std::string final_, int fd)
        : temporary(std::move(temporary_)), final(std::move(final_)), buffer(fd), stream(&buffer)
    {
        slot = registerCleanup(temporary);
    }
};

OutputSet::OutputSet(const std::string& folder_) : folder(folder_)
{
    installHandlers();
    std::error_code error;
    if (fs::is_directory(folder, error)) return;
    // The folders about to be made, deepest first, so that a failed run leaves none.
    fs::path missing = fs::absolute(folder, error).lexically_normal();
    if (!missing.has_filename()) missing = missing.parent_path();
    for (; missing.has_relative_path() && !fs::exists(missing, error); missing = missing.parent_path()) {
        madeFolders.push_back(missing.string());
    }
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder)) {
        const std::string why = error.message();
        for (const std::string& made : madeFolders) rmdir(made.c_str());
        throw OutputError("cannot create the output folder '" + folder + "': " + why);
    }
    int noted = 0;
    for (const std::string& made : madeFolders) {
        if (noted == folderSlots || made.size() >= cleanupPathMax) break;
        std::memcpy(cleanupFolders[noted++], made.c_str(), made.size() + 1);
    }
    cleanupFolderCount = noted;
}

OutputSet::~OutputSet()
{
    for (const std::unique_ptr<Pending>& p : pending) {
        p->buffer.closeFile();
        if (!committed) unlink(p->temporary.c_str());
        releaseCleanup(p->slot);
    }
    cleanupFolderCount = 0;
    // rmdir removes only empty folders, and a folder holding one is not empty.
    for (const std::string& made : madeFolders) rmdir(made.c_str());
}

void OutputSet::keepOff(const std::string& input) { inputs.push_back(input); }

std::ostream& OutputSet::open(const std::string& name)
{
    const std::string final = (fs::path(folder) / name).string();
    for (const std::unique_ptr<Pending>& p : pending) {
        if (p->final == final) {
            throw OutputError("cannot write '" + final + "' twice: two outputs have that name; no file was changed");
        }
    }
    // A folder in the way is told at commit, with the other files written.
    struct stat own;
    const bool folderThere = lstat(final.c_str(), &own) == 0 && S_ISDIR(own.st_mode);
    const std::string blocked = folderThere ? "" : inTheWay(final, inputs);
    if (!blocked.empty()) throw OutputError("cannot write '" + final + "': " + blocked + "; no file was changed");
    std::string temporary = (fs::path(folder) / ("." + name + ".tmp-XXXXXX")).string();
    // No signal between making the file and noting it for removal.
    const SignalsHeld held;
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) throw OutputError("cannot make a temporary file for '" + final + "': " + systemError(errno));
    fchmod(fd, fileMode());
    pending.push_back(std::make_unique<Pending>(temporary, final, fd));
    return pending.back()->stream;
}

void OutputSet::check()
{
    for (const std::unique_ptr<Pending>& p : pending) {
        p->stream.flush();
        if (!p->buffer.closeFile()) {
            throw OutputError("writing '" + p->final + "' failed: " + systemError(p->buffer.error()) +
                              "; no file was changed");
        }
    }
    for (const std::unique_ptr<Pending>& p : pending) {
        const std::string blocked = inTheWay(p->final, inputs);
        if (!blocked.empty()) {
            throw OutputError("cannot write '" + p->final + "': " + blocked + "; no file was changed");
        }
    }
}

void OutputSet::commit()
{
    check();
    const SignalsHeld held;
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
            const bool undone = done[k] == Done::swapped
                                    ? renameat2(AT_FDCWD, q.temporary.c_str(), AT_FDCWD, q.final.c_str(),
                                                RENAME_EXCHANGE) == 0
                                : done[k] == Done::created ? std::rename(q.final.c_str(), q.temporary.c_str()) == 0
                                                           : false;
            if (!undone) fresh.insert(fresh.begin(), q.final);
        }
        std::vector<std::string> old;
        for (const std::unique_ptr<Pending>& q : pending) {
            if (std::find(fresh.begin(), fresh.end(), q->final) == fresh.end()) old.push_back(q->final);
        }
        throw OutputError("cannot rename '" + p.temporary + "' to '" + p.final + "': " + why + "; new: " +
                          list(fresh) + "; unchanged (old content, or still absent): " + list(old));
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

}  // namespace grow
