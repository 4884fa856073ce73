// Threads that share the chunks of many callers' jobs: the starts of a fit evaluate
// their leaves in chunks that any idle thread may take.
#ifndef PEMLO_FIT_CHUNK_POOL_H
#define PEMLO_FIT_CHUNK_POOL_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace fit {

class ChunkPool {
public:
    // Computes the `count` values of one chunk into `values`, from what the function holds itself.
    using Chunk = std::function<void(int chunk, double* values, std::size_t count)>;

    // Fills out[0 .. total) chunk by chunk, `perChunk` values each (the last
    // maybe fewer), on the caller and on whichever idle threads join in. A chunk
    // a helper has taken but not finished when the caller runs out of chunks is
    // computed again by the caller instead of waited for: on a busy machine the
    // helper may be off its core for a time slice. So `chunk` must give the same
    // values wherever it runs, and it may still run (its values then unused)
    // after run() returns: it must hold by value what it reads, or read what
    // outlives the pool.
    void run(std::size_t total, std::size_t perChunk, std::shared_ptr<const Chunk> chunk, double* out);

    // Takes chunks of the callers' jobs until close() is called.
    void help();

    // Lets the helpers return.
    void close();

private:
    struct Job;

    std::mutex mutex_;
    std::condition_variable opened_;
    std::vector<std::shared_ptr<Job>> open_;  // jobs helpers may join
    std::size_t turn_ = 0;                    // which open job the next helper joins
    unsigned long offers_ = 0;                // jobs offered so far
    std::atomic<int> idle_{0};                // helpers waiting for a job
    bool closed_ = false;
};

}  // namespace fit

#endif
