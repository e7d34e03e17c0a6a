#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

namespace korvane {

// The one background thread of an owner (a view, a folder tree, the scanner)
// that works through a queue of tasks. The owner queues, edits and restarts
// the queue; the thread takes tasks with Next and hands its results back with
// Deliver. A result arrives as a value on the thread that made the block, and
// there a result stamped with a generation older than the current one
// (Restart, Supersede or Stop came in between) is dropped, never delivered.
// Stop wakes the thread wherever it waits in here (for work, in Pause) and
// joins it; the destructor stops, so an owner that goes away takes its thread
// with it and no late result reaches it. Made and used on the owner's thread,
// except the calls marked for the worker.
template <typename TTask, typename TResult = std::monostate> class TWorkerThread
{
public:
    using TQueue = std::deque<TTask>;
    // Runs on the owner's thread for each result still current.
    using TReceive = std::function<void(TResult)>;
    // Picks the task to serve from a queue that is not empty; the default
    // takes the front one off. An owner whose requests stay queued while they
    // are served (so that a stop keeps them) copies the front one instead.
    using TTake = std::function<TTask(TQueue &)>;

    explicit TWorkerThread(TReceive receive = {}) : m_receive(std::move(receive)) {}
    ~TWorkerThread() { Stop(); }
    TWorkerThread(const TWorkerThread &) = delete;
    TWorkerThread &operator=(const TWorkerThread &) = delete;

    // Starts the thread on body, which loops on Next. Does nothing while a
    // thread (even a stopped one not yet joined) is there.
    void Start(std::function<void()> body)
    {
        if (m_thread.joinable())
            return;
        {
            std::lock_guard lock(m_mutex);
            m_stopping = false;
        }
        m_thread = std::thread(std::move(body));
    }

    // Asks the thread to end: Next and Pause return false from now on, and
    // results not yet delivered are dropped. The queue is kept.
    void RequestStop()
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        ++m_generation;
        m_changed.notify_all();
    }
    // Waits for the thread to end (never from the thread itself).
    void Join()
    {
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
    }
    void Stop()
    {
        RequestStop();
        Join();
    }
    bool Running() const { return m_thread.joinable(); }

    void Post(TTask task)
    {
        Edit([&](TQueue &queue) { queue.push_back(std::move(task)); });
    }
    void PostFront(TTask task)
    {
        Edit([&](TQueue &queue) { queue.push_front(std::move(task)); });
    }
    // Runs edit(queue) or edit(queue, task being served or null) under the
    // block's lock and wakes the thread. State the owner keeps beside the
    // queue stays consistent with it when it is only touched in here (and
    // in a TTake).
    template <typename TEdit> decltype(auto) Edit(TEdit &&edit)
    {
        std::lock_guard lock(m_mutex);
        m_changed.notify_all();
        return Call(std::forward<TEdit>(edit), m_queue);
    }
    // The same for looking only.
    template <typename TLook> decltype(auto) Look(TLook &&look) const
    {
        std::lock_guard lock(m_mutex);
        return Call(std::forward<TLook>(look), m_queue);
    }

    // Forgets every queued task and starts a new generation: the results of
    // the task under way are dropped.
    quint64 Restart()
    {
        std::lock_guard lock(m_mutex);
        m_queue.clear();
        m_changed.notify_all();
        return ++m_generation;
    }
    // A new generation with the queue kept: the task under way sees it
    // superseded and may give up (to be taken up again from the queue).
    quint64 Supersede()
    {
        return Supersede([](TQueue &) {});
    }
    // Edit and Supersede in one step: the thread never takes a task from the
    // edited queue under the old generation.
    template <typename TEdit> quint64 Supersede(TEdit &&edit)
    {
        std::lock_guard lock(m_mutex);
        Call(std::forward<TEdit>(edit), m_queue);
        m_changed.notify_all();
        return ++m_generation;
    }
    quint64 Generation() const { return m_generation.load(); }

