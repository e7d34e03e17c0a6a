#include "platform/DecodePool.h"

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

int TDecodePool::DefaultThreadCount()
{
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(1, cores - 1);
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
