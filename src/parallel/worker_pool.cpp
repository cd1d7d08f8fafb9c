// The process's worker threads: started on demand, parked between runs.
#include "parallel/worker_pool.h"

#include <new>
#include <system_error>

WorkerPool& WorkerPool::shared() {
    static WorkerPool pool;
    return pool;
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& thread : threads) thread.join();
}

unsigned WorkerPool::run(unsigned count, const std::function<void(unsigned)>& job) {
    if (count == 0) count = 1;
    std::lock_guard<std::mutex> runLock(runMutex);
    const unsigned running = unsigned(threads.size()) + 1;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        currentJob = &job;
        participants = count;
        pending = count - 1;
        ++round;
    }
    if (count > 1) wake.notify_all();
    // Thread k + 1 serves call k + 1. The ones this run needs and does not have yet are started
    // now, each taking up its call at once, so the first are at work while the last are started.
    for (unsigned index = running; index < count; ++index) {
        bool started = false;
        try {
            threads.emplace_back([this, index] { serve(index); });
            started = true;
        } catch (const std::system_error&) {
            // No more threads: run with the ones there are.
        } catch (const std::bad_alloc&) {
            // No memory for another thread's state or for the list of threads: the same.
        }
        if (!started) {
            std::lock_guard<std::mutex> lock(stateMutex);
            pending -= count - index;
            participants = index;
            break;
        }
    }
    job(0);
    std::unique_lock<std::mutex> lock(stateMutex);
    finished.wait(lock, [this] { return pending == 0; });
    currentJob = nullptr;
    return participants;
}

void WorkerPool::serve(unsigned index) {
    std::unique_lock<std::mutex> lock(stateMutex);
    // Threads are started inside a run, once its round is set: the first round they serve is that one.
    uint64_t seen = round - 1;
    for (;;) {
        wake.wait(lock, [&] { return stopping || round != seen; });
        if (stopping) return;
        seen = round;
        if (index >= participants) continue;
        const std::function<void(unsigned)>* job = currentJob;
        lock.unlock();
        (*job)(index);
        lock.lock();
        if (--pending == 0) finished.notify_one();
    }
}
