/*
 * Checks a pool of decoding threads: the priority they run at, how jobs are given up, what
 * destruction does and how many threads it starts by default. A gate holds jobs inside a worker
 * until the test opens it, so a thread is known to be busy without guessing at timing. Submit
 * returns a shared handle whose Wait tells whether the job ran, and that handle stays usable after
 * the pool is gone.
 */
#include "platform/DecodePool.h"
#include "support/Gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sched.h>
#include <set>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvane {
namespace {

using test::TGate;

TEST(DecodePool, JobsRunOnAllThreadsAtOnceInTheIdleClass)
{
    TDecodePool pool(3);
    TGate gate;
    std::mutex lock;
    std::set<std::thread::id> threads;
    std::vector<int> priorities;
    std::vector<int> policies;
    std::vector<std::shared_ptr<TDecodeJob>> jobs;
    jobs.reserve(3);
    for (int i = 0; i < 3; ++i)
        jobs.push_back(pool.Submit([&] {
            {
                // The guard's block ends before the gate. A job that waited there with the lock
                // held would keep the others from arriving.
                std::lock_guard guard(lock);
                threads.insert(std::this_thread::get_id());
                // On Linux the nice value belongs to a thread, so the thread's own id is passed; 0
                // in the next call likewise means the calling thread.
                priorities.push_back(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
                policies.push_back(sched_getscheduler(0));
            }
            gate.Arrive();
        }));
    // All three wait in the gate together: three threads, not one after another.
    ASSERT_TRUE(gate.WaitArrived(3));
    gate.Open();
    // Waiting for all the jobs also makes it safe to read the shared containers below without the
    // lock.
    for (const auto &job : jobs)
        EXPECT_TRUE(job->Wait());
    EXPECT_EQ(threads.size(), 3U);
    EXPECT_EQ(priorities, (std::vector<int>{19, 19, 19}));
    EXPECT_EQ(policies, (std::vector<int>{SCHED_IDLE, SCHED_IDLE, SCHED_IDLE}));
}

TEST(DecodePool, AnInteractivePoolKeepsItsMakersPriority)
{
    TDecodePool pool(1, TDecodePool::TPriority::Interactive);
    int priority = -1;
    int policy = -1;
    ASSERT_TRUE(pool.Submit([&] {
                        priority = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
                        policy = sched_getscheduler(0);
                    })
                    ->Wait());
    // Compared with the calling thread instead of a fixed number, so the test also holds when it
    // is itself started at a lowered priority.
    EXPECT_EQ(priority, getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
    EXPECT_EQ(policy, sched_getscheduler(0));
}

TEST(DecodePool, AJobGivenUpBeforeAThreadTookItNeverRuns)
{
    TDecodePool pool(1);
    TGate gate;
    // Occupies the single worker, so the next job must stay queued until the gate opens.
    auto busy = pool.Submit([&] { gate.Arrive(); });
    ASSERT_TRUE(gate.WaitArrived(1));
    std::atomic<bool> ran{false};
    auto queued = pool.Submit([&] { ran = true; });
    EXPECT_TRUE(queued->Cancel());
    // Wait on a cancelled job returns false instead of blocking for a run that will not come.
    EXPECT_FALSE(queued->Wait());
    // A running job cannot be given up; it finishes.
    EXPECT_FALSE(busy->Cancel());
    gate.Open();
    EXPECT_TRUE(busy->Wait());
    // A later job that has finished shows the worker moved on after the gate opened; without it,
    // the flag might be false merely because it was read too early.
    auto after = pool.Submit([] {});
    EXPECT_TRUE(after->Wait());
    EXPECT_FALSE(ran.load());
}

TEST(DecodePool, DestructionGivesUpQueuedJobsAndLetsTheRunningOneEnd)
{
    // The gate, handles and flag are declared outside the pool's scope because they are used
    // during and after its destruction.
    TGate gate;
    std::shared_ptr<TDecodeJob> running;
    std::shared_ptr<TDecodeJob> queued;
    std::atomic<bool> finished{false};
    std::thread opener;
    {
        TDecodePool pool(1);
        running = pool.Submit([&] {
            gate.Arrive();
            finished = true;
        });
        ASSERT_TRUE(gate.WaitArrived(1));
        queued = pool.Submit([] {});
        // Leaving the scope blocks until the running job ends, so another thread has to open the
        // gate. The delay gives the destructor time to start while that job is still held.
        opener = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            gate.Open();
        });
    }
    opener.join();
    EXPECT_TRUE(finished.load());
    EXPECT_TRUE(running->Finished());
    EXPECT_FALSE(queued->Wait());
}

TEST(DecodePool, DefaultLeavesOneCoreFree)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts the cores this process may use, which can be fewer than the machine
    // has. With 8 the default is 7 threads; with 1 it stays at 1, since a pool without threads
    // would run nothing.
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const int cores = CPU_COUNT(&set);
    EXPECT_EQ(TDecodePool::UsableCores(), cores);
    EXPECT_EQ(TDecodePool::DefaultThreadCount(), cores > 1 ? cores - 1 : 1);
    EXPECT_EQ(TDecodePool().ThreadCount(), TDecodePool::DefaultThreadCount());
}

} // namespace
} // namespace korvane
