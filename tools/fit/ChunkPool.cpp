// Threads that share the chunks of many callers' jobs.
#include "tools/fit/ChunkPool.h"

namespace fit {

void ChunkPool::runOneChunk(std::unique_lock<std::mutex>& lock)
{
    Job& job = *open_.front();
    const int chunk = job.next++;
    if (job.next == job.chunks) open_.pop_front();
    lock.unlock();
    (*job.run)(chunk);
    lock.lock();
    // The caller waits for this under the lock, so that the job outlives every use here.
    if (++job.done == job.chunks) job.finished.notify_one();
}

void ChunkPool::run(int chunks, const std::function<void(int)>& job)
{
    if (chunks <= 0) return;
    Job mine;
    mine.run = &job;
    mine.chunks = chunks;
    std::unique_lock<std::mutex> lock(mutex_);
    open_.push_back(&mine);
    if (chunks > 1) opened_.notify_all();
    // The caller takes its own chunks too, until none is left to take.
    while (mine.next < mine.chunks) {
        const int chunk = mine.next++;
        if (mine.next == mine.chunks) {
            for (auto it = open_.begin(); it != open_.end(); ++it) {
                if (*it == &mine) {
                    open_.erase(it);
                    break;
                }
            }
        }
        lock.unlock();
        job(chunk);
        lock.lock();
        ++mine.done;
    }
    mine.finished.wait(lock, [&] { return mine.done == mine.chunks; });
}

void ChunkPool::help()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        opened_.wait(lock, [&] { return closed_ || !open_.empty(); });
        if (open_.empty()) return;  // closed
        runOneChunk(lock);
    }
}

void ChunkPool::close()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    opened_.notify_all();
}

}  // namespace fit
