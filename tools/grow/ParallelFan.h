// Runs several sinks at once, each on a thread of its own, fed the run's rows in blocks: the writers of a run
// work side by side.
#ifndef PEMLO_GROW_PARALLEL_FAN_H
#define PEMLO_GROW_PARALLEL_FAN_H

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/grow/ElementSink.h"

namespace grow {

// Every sink receives every call in the pass's order, on its own thread,
// shortly after the pass made it. At most `blocksAhead` blocks of rows wait
// for the slowest sink, so memory stays bounded however long the run. The
// sinks must not share state with each other or with the caller until
// endRun() returns.
class ParallelFan : public ElementSink {
public:
    explicit ParallelFan(std::vector<ElementSink*> sinks);
    // Stops the threads without waiting for the rows still queued.
    ~ParallelFan() override;
    ParallelFan(const ParallelFan&) = delete;
    ParallelFan& operator=(const ParallelFan&) = delete;

    void beginTime(double time, int timeIndex) override;
    void axis(const AxisRow& axis) override;
    void element(const ElementRow& element) override;
    void endAxis(const AxisRow& axis) override;
    void endTime(double time) override;
    // Hands endRun to every sink and waits until every sink has taken every
    // call. Throws again the first exception a sink threw (also thrown by the
    // calls above once seen).
    void endRun() override;

private:
    struct Block;
    struct Lane;

    void seal();
    void publish(std::shared_ptr<const Block> block);
    void stopAll(bool drain);
    void rethrow();

    std::vector<std::unique_ptr<Lane>> lanes;
    std::unique_ptr<Block> filling;
    int currentAxis = -1;  // in `filling`

    std::mutex mutex;
    std::condition_variable space;
    std::exception_ptr failure;
    bool stopped = false;
};

}  // namespace grow

#endif