    // Queued tasks plus the one under way.
    int Pending() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_queue.size()) + (m_current ? 1 : 0);
    }
    bool IsIdle() const
    {
        std::lock_guard lock(m_mutex);
        return m_queue.empty() && !m_current;
    }
    // Waits until nothing is queued or under way; false on timeout.
    bool WaitIdle(int timeoutMs) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [this] { return m_queue.empty() && !m_current; });
    }

    // --- On the worker ---

    // Ends the task before and waits for the next one; false once the block
    // is stopping.
    bool Next(TTask &task, quint64 &generation, const TTake &take = {})
    {
        std::unique_lock lock(m_mutex);
        EndTask();
        m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        return !m_stopping && TakeTask(task, generation, take);
    }
    // Next without waiting: false when nothing is queued (a caller that
    // serves the queue on its own thread).
    bool TryNext(TTask &task, quint64 &generation, const TTake &take = {})
    {
        std::lock_guard lock(m_mutex);
        EndTask();
        return !m_stopping && !m_queue.empty() && TakeTask(task, generation, take);
    }
    // Ends the task under way without taking another one.
    void Done()
    {
        std::lock_guard lock(m_mutex);
        EndTask();
    }
    // A pause of the worker that Stop cuts short; false when it was.
    bool Pause(int ms)
    {
        std::unique_lock lock(m_mutex);
        return !m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping.load(); });
    }
    bool Stopping() const { return m_stopping.load(); }
    bool Superseded(quint64 generation) const { return generation != m_generation.load(); }
    // Hands a result to the owner's thread; it is dropped there unless its
    // generation is still the current one.
    void Deliver(quint64 generation, TResult result)
    {
        {
            std::lock_guard lock(m_outboxMutex);
            m_outbox.emplace_back(generation, std::move(result));
        }
        QCoreApplication::postEvent(&m_context, new QEvent(QEvent::User));
    }

private:
    template <typename TFunction, typename TQueueRef> decltype(auto) Call(TFunction &&function, TQueueRef &queue) const
    {
        if constexpr (std::is_invocable_v<TFunction, TQueueRef &>)
            return std::forward<TFunction>(function)(queue);
        else
            return std::forward<TFunction>(function)(queue, m_current ? &*m_current : nullptr);
    }
    void EndTask()
    {
        if (!m_current)
            return;
        m_current.reset();
        m_changed.notify_all();
    }
    bool TakeTask(TTask &task, quint64 &generation, const TTake &take)
    {
        if (take) {
            task = take(m_queue);
        } else {
            task = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_current = task;
        generation = m_generation.load();
        return true;
    }

    // One event for each result, so that results arrive one by one in order
    // even when a receiver runs a nested event loop or ends the owner.
    void HandOverOne()
    {
        std::optional<std::pair<quint64, TResult>> next;
        {
            std::lock_guard lock(m_outboxMutex);
            if (m_outbox.empty())
                return;
            next.emplace(std::move(m_outbox.front()));
            m_outbox.pop_front();
        }
        if (next->first == m_generation.load() && m_receive)
            m_receive(std::move(next->second));
    }

    // Lives on the owner's thread; each hand-over event wakes it there. The
    // result itself goes through the outbox, under a lock of ours: the event
    // queue's own lock does not order the two threads for every checking
    // tool, and the event carries nothing.
    class TContext : public QObject
    {
    public:
        explicit TContext(TWorkerThread &worker) : m_worker(worker) {}

    protected:
        void customEvent(QEvent * /*handOver*/) override { m_worker.HandOverOne(); }

    private:
        TWorkerThread &m_worker;
    };

    const TReceive m_receive;
    std::mutex m_outboxMutex;
    std::deque<std::pair<quint64, TResult>> m_outbox;
    // Goes before the outbox and takes the hand-over events not yet run.
    TContext m_context{*this};
    mutable std::mutex m_mutex;
    // Signals every change: work queued, a stop, a task ended.
    mutable std::condition_variable m_changed;
    TQueue m_queue;
    std::optional<TTask> m_current;
    std::atomic<bool> m_stopping{false};
    std::atomic<quint64> m_generation{1};
    std::thread m_thread;
};

} // namespace korvane
