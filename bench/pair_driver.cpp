// Times pairs of cases side by side: `pemlo_pairs [--rounds R] [--batch-us U] 'A / B'...`
// (each argument two case names joined by " / "), or `pemlo_pairs --list`.
//
// The machines we measure on change speed from one second to the next (shared
// hosts, clock changes), so two cases timed seconds apart do not give a ratio
// that another run reproduces. Here both cases of a pair are built, then each
// round times A, B, B, A in batches of about U microseconds, and the round's
// ratio is A's time a message over B's: a drift slower than a round falls on
// both sides alike. Two cases on the dispatch channel walk the one map they
// share. For each pair one JSON line gives the median of the rounds' ratios
// and each side's median time a message.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/case_list.h"

namespace {

// One built case: sends `messages` messages and gives their seconds.
class Timed {
public:
    virtual ~Timed() = default;
    virtual double send(long messages) = 0;
};

template <class Case, class... Args>
class TimedCase : public Timed {
public:
    explicit TimedCase(Args... args) : c(args...) {}
    double send(long messages) override
    {
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < messages; ++i) c.send();
        benchmark::ClobberMemory();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        return took.count();
    }

private:
    Case c;
};

using Maker = std::function<std::unique_ptr<Timed>()>;

std::map<std::string, Maker> cases()
{
    std::map<std::string, Maker> all;
    forEachCase([&](auto of, const std::string& name, auto... args) {
        all[name] = [=] {
            return std::make_unique<TimedCase<typename decltype(of)::type, decltype(args)...>>(args...);
        };
    });
    return all;
}

// Large cases need a few messages in a row before their walk runs as it does
// in a long run (caches, branch history); each batch sends at least these.
constexpr long minimumBatch = 16;

// Messages that take about `seconds` in one batch, and at least minimumBatch.
long messagesFor(Timed& run, double seconds)
{
    long messages = 1;
    while (messages < (1L << 40)) {
        const double took = run.send(messages);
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

void timePair(const std::string& pair, const Maker& makeA, const Maker& makeB, int rounds,
              double batchSeconds)
{
    const std::unique_ptr<Timed> a = makeA();
    const std::unique_ptr<Timed> b = makeB();
    const long messagesA = messagesFor(*a, batchSeconds);
    const long messagesB = messagesFor(*b, batchSeconds);
    std::vector<double> ratios, secondsA, secondsB;
    for (int round = -1; round < rounds; ++round) {  // round -1 warms up
        const double a1 = a->send(messagesA);
        const double b1 = b->send(messagesB);
        const double b2 = b->send(messagesB);
        const double a2 = a->send(messagesA);
        if (round < 0) continue;
        const double perA = (a1 + a2) / (2.0 * messagesA);
        const double perB = (b1 + b2) / (2.0 * messagesB);
        ratios.push_back(perA / perB);
        secondsA.push_back(perA);
        secondsB.push_back(perB);
    }
    std::cout << "{\"pair\": \"" << pair << "\", \"ratio\": " << median(ratios)
              << ", \"a_ns\": " << median(secondsA) * 1e9 << ", \"b_ns\": " << median(secondsB) * 1e9
              << ", \"rounds\": " << rounds << "}" << std::endl;
}

int usage()
{
    std::cerr << "usage: pemlo_pairs [--rounds R] [--batch-us U] 'A / B'... | --list\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::map<std::string, Maker> all = cases();
    int rounds = 40;
    double batchSeconds = 1e-3;
    struct Pair {
        std::string name;
        const Maker* a;
        const Maker* b;
    };
    std::vector<Pair> pairs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--list") {
            for (const auto& entry : all) std::cout << entry.first << '\n';
            return 0;
        }
        if ((arg == "--rounds" || arg == "--batch-us") && i + 1 < argc) {
            char* end = nullptr;
            const double value = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || !(value >= 1 && value <= 1e7)) return usage();
            if (arg == "--rounds") rounds = static_cast<int>(value);
            if (arg == "--batch-us") batchSeconds = value * 1e-6;
            continue;
        }
        // Every pair is checked before any is timed.
        const std::size_t split = arg.find(" / ");
        const auto a = split == std::string::npos ? all.end() : all.find(arg.substr(0, split));
        const auto b = split == std::string::npos ? all.end() : all.find(arg.substr(split + 3));
        if (a == all.end() || b == all.end()) {
            std::cerr << "pemlo_pairs: not two known cases joined by ' / ': " << arg << '\n';
            return 2;
        }
        pairs.push_back({arg, &a->second, &b->second});
    }
    if (pairs.empty()) return usage();
    for (const Pair& pair : pairs) timePair(pair.name, *pair.a, *pair.b, rounds, batchSeconds);
    return 0;
}
