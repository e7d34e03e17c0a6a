/*
 * Exercises a worker thread with a task queue. The owner posts tasks, the body running on the
 * worker takes them with Next together with a generation number, and Deliver sends results back to
 * a callback that runs when the owner pumps its events. Restart and Supersede begin a new
 * generation, which cuts off results of the old one. A gate holds the worker in the middle of a
 * task, so that the owner can act at a known moment.
 */
#include "platform/WorkerThread.h"
#include "support/Gate.h"

#include "support/EventPump.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace korvane;
using korvane::test::Pump;
using korvane::test::PumpUntil;

namespace {

using korvane::test::TGate;

// A worker that hands back each task doubled; task 0 waits at the gate first.
struct TDoubler
{
    std::vector<int> Received;
    TGate Gate;
    std::vector<int> Served; // on the worker only, read after it stopped
    // Declared last and so destroyed first: the worker is joined while the vectors and the gate
    // that its thread uses still exist.
    TWorkerThread<int, int> Worker{[this](int result) { Received.push_back(result); }};

    void Start()
    {
        Worker.Start([this] {
            int task = 0;
            quint64 generation = 0;
            // Next answers false once the worker is stopped, which ends the body and lets the
            // thread be joined.
            while (Worker.Next(task, generation)) {
                if (task == 0)
                    Gate.Arrive();
                Served.push_back(task);
                // The generation that came with the task goes back with its result; that is how a
                // result from before a restart is told apart.
                Worker.Deliver(generation, task * 2);
            }
        });
    }
};

TEST(WorkerThreadTest, ServesTasksInOrderAndHandsResultsToTheOwnersThread)
{
    const std::thread::id owner = std::this_thread::get_id();
    std::vector<std::thread::id> receivedOn;
    TWorkerThread<int, int> worker([&](int) { receivedOn.push_back(std::this_thread::get_id()); });
    // Queued before the thread starts, so that the order is the queue's.
    for (int task = 1; task <= 5; ++task)
        worker.Post(task);
    // Goes ahead of the five tasks already queued, so the expected order is 0, 1, 2, 3, 4, 5.
    worker.PostFront(0);
    std::vector<int> served;
    worker.Start([&] {
        int task = 0;
        quint64 generation = 0;
        while (worker.Next(task, generation)) {
            served.push_back(task);
            worker.Deliver(generation, task);
        }
    });
    ASSERT_TRUE(worker.WaitIdle(10000));
    // Being idle means that the tasks are served, not that the callback has run: the results still
    // wait for the owner to pump its events.
    ASSERT_TRUE(PumpUntil([&] { return receivedOn.size() == 6; }));
    // The worker writes served without a lock, so the thread is ended before the vector is read.
    worker.Stop();
    EXPECT_EQ(served, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    for (const std::thread::id &id : receivedOn)
        EXPECT_EQ(id, owner);
}

TEST(WorkerThreadTest, RestartDuringWorkDropsTheQueueAndTheResultUnderWay)
{
    TDoubler doubler;
    doubler.Worker.Post(0);
    doubler.Worker.Post(1);
    doubler.Worker.Post(2);
    doubler.Start();
    ASSERT_TRUE(doubler.Gate.WaitArrived());
    // The task held at the gate counts as pending too: 0 under way plus 1 and 2 queued make 3.
    EXPECT_EQ(doubler.Worker.Pending(), 3);
    doubler.Worker.Restart();
    doubler.Worker.Post(7);
    // Opened after the restart, so that task 0 finishes under a generation that is already over.
    doubler.Gate.Open();
    ASSERT_TRUE(doubler.Worker.WaitIdle(10000));
    ASSERT_TRUE(PumpUntil([&] { return !doubler.Received.empty(); }));
    // Pumps on after the first result, so that a stale one arriving late would be seen as well.
    Pump(50);
    doubler.Worker.Stop();
    // Task 0 was served but its result belonged to the old generation; 1 and
    // 2 never ran.
    EXPECT_EQ(doubler.Served, (std::vector<int>{0, 7}));
    // Task 7 doubled; the 0 from task 0 must not show up.
    EXPECT_EQ(doubler.Received, (std::vector<int>{14}));
}

TEST(WorkerThreadTest, ResultsOfAnOldGenerationAreDroppedOnTheWay)
{
    // The results are made and posted before the new generation starts, but
    // the owner only gets to them after it: they are never delivered.
    struct TCase
    {
        const char *Name;
        bool KeepQueue;
    };
    // The queue is empty by the time the generation changes, so keeping or dropping it gives the
    // same outcome: 2, 4 and 6 are lost and 5 comes back as 10.
    for (const TCase &test : {TCase{"restart", false}, TCase{"supersede", true}}) {
        SCOPED_TRACE(test.Name);
        TDoubler doubler;
        doubler.Start();
        for (int task = 1; task <= 3; ++task)
            doubler.Worker.Post(task);
        ASSERT_TRUE(doubler.Worker.WaitIdle(10000));
        if (test.KeepQueue)
            doubler.Worker.Supersede();
        else
            doubler.Worker.Restart();
        doubler.Worker.Post(5);
        ASSERT_TRUE(PumpUntil([&] { return !doubler.Received.empty(); }));
        Pump(50);
        EXPECT_EQ(doubler.Received, (std::vector<int>{10}));
    }
}

TEST(WorkerThreadTest, StopWakesAWorkerBlockedInTheBlock)
{
    struct TCase
    {
        const char *Name;
        bool InPause;
    };
    for (const TCase &test : {TCase{"waiting for work", false}, TCase{"in a long pause", true}}) {
        SCOPED_TRACE(test.Name);
        TWorkerThread<int> worker;
        std::atomic<bool> paused{false};
        // Starts as true, so that false at the end can come from nothing but a Pause that was cut
        // short.
        std::atomic<bool> pauseRanOut{true};
        worker.Start([&] {
            int task = 0;
            quint64 generation = 0;
            while (worker.Next(task, generation)) {
                paused = true;
                pauseRanOut = worker.Pause(600000);
            }
        });
        if (test.InPause) {
            worker.Post(1);
            ASSERT_TRUE(PumpUntil([&] { return paused.load(); }));
        }
        QElapsedTimer clock;
        clock.start();
        worker.Stop();
        // Far below the pause of 600000 ms, so a Stop that waited for the pause to run out would
        // fail here.
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_FALSE(worker.Running());
        if (test.InPause) {
            EXPECT_FALSE(pauseRanOut.load());
        }
    }
}

TEST(WorkerThreadTest, DestructionWhileBusyJoinsAndDeliversNothingMore)
{
    // The callback holds its own share of the counter, which can still be read after the worker is
    // gone.
    auto received = std::make_shared<int>(0);
    std::atomic<bool> busy{false};
    std::atomic<bool> ended{false};
    {
        TWorkerThread<int, int> worker([received](int) { ++*received; });
        worker.Start([&] {
            int task = 0;
            quint64 generation = 0;
            while (worker.Next(task, generation)) {
                busy = true;
                // Long work that looks out for the stop, posting as it goes.
                while (!worker.Stopping()) {
                    worker.Deliver(generation, task);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            ended = true;
        });
        worker.Post(1);
        // Waits for a first delivered result, so that the block ends while the worker is busy and
        // still posting.
        ASSERT_TRUE(PumpUntil([&] { return busy.load() && *received > 0; }));
    }
    // Set as the body's last step: it is true here because the destructor waited for the thread.
    EXPECT_TRUE(ended.load());
    const int atDestruction = *received;
    // Results posted before the end are gone with the block.
    Pump(50);
    EXPECT_EQ(*received, atDestruction);
}

TEST(WorkerThreadTest, ATaskTakenByCopyStaysQueuedWhileServed)
{
    // The owner keeps its requests queued until they are done, so that a stop
    // keeps the one under way; an edit sees which one that is.
    TWorkerThread<int> worker;
    TGate gate;
    // Copies the front task and leaves it in the queue, so the body has to erase it when done;
    // otherwise Next would hand out the same task again.
    const auto copyFront = [](std::deque<int> &queue) { return queue.front(); };
    worker.Post(4);
    worker.Start([&] {
        int task = 0;
        quint64 generation = 0;
        while (worker.Next(task, generation, copyFront)) {
            gate.Arrive();
            worker.Edit([&](std::deque<int> &queue) { std::erase(queue, task); });
        }
    });
    ASSERT_TRUE(gate.WaitArrived());
    // The pointer to the task being served can be followed here because the gate holds the worker
    // on that task. Queue and task are copied into the pair, so the checks work on a snapshot.
    const auto [queued, current] =
        worker.Look([](const std::deque<int> &queue, const int *serving) { return std::pair(queue, *serving); });
    EXPECT_EQ(queued, std::deque<int>{4});
    EXPECT_EQ(current, 4);
    EXPECT_FALSE(worker.IsIdle());
    gate.Open();
    EXPECT_TRUE(worker.WaitIdle(10000));
}

TEST(WorkerThreadTest, AStoppedWorkerStartsAgainWithItsQueue)
{
    TWorkerThread<int, int> worker;
    std::atomic<int> served{0};
    const auto body = [&] {
        int task = 0;
        quint64 generation = 0;
        while (worker.Next(task, generation))
            ++served;
    };
    // Stopping a worker that was not started must do no harm and leave it ready for use.
    worker.Stop();
    worker.Post(1);
    worker.Post(2);
    EXPECT_EQ(worker.Pending(), 2);
    worker.Start(body);
    ASSERT_TRUE(worker.WaitIdle(10000));
    worker.Stop();
    // Posted while no thread runs; the task waits in the queue for the next Start.
    worker.Post(3);
    worker.Start(body);
    ASSERT_TRUE(worker.WaitIdle(10000));
    // Two tasks from the first run and one from the second.
    EXPECT_EQ(served.load(), 3);
}

} // namespace
