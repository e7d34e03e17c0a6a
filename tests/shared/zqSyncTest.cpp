/*
 * Checks the program-wide lock, its scoped lockers and the list of forms. The catalogue pair and
 * the folder list pair have to be one recursive lock, which the tests show by nesting them in one
 * thread and competing for them from another.
 */
#include "shared/zqSync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace korvane;

TEST(SyncObj, BothPairsAreOneRecursiveLock)
{
    TSyncObj sync;
    sync.LockDB();
    sync.LockFolderLists(); // same thread: must not block
    std::atomic<bool> entered{false};
    std::thread other([&] {
        sync.LockFolderLists();
        entered = true;
        sync.UnlockFolderLists();
    });
    // Gives the other thread time to reach the lock; a slow start could hide a fault but not cause
    // a false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered.load());
    sync.UnlockFolderLists();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered.load()) << "still held once by the catalogue pair";
    sync.UnlockDB();
    other.join();
    EXPECT_TRUE(entered.load());
}

TEST(SyncObj, OppositeOrdersDoNotDeadlock)
{
    TSyncObj sync;
    std::atomic<int> rounds{0};
    auto dbFirst = [&] {
        for (int i = 0; i < 2000; ++i) {
            TDBLocker db(&sync);
            // With two separate locks, this order and the opposite one in listsFirst could leave
            // each thread waiting for the other.
            TFolderListsLocker lists(&sync);
            ++rounds;
        }
    };
    auto listsFirst = [&] {
        for (int i = 0; i < 2000; ++i) {
            TFolderListsLocker lists(&sync);
            TDBLocker db(&sync);
            ++rounds;
        }
    };
    std::thread a(dbFirst), b(listsFirst);
    a.join();
    b.join();
    EXPECT_EQ(rounds.load(), 4000);
}

TEST(FormList, RefersWithoutOwning)
{
    TFormList list;
    auto *first = new QObject;
    QObject second;
    list.Add(first);
    list.Add(&second);
    EXPECT_EQ(list.Count(), 2);
    // Remove answers the index the entry had, or -1 when it is not in the list.
    EXPECT_EQ(list.Remove(first), 0);
    delete first;
    EXPECT_EQ(list.IndexOf(&second), 0);
    EXPECT_EQ(list.Remove(first), -1);
}

TEST(SyncObj, LockersDoNothingBeforeTheProgramHasALock)
{
    // The catalogue's opening sequence runs before the main window makes SyncObj.
    TDBLocker db(nullptr);
    // The destructors run with null as well, so unlocking must also be skipped.
    TFolderListsLocker lists(nullptr);
    SUCCEED();
}
