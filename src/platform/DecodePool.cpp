#include "platform/DecodePool.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace korvane {

// --- TDecodePool ------------------------------------------------------------

namespace {

// The pool's threads take and give back picture-sized buffers (a file's
// bytes, a reduced decode) many times a second. Left to itself the allocator
// maps and unmaps such buffers, and grows and trims its per-thread heaps, at
// that rate; each change to the process's mappings holds up the page faults
// of every other thread, the window's among them, which then misses frames
// (a first paint into fresh memory took twice as long). Buffers below 64 MB
// therefore come from the heaps, which keep the memory they grew to.
void KeepPictureBuffersMapped()
{
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 512 << 20);
        mallopt(M_TOP_PAD, 64 << 20);
    });
}

} // namespace

TDecodePool::TDecodePool(int threads, TPriority priority)
    : m_threadCount(threads > 0 ? threads : DefaultThreadCount()), m_priority(priority)
{
    KeepPictureBuffersMapped();
}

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
    if (m_priority == TPriority::Background) {
        // Background decoding must never make the desktop feel slow: the
        // idle class gives the core up at once to any other thread that
        // wakes (the lowest nice value alone still lets the window's thread
        // wait out a time slice).
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
        const sched_param idle{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    }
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
