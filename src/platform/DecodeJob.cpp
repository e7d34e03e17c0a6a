#include "platform/DecodeJob.h"

namespace korvane {

bool TDecodeJob::Wait()
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_state == TState::Ran || m_state == TState::Cancelled; });
    return m_state == TState::Ran;
}

bool TDecodeJob::WaitFor(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_done.wait_for(lock, limit, [this] { return m_state == TState::Ran || m_state == TState::Cancelled; });
}

bool TDecodeJob::Finished() const
{
    std::lock_guard lock(m_mutex);
    return m_state == TState::Ran || m_state == TState::Cancelled;
}

bool TDecodeJob::Cancel()
{
    // The work's captures go with it, outside our lock: they may hold the
    // owner's record of this job, whose last handle may be among them.
    std::function<void()> dropped;
    bool cancelled = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_state == TState::Queued) {
            m_state = TState::Cancelled;
            dropped.swap(m_work);
            m_done.notify_all();
        }
        cancelled = m_state == TState::Cancelled;
    }
    return cancelled;
}

bool TDecodeJob::Take()
{
    std::lock_guard lock(m_mutex);
    if (m_state != TState::Queued)
        return false;
    m_state = TState::Running;
    return true;
}

void TDecodeJob::Run()
{
    m_work();
    // The work's captures go here, on the pool's thread, not with the last
    // handle wherever that is dropped.
    m_work = nullptr;
    std::lock_guard lock(m_mutex);
    m_state = TState::Ran;
    m_done.notify_all();
}

} // namespace korvane
