// Removing the temporary files and made folders when a fatal signal ends the process.
#include "support/FatalSignals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

namespace support {

namespace {

constexpr int fatalSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE, SIGALRM,
                                SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};

// Storage the handler reads without allocating: a path is written before its
// flag makes it visible. Blocks of slots are added as a run notes more files (a
// run per time writes hundreds at once) and kept to the end, so that a handler
// walking them never meets freed memory.
constexpr int blockSlots = 256;
constexpr std::size_t pathMax = 4096;
struct SlotBlock {
    char paths[blockSlots][pathMax];
    volatile sig_atomic_t live[blockSlots];  // 0 free, 1 a file, 2 a folder
    pid_t owner[blockSlots];  // the process that noted it: a child made by fork removes none of them
    std::atomic<SlotBlock*> next{nullptr};
};
SlotBlock firstBlock;
std::mutex slotLock;  // between threads noting paths; never taken by the handler

// A fatal signal may arrive on any thread, also on one that is not holding the
// signals while another is making a file or renaming: the holders are counted
// process-wide, and a signal that comes while one holds waits for the last to
// leave. Lock-free atomics, which a handler may use; the handler sets `dying`
// before it reads `holders` and a holder counts itself before it reads
// `dying`, so at least one of the two sees the other.
std::atomic<int> holders{0};
std::atomic<int> dying{0};  // the signal that ends the process, 0 while none came
static_assert(std::atomic<int>::is_always_lock_free, "a handler may use only lock-free atomics");

void removeAndDie(int signal)
{
    const pid_t self = getpid();
    for (SlotBlock* b = &firstBlock; b != nullptr; b = b->next.load()) {
        for (int i = 0; i < blockSlots; ++i) {
            if (b->live[i] == 1 && b->owner[i] == self) unlink(b->paths[i]);
        }
    }
    // Folders are noted deepest first; a second pass takes a parent emptied by the first.
    for (int pass = 0; pass < 2; ++pass) {
        for (SlotBlock* b = &firstBlock; b != nullptr; b = b->next.load()) {
            for (int i = 0; i < blockSlots; ++i) {
                if (b->live[i] == 2 && b->owner[i] == self) rmdir(b->paths[i]);
            }
        }
    }
    ::signal(signal, SIG_DFL);
    raise(signal);
}

extern "C" void onFatalSignal(int signal)
{
    int none = 0;
    // A second fatal signal on another thread changes nothing: the first is carried out.
    if (!dying.compare_exchange_strong(none, signal) && none != signal) signal = none;
    if (holders.load() > 0) return;  // the last holder carries it out
    removeAndDie(signal);
}

sigset_t fatalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int s : fatalSignals) sigaddset(&set, s);
    return set;
}

}  // namespace

void removeOnFatalSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int s : fatalSignals) {
            struct sigaction now;
            if (sigaction(s, nullptr, &now) != 0) continue;
            const bool plain = (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_DFL;
            if (!plain) continue;
            struct sigaction action;
            std::memset(&action, 0, sizeof action);
            action.sa_handler = onFatalSignal;
            // No second fatal signal in the middle of the cleanup.
            action.sa_mask = fatalSet();
            sigaction(s, &action, nullptr);
        }
    });
}

int noteForRemoval(const std::string& path, bool folder)
{
    if (path.size() >= pathMax || path.find('\0') != std::string::npos) return -1;
    const std::lock_guard<std::mutex> lock(slotLock);
    int index = 0;
    for (SlotBlock* b = &firstBlock;; b = b->next.load(), index += blockSlots) {
        for (int i = 0; i < blockSlots; ++i) {
            if (b->live[i] != 0) continue;
            std::memcpy(b->paths[i], path.c_str(), path.size() + 1);
            b->owner[i] = getpid();
            std::atomic_thread_fence(std::memory_order_release);
            b->live[i] = folder ? 2 : 1;
            return index + i;
        }
        if (b->next.load() == nullptr) {
            SlotBlock* more = new (std::nothrow) SlotBlock;
            if (more == nullptr) return -1;
            b->next.store(more);
        }
    }
}

void forgetRemoval(int slot)
{
    if (slot < 0) return;
    const std::lock_guard<std::mutex> lock(slotLock);
    SlotBlock* b = &firstBlock;
    for (; b != nullptr && slot >= blockSlots; slot -= blockSlots) b = b->next.load();
    if (b != nullptr) b->live[slot] = 0;
}

FatalSignalsHeld::FatalSignalsHeld()
{
    const sigset_t set = fatalSet();
    pthread_sigmask(SIG_BLOCK, &set, &saved);
    holders.fetch_add(1);
    if (dying.load() != 0) {
        // The process is ending by a signal another thread took: it makes nothing more.
        holders.fetch_sub(1);
        for (;;) pause();
    }
}

FatalSignalsHeld::~FatalSignalsHeld()
{
    if (holders.fetch_sub(1) == 1 && dying.load() != 0) removeAndDie(dying.load());
    // A signal raised above, or one that came to this thread while held, ends the process here.
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace support
