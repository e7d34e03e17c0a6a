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
    std::lock_guard lock(m_mutex);
    if (m_state == TState::Queued) {
        m_state = TState::Cancelled;
        m_done.notify_all();
    }
    return m_state == TState::Cancelled;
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
