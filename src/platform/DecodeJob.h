#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace korvane {

class TDecodePool;

// One piece of work handed to a decoding pool. Its owner waits for it, or
// gives it up; a job given up before a thread took it never runs.
class TDecodeJob
{
public:
    explicit TDecodeJob(std::function<void()> work) : m_work(std::move(work)) {}
    TDecodeJob(const TDecodeJob &) = delete;
    TDecodeJob &operator=(const TDecodeJob &) = delete;

    // Waits until the job ran or was given up; true when it ran.
    bool Wait();
    // Waits at most `limit`; true once it ran or was given up.
    bool WaitFor(std::chrono::milliseconds limit);
    // True once it ran or was given up.
    bool Finished() const;
    // Gives the job up unless a thread has taken it; true when it will not run.
    bool Cancel();

private:
    friend class TDecodePool;
    enum class TState { Queued, Running, Ran, Cancelled };

    // On a pool thread: false when the job was given up meanwhile.
    bool Take();
    void Run();

    std::function<void()> m_work;
    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    TState m_state = TState::Queued;
};

} // namespace korvane
