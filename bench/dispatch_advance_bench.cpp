// The channel's two walks against each other, which set the size from which
// notify() walks along the checked path (detail::walk_along_path_from):
//
//   pemlo_advance_bench [--rounds R] [--batch-us U]   times the pairs below
//   pemlo_advance_bench --count CASE MESSAGES          sends MESSAGES messages of one case
//   pemlo_advance_bench --list                         names the cases
//
// Cases are WALK/all/N (null owner) or WALK/owner/N (the filter runs, every
// subscriber matches), on the dispatch benchmarks' subscribers: walk/path and
// walk/refind are the two walks alone, notify is the channel's notify() and
// notify/refind is notify() as it was, the re-finding walk then the erase pass.
// Each pair is timed as bench/pair_driver.cpp does, A, B, B, A in batches of
// about U microseconds a round, and one JSON line gives the median of the
// rounds' ratios A / B, the lowest and highest, and each side's median time a
// message. --count builds the case the same way for any count, so under
// callgrind the difference of two counts over the difference of the messages
// is the instructions of one message.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "bench/channel_ladder.h"
#include "bench/dispatch_fixtures.h"

namespace {

enum class Walk { path, refind, notify, notifyRefind, unchecked };

struct CaseName {
    Walk walk;
    const char* name;
};
const CaseName walks[] = {
    {Walk::path, "walk/path"},
    {Walk::refind, "walk/refind"},
    {Walk::notify, "notify"},
    {Walk::notifyRefind, "notify/refind"},
    {Walk::unchecked, "walk/unchecked"},
};

// One case on the dispatch channel, whose subscribers the caller keeps alive.
class Sender {
public:
    Sender(Walk walk_, bool withOwner) : walk(walk_), owner(withOwner ? subscriberOwner() : nullptr) {}

    void send()
    {
        DispatchChannel& channel = *DispatchChannel::instance();
        const auto call = [this](DispatchSubscriber* s) { ladder::isolatedCall(s, msg, &record); };
        switch (walk) {
            case Walk::path:
                Felkan::detail::walk_along_path(channel.get_subscriber_map(), owner, call);
                break;
            case Walk::refind:
                Felkan::detail::walk_refinding(channel.get_subscriber_map(), owner, call);
                break;
            case Walk::notify:
                channel.notify(msg, &record, owner);
                break;
            case Walk::unchecked:
                ladder::isolatedWalk(channel, msg, &record, owner);
                break;
            case Walk::notifyRefind:
                Felkan::detail::walk_refinding(channel.get_subscriber_map(), owner, call);
                channel.cull_unregistered_subscribers();
                break;
        }
    }

    double seconds(long messages)
    {
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < messages; ++i) send();
        benchmark::ClobberMemory();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        return took.count();
    }

private:
    Walk walk;
    void* owner;
    DispatchMessage msg;
    DispatchRecord record;
};

std::string caseName(const CaseName& w, bool withOwner, int n)
{
    return std::string(w.name) + (withOwner ? "/owner/" : "/all/") + std::to_string(n);
}

// The sizes timed and counted: the dispatch tables' from 16 on, and between them
// where the walks cross.
constexpr int advanceSizes[] = {16, 64, 128, 256, 1024, 4096};

// Large cases need a few messages in a row before they run as in a long run.
constexpr long minimumBatch = 16;

long messagesFor(Sender& sender, double seconds)
{
    long messages = 1;
    while (messages < (1L << 40)) {
        const double took = sender.seconds(messages);
        if (took >= seconds / 4) return std::max(minimumBatch, static_cast<long>(messages * seconds / took));
        messages *= 4;
    }
    return messages;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2;
}

void timePair(const CaseName& a, const CaseName& b, bool withOwner, int n, int rounds, double batchSeconds)
{
    const SubscriberSet set(n, subscriberOwner());
    Sender senderA(a.walk, withOwner);
    Sender senderB(b.walk, withOwner);
    const long messagesA = messagesFor(senderA, batchSeconds);
    const long messagesB = messagesFor(senderB, batchSeconds);
    std::vector<double> ratios, secondsA, secondsB;
    for (int round = -1; round < rounds; ++round) {  // round -1 warms up
        const double a1 = senderA.seconds(messagesA);
        const double b1 = senderB.seconds(messagesB);
        const double b2 = senderB.seconds(messagesB);
        const double a2 = senderA.seconds(messagesA);
        if (round < 0) continue;
        const double perA = (a1 + a2) / (2.0 * messagesA);
        const double perB = (b1 + b2) / (2.0 * messagesB);
        ratios.push_back(perA / perB);
        secondsA.push_back(perA);
        secondsB.push_back(perB);
    }
    const auto [lowest, highest] = std::minmax_element(ratios.begin(), ratios.end());
    std::cout << "{\"pair\": \"" << caseName(a, withOwner, n) << " / " << caseName(b, withOwner, n)
              << "\", \"ratio\": " << median(ratios) << ", \"lowest\": " << *lowest
              << ", \"highest\": " << *highest << ", \"a_ns\": " << median(secondsA) * 1e9
              << ", \"b_ns\": " << median(secondsB) * 1e9 << ", \"rounds\": " << rounds << "}" << std::endl;
}

int usage()
{
    std::cerr << "usage: pemlo_advance_bench [--rounds R] [--batch-us U] | --count CASE MESSAGES | --list\n";
    return 2;
}

// Sends `messages` messages of the case named `name`; false if there is none.
bool count(const std::string& name, long messages)
{
    for (const int n : advanceSizes) {
        for (const bool withOwner : {false, true}) {
            for (const CaseName& w : walks) {
                if (caseName(w, withOwner, n) != name) continue;
                const SubscriberSet set(n, subscriberOwner());
                Sender sender(w.walk, withOwner);
                for (long i = 0; i < messages; ++i) sender.send();
                return true;
            }
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--list") {
        for (const int n : advanceSizes)
            for (const bool withOwner : {false, true})
                for (const CaseName& w : walks) std::cout << caseName(w, withOwner, n) << '\n';
        return 0;
    }
    if (!args.empty() && args[0] == "--count") {
        if (args.size() != 3) return usage();
        char* end = nullptr;
        const long messages = std::strtol(args[2].c_str(), &end, 10);
        if (end == args[2].c_str() || *end != '\0' || messages < 0) return usage();
        if (count(args[1], messages)) return 0;
        std::cerr << "pemlo_advance_bench: no case named " << args[1] << '\n';
        return 2;
    }
    int rounds = 40;
    double batchSeconds = 1e-3;
    for (std::size_t i = 0; i < args.size(); i += 2) {
        if ((args[i] != "--rounds" && args[i] != "--batch-us") || i + 1 == args.size()) return usage();
        char* end = nullptr;
        const double value = std::strtod(args[i + 1].c_str(), &end);
        if (end == args[i + 1].c_str() || *end != '\0' || !(value >= 1 && value <= 1e7)) return usage();
        if (args[i] == "--rounds") rounds = static_cast<int>(value);
        if (args[i] == "--batch-us") batchSeconds = value * 1e-6;
    }
    for (const int n : advanceSizes) {
        for (const bool withOwner : {false, true}) {
            timePair(walks[0], walks[1], withOwner, n, rounds, batchSeconds);
            timePair(walks[2], walks[3], withOwner, n, rounds, batchSeconds);
            timePair(walks[4], walks[1], withOwner, n, rounds, batchSeconds);
        }
    }
    return 0;
}
