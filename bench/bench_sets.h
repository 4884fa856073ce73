// The groups of benchmarks the table is made of, registered in this order.
#ifndef PEMLO_BENCH_SETS_H
#define PEMLO_BENCH_SETS_H

// Subscribers per channel in the dispatch benchmarks, and threads sending positions.
inline constexpr int dispatchSizes[3] = {1, 4, 64};
inline constexpr int threadCounts[4] = {1, 2, 4, 8};

void registerDispatchBenchmarks();
void registerNotificationBenchmarks();
void registerThreadBenchmarks();
// Present when the demo host's geometry pass is built.
void registerPlantBenchmarks();

#endif
