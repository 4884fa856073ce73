// The groups of benchmarks the table is made of, registered in this order.
#ifndef PEMLO_BENCH_SETS_H
#define PEMLO_BENCH_SETS_H

// Subscribers per channel in the dispatch benchmarks, and threads sending positions.
inline constexpr int dispatchSizes[6] = {1, 4, 16, 64, 256, 4096};
inline constexpr int threadCounts[4] = {1, 2, 4, 8};
// Subscribers on a channel with every other one withdrawn before each message;
// the restarting erase pass, quadratic, runs at the smaller sizes only.
inline constexpr int withdrawnSizes[2] = {6000, 60000};
inline constexpr int restartingUpTo = 6000;

// Every case of bench/case_list.h, then the withdrawn entries.
void registerCaseBenchmarks();
void registerThreadBenchmarks();
// Present when the demo host's geometry pass is built.
void registerPlantBenchmarks();

#endif
