// StartPlugin with an allocation failure injected at each allocation in turn:
// the failure reaches the caller, no handler stays registered, nothing leaks.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "CountingAllocator.h"
#include "PluginChannels.h"
#include "PluginLibrary.h"
#include "plugin/Pemlo.h"

namespace {

const std::string exampleFile = PEMLO_EXAMPLES_DIR "/pemlo.param";

// Sweeps stop here at the latest; construction makes a few dozen allocations.
constexpr std::size_t sweepLimit = 10000;

// Also the exit status of a child: clear of 1, which the sanitizers exit with
// after a report.
enum class Attempt {
    failedCleanly = 40,  // bad_alloc reached the caller, no handler left registered
    noFailureFired,      // construction made fewer allocations than asked: the sweep is over
    failureSwallowed,    // the allocation failed, yet StartPlugin returned an object
    subscriberLeft,      // bad_alloc reached the caller, but a handler is still registered
    otherException,      // something other than std::bad_alloc came out
    liveMemoryLeft,      // more memory in use after the failed call than before it
};

const char* nameOf(Attempt a)
{
    switch (a) {
        case Attempt::failedCleanly:
            return "failed cleanly";
        case Attempt::noFailureFired:
            return "no failure fired";
        case Attempt::failureSwallowed:
            return "allocation failure swallowed, object returned";
        case Attempt::subscriberLeft:
            return "a handler stayed registered";
        case Attempt::otherException:
            return "an exception other than std::bad_alloc";
        case Attempt::liveMemoryLeft:
            return "memory left allocated";
    }
    return "?";
}

int owner;

// One StartPlugin call with the n-th allocation failing.
Attempt attemptStart(const PluginLibrary& plugin, std::size_t n)
{
    PemloPlugin* built = nullptr;
    CountingAllocator::failAfter(n);
    try {
        built = plugin.start(exampleFile, &owner);
    } catch (const std::bad_alloc&) {
        CountingAllocator::disarm();
        return activeSubscribersOnPluginChannels() == 0 ? Attempt::failedCleanly : Attempt::subscriberLeft;
    } catch (...) {
        CountingAllocator::disarm();
        return Attempt::otherException;
    }
    CountingAllocator::disarm();
    const bool fired = CountingAllocator::fired();
    delete built;
    return fired ? Attempt::failureSwallowed : Attempt::noFailureFired;
}

// One attempt in a child process that has made no allocation for the plug-in or
// its channels before: every first allocation of a channel is reached in the
// state in which the host first reaches it. The child reports by exit status;
// under AddressSanitizer its exit also runs the leak check.
int attemptInFreshProcess(const PluginLibrary& plugin, std::size_t n)
{
    std::fflush(nullptr);
    std::cout.flush();
    const pid_t child = fork();
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, STDOUT_FILENO);  // the load line, once per attempt
        std::exit(static_cast<int>(attemptStart(plugin, n)));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

std::string describe(std::size_t n, int status)
{
    std::ostringstream out;
    out << "allocation " << n << ": ";
    if (status >= static_cast<int>(Attempt::failedCleanly) &&
        status <= static_cast<int>(Attempt::liveMemoryLeft)) {
        out << nameOf(static_cast<Attempt>(status));
    } else if (status >= 1000) {
        out << "child killed by signal " << status - 1000;
    } else {
        out << "child exit status " << status << " (a sanitizer report is on stderr)";
    }
    return out.str();
}

}  // namespace

TEST(AllocationFailure, EveryFailingAllocationInAFreshProcessReachesTheCallerAndLeavesNoHandler)
{
    // Nothing of the plug-in's runs before this: loading runs none of its code.
    const PluginLibrary plugin;
    std::size_t n = 0;
    std::string faults;
    for (; n < sweepLimit; ++n) {
        const int status = attemptInFreshProcess(plugin, n);
        if (status == static_cast<int>(Attempt::noFailureFired)) break;
        if (status != static_cast<int>(Attempt::failedCleanly)) faults += describe(n, status) + "\n";
    }
    ASSERT_LT(n, sweepLimit) << "construction never ran out of allocations to fail";
    EXPECT_GT(n, 4u) << "fewer allocations than handlers: the failures do not reach the plug-in";
    std::cout << "allocation points covered in fresh processes: " << n << std::endl;
    EXPECT_EQ(faults, "");
}

TEST(AllocationFailure, EveryFailingAllocationAfterWarmUpReleasesAllItTook)
{
    const PluginLibrary plugin;
    // A first full construction creates the channels and the stream library's
    // lasting caches, so that afterwards every allocation must be given back.
    delete plugin.start(exampleFile, &owner);
    cullPluginChannels();

    std::size_t n = 0;
    std::string faults;
    for (; n < sweepLimit; ++n) {
        const std::size_t before = CountingAllocator::live();
        Attempt result = attemptStart(plugin, n);
        if (result == Attempt::noFailureFired) break;
        cullPluginChannels();  // withdrawn handlers leave inactive entries until an erase pass
        if (result == Attempt::failedCleanly && CountingAllocator::live() != before)
            result = Attempt::liveMemoryLeft;
        if (result != Attempt::failedCleanly) faults += describe(n, static_cast<int>(result)) + "\n";
    }
    ASSERT_LT(n, sweepLimit);
    std::cout << "allocation points covered after warm-up: " << n << std::endl;
    EXPECT_EQ(faults, "");
}
