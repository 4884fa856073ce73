// Writing files atomically, all or none, with cleanup on failure and on the fatal signals.
#include "support/OutputSet.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <system_error>
#include <thread>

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

// Bytes held for a file before they are written: large enough that a file of
// gigabytes is written in few calls, small enough that many at once cost little.
constexpr std::size_t blockSize = std::size_t(1) << 18;  // 256 KiB

// Temporary files of one set open at once. A thread that writes one more closes
// its own least recently written one first; so a set of any number of outputs
// holds at most this many descriptors and blocks, and one more per thread.
constexpr std::size_t openLimit = 16;

// ".NAME.tmp-PID-XXXXXX", the name a set gives a temporary file: true, with the
// process that made it, for a name of exactly that form.
bool temporaryName(const std::string& name, long& pid)
{
    const std::string marker = ".tmp-";
    const std::size_t random = 6;
    if (name.size() < 2 + marker.size() + 2 + random || name[0] != '.') return false;
    const std::size_t dash = name.size() - random - 1;
    if (name[dash] != '-') return false;
    for (std::size_t i = dash + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    std::size_t digits = dash;
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    if (digits == dash || dash - digits > 9 || name[digits] == '0') return false;
    if (digits < 2 + marker.size() || name.compare(digits - marker.size(), marker.size(), marker) != 0)
        return false;
    pid = std::stol(name.substr(digits, dash - digits));
    return true;
}

bool before(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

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

// The temporaries of a set that are open, and a clock for which was written last.
struct OutputSet::Pool {
    std::mutex mutex;
    std::vector<Pending*> open;
    std::atomic<std::uint64_t> clock{0};
};

// One output: its temporary file, written through a block that exists only
// while the file is open. A file is opened when first written and closed when
// its writer's thread needs the room for another, or at check(); a reopened file
// is the one made (its device and inode are compared), written on where it stopped.
// Standard output is a nameless temporary instead, copied out at commit.
struct OutputSet::Pending : public std::streambuf {
    std::string temporary;  // empty for standard output
    std::string final;
    std::string standing;  // whereItStands(final)
    int slot = -1;
    dev_t device = 0;
    ino_t inode = 0;
    Pool* pool;
    int fd = -1;
    std::unique_ptr<char[]> block;
    std::string failure;  // the first, for check()
    std::thread::id writer;
    std::uint64_t lastWritten = 0;
    // Where in the file the block's first byte goes, and the file's size as
    // written: a stream may be moved back to fill in a header (seekp).
    std::uint64_t position = 0;
    std::uint64_t extent = 0;
    std::ostream stream;

    Pending(std::string temporary_, std::string final_, const struct stat& made, Pool* pool_)
        : temporary(std::move(temporary_)),
          final(std::move(final_)),
          standing(whereItStands(final)),
          device(made.st_dev),
          inode(made.st_ino),
          pool(pool_),
          stream(this)
    {
        slot = noteForRemoval(temporary, false);
    }
    // Standard output's, on the nameless file `fd`, open until commit.
    Pending(int fd_, Pool* pool_) : final("-"), standing("-"), pool(pool_), fd(fd_), stream(this)
    {
        block.reset(new char[blockSize]);
        setp(block.get(), block.get() + blockSize);
    }
    ~Pending() override
    {
        if (fd >= 0) ::close(fd);
    }

    bool standardOutput() const { return temporary.empty(); }

    // Writes what is held and closes the file (standard output's stays open); false on any failure.
    bool finishWriting()
    {
        if (fd >= 0) {
            drain();
            if (!standardOutput()) closeFile();
        }
        return failure.empty();
    }

protected:
    int_type overflow(int_type c) override
    {
        if (!ready() || !drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return fd < 0 || drain() ? 0 : -1; }
    pos_type seekoff(off_type offset, std::ios_base::seekdir way, std::ios_base::openmode which) override
    {
        const pos_type refused(off_type(-1));
        if (!(which & std::ios_base::out)) return refused;
        const std::uint64_t here = position + static_cast<std::uint64_t>(pptr() - pbase());
        if (way == std::ios_base::cur && offset == 0) return pos_type(off_type(here));
        const off_type base = way == std::ios_base::beg   ? 0
                              : way == std::ios_base::cur ? off_type(here)
                                                          : off_type(std::max(extent, here));
        const off_type target = base + offset;
        if (target < 0 || !failure.empty()) return refused;
        if (fd >= 0 && !drain()) return refused;
        position = static_cast<std::uint64_t>(target);
        if (fd >= 0 && ::lseek(fd, target, SEEK_SET) != target) {
            fail(systemError(errno));
            return refused;
        }
        return pos_type(target);
    }
    pos_type seekpos(pos_type at, std::ios_base::openmode which) override
    {
        return seekoff(off_type(at), std::ios_base::beg, which);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        if (!ready()) return 0;
        if (n > epptr() - pptr()) {
            if (!drain()) return 0;
            if (n > epptr() - pptr()) return writeAll(s, static_cast<std::size_t>(n)) ? n : 0;
        }
        std::memcpy(pptr(), s, static_cast<std::size_t>(n));
        pbump(static_cast<int>(n));
        return n;
    }

private:
    void fail(const std::string& why)
    {
        if (failure.empty()) failure = why;
    }

    // The file open for writing, the calling thread its writer.
    bool ready()
    {
        if (fd >= 0) return true;
        if (!failure.empty()) return false;
        Pending* room = nullptr;
        {
            const std::lock_guard<std::mutex> lock(pool->mutex);
            writer = std::this_thread::get_id();
            if (pool->open.size() >= openLimit) {
                for (Pending* p : pool->open) {
                    if (p->writer == writer && (room == nullptr || p->lastWritten < room->lastWritten))
                        room = p;
                }
            }
            pool->open.push_back(this);
        }
        // Written by this thread alone, so closed by it safely.
        if (room != nullptr) room->closeFile();
        const int opened = ::open(temporary.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
        const int error = errno;
        const int above = opened < 0 ? -1 : descriptorAboveStandard(opened);
        struct stat now;
        if (above < 0 || fstat(above, &now) != 0 || now.st_dev != device || now.st_ino != inode ||
            ::lseek(above, static_cast<off_t>(position), SEEK_SET) != static_cast<off_t>(position)) {
            if (above >= 0) ::close(above);
            fail(opened < 0 ? "cannot open its temporary file again: " + systemError(error)
                            : "its temporary file " + quotedPath(temporary) + " was replaced by another");
            leavePool();
            return false;
        }
        fd = above;
        block.reset(new char[blockSize]);
        setp(block.get(), block.get() + blockSize);
        lastWritten = ++pool->clock;
        return true;
    }

    void leavePool()
    {
        const std::lock_guard<std::mutex> lock(pool->mutex);
        pool->open.erase(std::remove(pool->open.begin(), pool->open.end(), this), pool->open.end());
    }

    void closeFile()
    {
        drain();
        if (::close(fd) != 0) fail(systemError(errno));
        fd = -1;
        block.reset();
        setp(nullptr, nullptr);
        leavePool();
    }

    bool writeAll(const char* p, std::size_t n)
    {
        while (n > 0 && failure.empty()) {
            const ssize_t w = ::write(fd, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                fail(systemError(w < 0 ? errno : EIO));
                break;
            }
            p += w;
            n -= static_cast<std::size_t>(w);
            position += static_cast<std::uint64_t>(w);
            extent = std::max(extent, position);
        }
        return failure.empty();
    }
    bool drain()
    {
        const bool ok = fd >= 0 && writeAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        if (block) setp(block.get(), block.get() + blockSize);
        lastWritten = ++pool->clock;
        return ok;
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

OutputSet::OutputSet() : pool(std::make_unique<Pool>())
{
    removeOnFatalSignals();
    clock_gettime(CLOCK_REALTIME, &started);
}

OutputSet::OutputSet(const std::string& folder_) : OutputSet()
{
    folder = folder_;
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
        p->finishWriting();
        if (p->standardOutput()) continue;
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

void OutputSet::removeLeftTemporaries(const std::string& parent)
{
    char resolved[PATH_MAX];
    const std::string where = realpath(parent.c_str(), resolved) != nullptr ? resolved : parent;
    if (std::find(sweptFolders.begin(), sweptFolders.end(), where) != sweptFolders.end()) return;
    sweptFolders.push_back(where);
    DIR* listing = opendir(parent.c_str());
    if (listing == nullptr) return;
    const int at = dirfd(listing);
    while (const struct dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        long pid = 0;
        if (!temporaryName(name, pid) || pid == static_cast<long>(getpid())) continue;
        struct stat info;
        if (fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != geteuid() || !before(info.st_mtim, started))
            continue;
        // A process of that number that still runs may be writing it.
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        if (unlinkat(at, name.c_str(), 0) == 0)
            removedTemporaries.push_back((fs::path(parent) / name).string());
    }
    closedir(listing);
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
    removeLeftTemporaries(parent);
    // The temporary's name within the 255 bytes a file name may have; it names
    // this process, so that a later run can tell one left by a killed run.
    const std::string stem = file.size() <= 200 ? file : std::string("pemlo-output");
    std::string temporary =
        (fs::path(parent) / ("." + stem + ".tmp-" + std::to_string(getpid()) + "-XXXXXX")).string();
    // No signal between making the file and noting it for removal.
    const FatalSignalsHeld held;
    const int made = mkostemp(temporary.data(), O_CLOEXEC);
    if (made < 0) throw refuse("no temporary file can be made beside it: " + systemError(errno));
    struct stat info;
    if (fstat(made, &info) != 0 || fchmod(made, fileMode()) != 0 || ::close(made) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        throw refuse("no temporary file can be made beside it: " + systemError(error));
    }
    pending.push_back(std::make_unique<Pending>(temporary, final, info, pool.get()));
    return pending.back()->stream;
}

std::ostream& OutputSet::openStandardOutput()
{
    for (const std::unique_ptr<Pending>& p : pending) {
        if (p->standardOutput()) {
            throw OutputError(
                "cannot write the standard output twice: two outputs name it ('-'); no file was changed");
        }
    }
    // Held in a nameless file, so that nothing reaches standard output unless every file is written.
    const std::string scratch = fs::temp_directory_path().string();
    int fd = ::open(scratch.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        std::string name = scratch + "/.pemlo-stdout-XXXXXX";
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) unlink(name.c_str());
    }
    fd = fd < 0 ? -1 : descriptorAboveStandard(fd);
    if (fd < 0) {
        throw OutputError("cannot hold the standard output in a temporary file in " + quotedPath(scratch) +
                          ": " + systemError(errno) + "; no file was changed");
    }
    pending.push_back(std::make_unique<Pending>(fd, pool.get()));
    return pending.back()->stream;
}

void OutputSet::check()
{
    for (const std::unique_ptr<Pending>& p : pending) {
        p->stream.flush();
        if (!p->finishWriting()) {
            throw OutputError(
                "writing " +
                (p->standardOutput() ? std::string("the standard output") : quotedPath(p->final)) +
                " failed: " + p->failure + "; no file was changed");
        }
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const Pending& p = *pending[i];
        if (p.standardOutput()) continue;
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
            if (!pending[k]->standardOutput() && stat(pending[k]->final.c_str(), &other) == 0 &&
                sameFile(mine, other)) {
                throw OutputError("cannot write " + quotedPath(p.final) + ": it is the same file as " +
                                  quotedPath(pending[k]->final) +
                                  ", which is written too; no file was changed");
            }
        }
    }
}

namespace {

// The nameless file `fd` from its start onto standard output; "" or why not.
std::string copyToStandardOutput(int fd)
{
    std::cout.flush();
    std::fflush(stdout);
    std::vector<char> block(std::size_t(1) << 16);
    for (off_t at = 0;;) {
        const ssize_t got = pread(fd, block.data(), block.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return systemError(errno);
        if (got == 0) return "";
        at += got;
        for (ssize_t done = 0; done < got;) {
            const ssize_t w = ::write(1, block.data() + done, static_cast<std::size_t>(got - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return systemError(w < 0 ? errno : EIO);
            done += w;
        }
    }
}

}  // namespace

void OutputSet::commit()
{
    check();
    {
        const FatalSignalsHeld held;
        enum class Done { swapped, created, replaced, none };
        std::vector<Done> done;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            const Pending& p = *pending[i];
            if (p.standardOutput()) {
                done.push_back(Done::none);
                continue;
            }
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
                if (done[k] == Done::none) continue;
                const bool undone =
                    done[k] == Done::swapped   ? renameat2(AT_FDCWD, q.temporary.c_str(), AT_FDCWD,
                                                           q.final.c_str(), RENAME_EXCHANGE) == 0
                    : done[k] == Done::created ? std::rename(q.final.c_str(), q.temporary.c_str()) == 0
                                               : false;
                if (!undone) fresh.insert(fresh.begin(), q.final);
            }
            std::vector<std::string> old;
            for (const std::unique_ptr<Pending>& q : pending) {
                if (!q->standardOutput() && std::find(fresh.begin(), fresh.end(), q->final) == fresh.end())
                    old.push_back(q->final);
            }
            throw OutputError("cannot rename " + quotedPath(p.temporary) + " to " + quotedPath(p.final) +
                              ": " + why + "; new: " + list(fresh) +
                              "; unchanged (old content, or still absent): " + list(old));
        }
        // The temporary names now hold the old contents of the swapped files.
        for (std::size_t i = 0; i < pending.size(); ++i) {
            if (done[i] == Done::swapped) unlink(pending[i]->temporary.c_str());
        }
        committed = true;
    }
    // Standard output last: it cannot be taken back, the files can.
    for (const std::unique_ptr<Pending>& p : pending) {
        if (!p->standardOutput()) continue;
        const std::string why = copyToStandardOutput(p->fd);
        if (!why.empty()) {
            throw OutputError("cannot write the standard output: " + why +
                              (pending.size() > 1 ? " (the files are written)" : ""));
        }
    }
}

std::vector<std::string> OutputSet::paths() const
{
    std::vector<std::string> result;
    for (const std::unique_ptr<Pending>& p : pending) result.push_back(p->final);
    return result;
}

}  // namespace support
