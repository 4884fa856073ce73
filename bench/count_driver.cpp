// Sends a fixed number of messages of one benchmark case, for callgrind to
// count: `pemlo_count NAME ITERATIONS`, or `pemlo_count --list`. The case is
// built the same way for any count, so the difference of two counts divided
// by the difference of the iterations is the cost of one message alone.
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <string>

#include "bench/case_list.h"

namespace {

using Runner = std::function<void(long)>;

template <class Case, class... Args>
Runner runner(Args... args)
{
    return [=](long iterations) {
        Case c(args...);
        for (long i = 0; i < iterations; ++i) c.send();
    };
}

std::map<std::string, Runner> cases()
{
    std::map<std::string, Runner> all;
    forEachCase([&](auto of, const std::string& name, auto... args) {
        all[name] = runner<typename decltype(of)::type>(args...);
    });
    return all;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::map<std::string, Runner> all = cases();
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const auto& entry : all) std::cout << entry.first << '\n';
        return 0;
    }
    if (argc != 3) {
        std::cerr << "usage: pemlo_count NAME ITERATIONS | --list\n";
        return 2;
    }
    const auto it = all.find(argv[1]);
    char* end = nullptr;
    const long iterations = std::strtol(argv[2], &end, 10);
    if (it == all.end() || end == argv[2] || *end != '\0' || iterations < 0) {
        std::cerr << "pemlo_count: unknown case or bad count: " << argv[1] << ' ' << argv[2] << '\n';
        return 2;
    }
    it->second(iterations);
    return 0;
}
