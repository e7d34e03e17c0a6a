#pragma once

#include "platform/DecodeJob.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace korvane {

// The threads a program decodes pictures on: one per core less one (the
// core left keeps the desktop and the thread that hands out the work
// responsive), at the lowest priority, so that a first catalogue of a large
// library uses the machine without making it feel slow. Jobs run in the order
// they were given; the owner keeps its own order by waiting for its jobs in
// turn. Each thread keeps what a decoder keeps per thread (the camera-raw
// helper process) for the many files it decodes.
//
// The threads start with the first job. The destructor gives up the jobs not
// yet taken and joins the threads once their running jobs end.
class TDecodePool
{
public:
    enum class TPriority : uint8_t {
        // Work nobody waits for (a catalogue being built): the lowest nice
        // value in the idle class, so any other thread that wakes, the
        // window's first, takes the core at once.
        Background,
        // Pictures the user is looking at (the importer's strip): the
        // threads keep the priority of the thread that made the pool.
        Interactive,
    };

    // threads <= 0: one per core less one, at least one.
    explicit TDecodePool(int threads = 0, TPriority priority = TPriority::Background);
    ~TDecodePool();
    TDecodePool(const TDecodePool &) = delete;
    TDecodePool &operator=(const TDecodePool &) = delete;

    static int UsableCores();
    static int DefaultThreadCount();
    int ThreadCount() const { return m_threadCount; }

    std::shared_ptr<TDecodeJob> Submit(std::function<void()> work);

private:
    void StartThreads();
    void Serve();

    const int m_threadCount;
    const TPriority m_priority;
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<std::shared_ptr<TDecodeJob>> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace korvane
