// Handing blocks of rows to the sinks' threads.
#include "tools/grow/ParallelFan.h"

namespace grow {

namespace {

// Records the pass's calls as events in a block, then queues each sealed block to one thread per
// sink, which replays the events in order. The lanes share a sealed block read-only, so its rows
// are copied once however many sinks there are. One mutex guards the queues, `failure` and
// `stopped`; `filling` and `currentAxis` are touched by the calling thread alone and need no lock.
// A sink's exception is kept in `failure` and thrown again from publish or endRun.
constexpr std::size_t elementsPerBlock = 4096;
// Counts blocks waiting in one lane's queue; the block a thread is replaying has already left it.
constexpr std::size_t blocksAhead = 32;

}  // namespace

struct ParallelFan::Block {
    enum class Type : unsigned char { beginTime, axis, element, endAxis, endTime, endRun };
    struct Event {
        Type type;
        int index;    // the axis or element, in this block
        double time;  // of beginTime and endTime
    };
    std::vector<Event> events;
    std::vector<AxisRow> axes;
    std::vector<ElementRow> elements;
    // Indices stay valid if `axes` grows and moves its rows, which pointers would not.
    std::vector<int> elementAxis;  // index in axes, until sealed

    // Room for a block's rows and one long axis past them, so that filling it moves no row.
    Block()
    {
        events.reserve(2 * elementsPerBlock);
        axes.reserve(elementsPerBlock / 4);
        // Room for 4096 + 512 = 4608 rows. With axes of 30 elements, the 137th ends at 4110 and
        // the block is sealed there.
        elements.reserve(elementsPerBlock + elementsPerBlock / 8);
        elementAxis.reserve(elementsPerBlock + elementsPerBlock / 8);
    }
};

struct ParallelFan::Lane {
    ElementSink* sink;
    std::deque<std::shared_ptr<const Block>> queue;  // a null block: no more rows
    std::condition_variable ready;
    std::thread thread;
};

ParallelFan::ParallelFan(std::vector<ElementSink*> sinks) : filling(std::make_unique<Block>())
{
    for (ElementSink* sink : sinks) {
        lanes.push_back(std::make_unique<Lane>());
        lanes.back()->sink = sink;
    }
    for (const std::unique_ptr<Lane>& owned : lanes) {
        // The thread keeps this plain pointer; the Lane sits behind a unique_ptr, so its address
        // never changes.
        Lane* lane = owned.get();
        lane->thread = std::thread([this, lane] {
            bool failed = false;
            for (;;) {
                std::shared_ptr<const Block> block;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    lane->ready.wait(lock, [&] { return !lane->queue.empty() || stopped; });
                    // Reached with an empty queue only when `stopped` is set, since the wait ends
                    // for no other reason.
                    if (lane->queue.empty()) return;
                    block = lane->queue.front();
                    lane->queue.pop_front();
                    space.notify_all();
                }
                if (!block) return;
                // A lane whose sink threw keeps taking blocks without replaying them, so it still
                // reaches the null block that ends it.
                if (failed) continue;
                try {
                    ElementSink& s = *lane->sink;
                    for (const Block::Event& e : block->events) {
                        switch (e.type) {
                            case Block::Type::beginTime:
                                s.beginTime(e.time, e.index);
                                break;
                            case Block::Type::axis:
                                s.axis(block->axes[e.index]);
                                break;
                            case Block::Type::element:
                                s.element(block->elements[e.index]);
                                break;
                            case Block::Type::endAxis:
                                s.endAxis(block->axes[e.index]);
                                break;
                            case Block::Type::endTime:
                                s.endTime(e.time);
                                break;
                            case Block::Type::endRun:
                                s.endRun();
                                break;
                        }
                    }
                } catch (...) {
                    failed = true;
                    std::lock_guard<std::mutex> lock(mutex);
                    if (!failure) failure = std::current_exception();
                    // Wakes a publish that waits for room, so that it sees the failure instead of
                    // waiting on.
                    space.notify_all();
                }
            }
        });
    }
}

ParallelFan::~ParallelFan()
{
    stopAll(false);
}

void ParallelFan::beginTime(double time, int timeIndex)
{
    filling->events.push_back({Block::Type::beginTime, timeIndex, time});
}

void ParallelFan::axis(const AxisRow& axis)
{
    currentAxis = static_cast<int>(filling->axes.size());
    filling->axes.push_back(axis);
    filling->events.push_back({Block::Type::axis, currentAxis, 0.0});
}

void ParallelFan::element(const ElementRow& element)
{
    // Blocks are sealed between axes only, so the element's axis is in this block.
    filling->events.push_back({Block::Type::element, static_cast<int>(filling->elements.size()), 0.0});
    filling->elements.push_back(element);
    filling->elementAxis.push_back(currentAxis);
}

void ParallelFan::endAxis(const AxisRow&)
{
    filling->events.push_back({Block::Type::endAxis, currentAxis, 0.0});
    // Sealing waits for the end of an axis, so a block may run past 4096 elements but never splits
    // an axis from its elements.
    if (filling->elements.size() >= elementsPerBlock) seal();
}

void ParallelFan::endTime(double time)
{
    filling->events.push_back({Block::Type::endTime, 0, time});
    seal();
}

void ParallelFan::seal()
{
    if (filling->events.empty()) return;
    // The block's rows stay where they are from now on: point them at their axes.
    for (std::size_t i = 0; i < filling->elements.size(); ++i) {
        filling->elements[i].axisRow = &filling->axes[filling->elementAxis[i]];
    }
    // The block changes owner but not address, so the axisRow pointers just set remain good. A
    // fresh `filling` is in place before publish, which may throw.
    std::shared_ptr<const Block> block(std::move(filling));
    filling = std::make_unique<Block>();
    publish(std::move(block));
}

void ParallelFan::publish(std::shared_ptr<const Block> block)
{
    std::unique_lock<std::mutex> lock(mutex);
    // One full queue holds up the caller even when the other lanes have room, so the slowest sink
    // sets the pace.
    space.wait(lock, [&] {
        if (failure) return true;
        for (const std::unique_ptr<Lane>& lane : lanes) {
            if (lane->queue.size() >= blocksAhead) return false;
        }
        return true;
    });
    if (failure) {
        // rethrow locks the same mutex, which is not recursive, so it must be released first.
        lock.unlock();
        rethrow();
    }
    for (const std::unique_ptr<Lane>& lane : lanes) {
        lane->queue.push_back(block);
        lane->ready.notify_one();
    }
}

void ParallelFan::endRun()
{
    filling->events.push_back({Block::Type::endRun, 0, 0.0});
    seal();
    // The null block goes behind the endRun event, so each lane replays everything queued before
    // its thread ends. Only after the joins is `failure` final.
    stopAll(true);
    rethrow();
}

void ParallelFan::stopAll(bool drain)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const std::unique_ptr<Lane>& lane : lanes) {
            if (drain) {
                lane->queue.push_back(nullptr);
            } else {
                lane->queue.clear();
            }
            lane->ready.notify_one();
        }
        // Set under the mutex, so a lane cannot check its wait condition and fall asleep between
        // the change and the notify.
        if (!drain) stopped = true;
    }
    for (const std::unique_ptr<Lane>& lane : lanes) {
        // After endRun the threads are already joined, and the destructor's call passes over them
        // here.
        if (lane->thread.joinable()) lane->thread.join();
    }
}

void ParallelFan::rethrow()
{
    std::exception_ptr e;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // `failure` is not cleared, so later calls that publish throw it again.
        e = failure;
    }
    if (e) std::rethrow_exception(e);
}

}  // namespace grow
