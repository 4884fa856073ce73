// Removing the temporary files and made folders when a fatal signal ends the process.
#include "support/FatalSignals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace support {

namespace {

constexpr int fatalSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,
                                SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};

// Fixed storage the handler reads: a path is written before its flag makes it visible.
constexpr int slots = 256;
constexpr std::size_t pathMax = 4096;
char paths[slots][pathMax];
volatile sig_atomic_t live[slots];     // 0 free, 1 a file, 2 a folder
pid_t owner[slots];                     // the process that noted it: a child made by fork removes none of them
std::mutex slotLock;                   // between threads noting paths; never taken by the handler

extern "C" void removeAndDie(int signal)
{
    const pid_t self = getpid();
    for (int i = 0; i < slots; ++i) {
        if (live[i] == 1 && owner[i] == self) unlink(paths[i]);
    }
    // Folders are noted deepest first; a second pass takes a parent emptied by the first.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < slots; ++i) {
            if (live[i] == 2 && owner[i] == self) rmdir(paths[i]);
        }
    }
    ::signal(signal, SIG_DFL);
    raise(signal);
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
            action.sa_handler = removeAndDie;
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
    for (int i = 0; i < slots; ++i) {
        if (live[i] != 0) continue;
        std::memcpy(paths[i], path.c_str(), path.size() + 1);
        owner[i] = getpid();
        std::atomic_signal_fence(std::memory_order_release);
        live[i] = folder ? 2 : 1;
        return i;
    }
    return -1;
}

void forgetRemoval(int slot)
{
    if (slot < 0 || slot >= slots) return;
    const std::lock_guard<std::mutex> lock(slotLock);
    live[slot] = 0;
}

FatalSignalsHeld::FatalSignalsHeld()
{
    const sigset_t set = fatalSet();
    pthread_sigmask(SIG_BLOCK, &set, &saved);
}

FatalSignalsHeld::~FatalSignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }

}  // namespace support
