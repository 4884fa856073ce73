// Runs one case under Google Benchmark: built once per run, one send() per iteration.
#ifndef PEMLO_BENCH_RUN_CASE_H
#define PEMLO_BENCH_RUN_CASE_H

#include <benchmark/benchmark.h>
#include <exception>
#include <string>

template <class Case, class... Args>
void runCase(benchmark::State& state, Args... args)
{
    try {
        Case c(args...);
        for (auto _ : state) c.send();
        state.SetItemsProcessed(state.iterations());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// Registers a case under `name`, in nanoseconds per message.
template <class Case, class... Args>
benchmark::internal::Benchmark* registerCase(const std::string& name, Args... args)
{
    return benchmark::RegisterBenchmark(name.c_str(), &runCase<Case, Args...>, args...)
        ->Unit(benchmark::kNanosecond);
}

#endif
