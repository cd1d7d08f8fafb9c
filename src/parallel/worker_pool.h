// A lazily started set of threads that run one job at a time together with the calling thread,
// so a texture synthesis does not pay for starting and ending its threads (about 1 ms for 14
// threads here, a third of a whole generation). Plain std::thread: no library to add for one loop
// over rows. Below terrain and texgen, so either can share out work without a library cycle.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
public:
    // The one pool of the process; its threads are started on first use and joined at exit.
    static WorkerPool& shared();

    WorkerPool() = default;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool();

    // Calls job(k) for k = 0 .. count - 1 at the same time, k = 0 on the calling thread, and
    // returns when all calls have returned. When fewer threads can be started than asked for,
    // fewer calls are made (at least job(0)); returns the number made. job must not throw.
    // Calls from several threads are served one after another.
    unsigned run(unsigned count, const std::function<void(unsigned)>& job);

private:
    void serve(unsigned index);

    std::mutex runMutex;   // one run at a time
    std::mutex stateMutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::vector<std::thread> threads;
    const std::function<void(unsigned)>* currentJob = nullptr;
    uint64_t round = 0;          // counts runs; a change wakes the threads
    unsigned participants = 0;   // calls of the current run, the caller's included
    unsigned pending = 0;        // pool threads still inside the current run's job
    bool stopping = false;
};
