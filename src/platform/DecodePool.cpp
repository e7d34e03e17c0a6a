#include "platform/DecodePool.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace korvane {

// --- TDecodePool ------------------------------------------------------------

TDecodePool::TDecodePool(int threads) : m_threadCount(threads > 0 ? threads : DefaultThreadCount()) {}

TDecodePool::~TDecodePool()
{
    std::deque<std::shared_ptr<TDecodeJob>> left;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        left.swap(m_queue);
        m_queued.notify_all();
    }
    for (const auto &job : left)
        job->Cancel();
    for (std::thread &thread : m_threads)
        thread.join();
}

int TDecodePool::UsableCores()
{
    // The cores this process may run on, which a container or taskset may
    // have narrowed, not every core of the machine.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int TDecodePool::DefaultThreadCount()
{
    return std::max(1, UsableCores() - 1);
}

std::shared_ptr<TDecodeJob> TDecodePool::Submit(std::function<void()> work)
{
    auto job = std::make_shared<TDecodeJob>(std::move(work));
    std::lock_guard lock(m_mutex);
    if (m_stopping) {
        job->Cancel();
        return job;
    }
    if (m_threads.empty())
        StartThreads();
    m_queue.push_back(job);
    m_queued.notify_one();
    return job;
}

void TDecodePool::StartThreads()
{
    m_threads.reserve(static_cast<size_t>(m_threadCount));
    for (int i = 0; i < m_threadCount; ++i)
        m_threads.emplace_back([this] { Serve(); });
}

void TDecodePool::Serve()
{
    // Decoding must never make the desktop feel slow.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    for (;;) {
        std::shared_ptr<TDecodeJob> job;
        {
            std::unique_lock lock(m_mutex);
            m_queued.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (job->Take())
            job->Run();
    }
}

} // namespace korvane
