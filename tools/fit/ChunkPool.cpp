// Threads that share the chunks of many callers' jobs.
#include "tools/fit/ChunkPool.h"

#include <algorithm>
#include <thread>

namespace fit {

namespace {

enum ChunkState : int { open, writing, written };

}  // namespace

struct ChunkPool::Job {
    std::shared_ptr<const Chunk> chunk;
    std::size_t total = 0;
    std::size_t perChunk = 0;
    int chunks = 0;
    double* out = nullptr;     // written only by the thread that moves a chunk from open to writing
    std::atomic<int> next{0};  // the first chunk no thread has taken
    std::unique_ptr<std::atomic<int>[]> state;

    std::size_t first(int c) const { return static_cast<std::size_t>(c) * perChunk; }
    std::size_t count(int c) const { return std::min(perChunk, total - first(c)); }

    // Computes chunk c and writes it unless another thread has.
    void compute(int c, std::vector<double>& buffer)
    {
        buffer.resize(perChunk);
        (*chunk)(c, buffer.data(), count(c));
        int expected = open;
        if (state[c].compare_exchange_strong(expected, writing)) {
            std::copy(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count(c)), out + first(c));
            state[c].store(written);
        }
    }

    // Computes chunks as long as some are not taken.
    void takeChunks(std::vector<double>& buffer)
    {
        for (int c = next.fetch_add(1); c < chunks; c = next.fetch_add(1)) compute(c, buffer);
    }
};

void ChunkPool::run(std::size_t total, std::size_t perChunk, std::shared_ptr<const Chunk> chunk, double* out)
{
    if (total == 0) return;
    auto job = std::make_shared<Job>();
    job->chunk = std::move(chunk);
    job->total = total;
    job->perChunk = perChunk;
    job->chunks = static_cast<int>((total + perChunk - 1) / perChunk);
    job->out = out;
    job->state = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(job->chunks));
    for (int c = 0; c < job->chunks; ++c) job->state[c].store(open);
    // Offered to the helpers only when one waits: a caller alone takes no lock.
    const bool offered = job->chunks > 1 && idle_.load() > 0;
    if (offered) {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_.push_back(job);
        ++offers_;
        opened_.notify_one();
    }
    thread_local std::vector<double> buffer;
    job->takeChunks(buffer);
    if (!offered) return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_.erase(std::find(open_.begin(), open_.end(), job));
    }
    for (int c = 0; c < job->chunks; ++c) {
        if (job->state[c].load() == open) job->compute(c, buffer);
        // Another thread is copying its values in, a few nanoseconds' work.
        while (job->state[c].load() != written) std::this_thread::yield();
    }
}

void ChunkPool::help()
{
    std::vector<double> buffer;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        std::shared_ptr<Job> job;
        for (std::size_t k = 0; k < open_.size() && !job; ++k) {
            const std::shared_ptr<Job>& candidate = open_[(turn_ + k) % open_.size()];
            if (candidate->next.load() < candidate->chunks) job = candidate;
        }
        if (!job) {
            // Nothing left to take: wait for the next job offered.
            ++idle_;
            const unsigned long seen = offers_;
            opened_.wait(lock, [&] { return closed_ || offers_ != seen; });
            --idle_;
            if (closed_) return;
            continue;
        }
        ++turn_;
        lock.unlock();
        job->takeChunks(buffer);
        job.reset();
        lock.lock();
    }
}

void ChunkPool::close()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    opened_.notify_all();
}

}  // namespace fit
