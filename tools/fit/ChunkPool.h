// Threads that share the chunks of many callers' jobs: the starts of a fit evaluate
// their leaves in chunks that any idle thread may take.
#ifndef PEMLO_FIT_CHUNK_POOL_H
#define PEMLO_FIT_CHUNK_POOL_H

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace fit {

class ChunkPool {
public:
    // Runs job(0) .. job(chunks - 1) on the caller and on whichever threads help,
    // and returns when all have run. Which thread runs a chunk is not fixed:
    // each chunk must write only what is its own.
    void run(int chunks, const std::function<void(int)>& job);

    // Takes chunks of the callers' jobs until close() is called.
    void help();

    // Lets the helpers return once no chunks are open.
    void close();

private:
    struct Job {
        const std::function<void(int)>* run = nullptr;
        int chunks = 0;
        int next = 0;  // the first chunk no thread has taken
        int done = 0;
        std::condition_variable finished;
    };

    // Takes the next chunk of the first open job; `lock` is held on entry and on return.
    void runOneChunk(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable opened_;
    std::deque<Job*> open_;  // jobs with chunks not yet taken
    bool closed_ = false;
};

}  // namespace fit

#endif
