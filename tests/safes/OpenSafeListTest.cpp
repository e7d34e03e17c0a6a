/*
 * Checks the list of open safes, first from a single thread and then with a second one reading
 * during changes. Add records an opening with its id, password, method and recovery flag, and the
 * look-ups find it again by id, by exact password or by the hash that PasswordHash makes. Openings
 * of one safe are counted: Remove takes back one, RemoveAll the rest. Every test builds its own
 * list, so none depends on another.
 */
#include "safes/OpenSafeList.h"
#include "safes/Fingerprint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace korvane;

TEST(OpenSafeList, LookUpsByIdPasswordAndHash)
{
    TOpenSafeList list;
    list.Add(3, QStringLiteral("alpha"), 2, true);
    list.Add(5, QStringLiteral("beta"), 1, false);

    EXPECT_TRUE(list.IsSafeOpen(3));
    EXPECT_FALSE(list.IsSafeOpen(4));
    EXPECT_EQ(list.GetOpenSafeId(QStringLiteral("beta")), 5);
    EXPECT_EQ(list.GetOpenSafeId(QStringLiteral("Beta")), -1); // exact match only

    QString password = QStringLiteral("stale");
    EXPECT_TRUE(list.GetOpenSafePassword(3, password));
    EXPECT_EQ(password, QStringLiteral("alpha"));
    // The variable still holds "alpha" here, so the empty text afterwards shows that a failed
    // look-up clears its output.
    EXPECT_FALSE(list.GetOpenSafePassword(9, password));
    EXPECT_TRUE(password.isEmpty());

    EXPECT_TRUE(list.FindOpenSafeByHash(PasswordHash(QStringLiteral("beta")), password));
    EXPECT_EQ(password, QStringLiteral("beta"));
    EXPECT_FALSE(list.FindOpenSafeByHash(PasswordHash(QStringLiteral("gamma")), password));
    EXPECT_TRUE(password.isEmpty());

    const TSafeRec open = list.GetOpenSafe(3);
    EXPECT_EQ(open.Id, 3);
    EXPECT_EQ(open.Password, QStringLiteral("alpha"));
    EXPECT_EQ(open.Method, 2);
    EXPECT_TRUE(open.WithRecovery);
    const TSafeRec closed = list.GetOpenSafe(4);
    // Method 0 is a valid value, so a closed safe is marked with -1.
    EXPECT_EQ(closed.Method, -1);
    EXPECT_TRUE(closed.Password.isEmpty());
    EXPECT_FALSE(closed.WithRecovery);

    EXPECT_TRUE(list.IsOpenSafeWithRecovery(QStringLiteral("alpha")));
    EXPECT_FALSE(list.IsOpenSafeWithRecovery(QStringLiteral("beta")));
    // An unknown password gives the same answer as a safe opened without recovery.
    EXPECT_FALSE(list.IsOpenSafeWithRecovery(QStringLiteral("nobody")));
}

TEST(OpenSafeList, NotFoundMarkerIsAPasswordLikeAnyOther)
{
    // The old "not found" text is a valid password; the found flag tells them apart.
    TOpenSafeList list;
    const QString marker = QStringLiteral("-3uT");
    QString password;
    EXPECT_FALSE(list.FindOpenSafeByHash(PasswordHash(marker), password));
    list.Add(8, marker, 0, false);
    EXPECT_TRUE(list.FindOpenSafeByHash(PasswordHash(marker), password));
    EXPECT_EQ(password, marker);
    EXPECT_EQ(list.GetOpenSafeId(marker), 8);
}

TEST(OpenSafeList, OpeningTwiceNeedsClosingTwice)
{
    TOpenSafeList list;
    list.Add(1, QStringLiteral("pw"), 2, false);
    list.Add(1, QStringLiteral("pw"), 2, false);
    EXPECT_TRUE(list.Remove(1));
    EXPECT_TRUE(list.IsSafeOpen(1));
    EXPECT_TRUE(list.Remove(1));
    EXPECT_FALSE(list.IsSafeOpen(1));
    // With no opening left, Remove returns false and the count stays at 0.
    EXPECT_FALSE(list.Remove(1));
    EXPECT_EQ(list.Count(), 0);
}

TEST(OpenSafeList, ScannerReadsWhileTheMainThreadChanges)
{
    TOpenSafeList list;
    list.Add(1, QStringLiteral("stays"), 2, false);
    const QByteArray hash = PasswordHash(QStringLiteral("stays"));
    std::atomic<bool> stop{false};
    std::atomic<int> misses{0};
    std::thread scanner([&] {
        QString password;
        while (!stop) {
            // This entry is never removed, so a miss or a different password means that the reader
            // saw the list in the middle of a change.
            if (!list.FindOpenSafeByHash(hash, password) || password != QStringLiteral("stays"))
                ++misses;
            // The result is ignored, since both 2 and -1 can be right at this moment.
            list.GetOpenSafeId(QStringLiteral("comes-and-goes"));
        }
    });
    for (int i = 0; i < 2000; ++i) {
        list.Add(2, QStringLiteral("comes-and-goes"), 1, true);
        list.Remove(2);
    }
    // Must come before join, or the scanner would loop forever. The misses are read once the
    // thread has ended.
    stop = true;
    scanner.join();
    EXPECT_EQ(misses, 0);
    EXPECT_EQ(list.Count(), 1);
}

TEST(OpenSafeList, RemoveAllForgetsEveryOpeningOfOneSafe)
{
    TOpenSafeList list;
    list.Add(3, QStringLiteral("a"), 0, false);
    list.Add(4, QStringLiteral("b"), 0, false);
    // The second opening of 3 comes after safe 4, so RemoveAll has to continue past an entry that
    // does not match.
    list.Add(3, QStringLiteral("a"), 0, false);
    EXPECT_EQ(list.RemoveAll(3), 2);
    EXPECT_FALSE(list.IsSafeOpen(3));
    EXPECT_TRUE(list.IsSafeOpen(4));
    EXPECT_EQ(list.RemoveAll(3), 0);
}
