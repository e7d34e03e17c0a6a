#include "database/DataBaseObj.h"

#include "CatalogueTestSupport.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace korvane;
using namespace korvane::test;

namespace {

constexpr int k_RowsPerWriter = 1500;

// Writes k_RowsPerWriter rows tagged with the writer's name on a connection
// of its own, alternating single-row writes and batches of ten, the way the
// scanner and the dialogs write. Answers the number of failed writes and
// whether any failure was the engine's "database is locked".
struct TWriterResult
{
    int Failures = 0;
    bool Locked = false;
};

TWriterResult WriteRows(const QString &file, const QString &tag)
{
    TWriterResult result;
    TDbConnection connection;
    if (!connection.Open(file)) {
        result.Failures = k_RowsPerWriter;
        return result;
    }
    TDataBaseObj db(&connection);
    const char *insert = "INSERT INTO ARCHIV (FOLDERNAME, FILENAME, RATING) VALUES (:FOLDERNAME, :FILENAME, :RATING)";
    int written = 0;
    while (written < k_RowsPerWriter) {
        bool ok = false;
        if ((written / 10) % 2 == 0) {
            ok = db.WriteSql(insert, {{":FOLDERNAME", tag}, {":FILENAME", QString::number(written)}, {":RATING", 1}});
            written += 1;
        } else {
            std::vector<TDbStatement> batch;
            for (int i = 0; i < 10; ++i)
                batch.push_back(
                    {insert, {{":FOLDERNAME", tag}, {":FILENAME", QString::number(written + i)}, {":RATING", 2}}});
            ok = db.WriteBatch(batch);
            written += 10;
        }
        if (!ok) {
            ++result.Failures;
            result.Locked |= db.LastError().contains(QLatin1String("locked"), Qt::CaseInsensitive) ||
                             db.LastError().contains(QLatin1String("busy"), Qt::CaseInsensitive);
        }
    }
    return result;
}

KV_TEST_CHILD(CatalogueWriter)
{
    // The other program has a lock object of its own; only the file is shared.
    TScopedSyncObj sync;
    WaitUntil(args.value(2));
    const TWriterResult r = WriteRows(args.value(0), args.value(1));
    return r.Locked ? 101 : std::min(r.Failures, 100);
}

TEST(ConcurrentWrites, TwoProgramsWriteTheCatalogueWithoutLosingARow)
{
    ScopedEnvironment env;
    TScopedSyncObj sync;
    const QString file = NewCatalogue(MakeTempFolder(QStringLiteral("shared")));
    const QString start = StartTimeAfter(300);
    const qint64 child = StartChild(QStringLiteral("CatalogueWriter"), {file, QStringLiteral("other"), start});
    ASSERT_GT(child, 0);

    // This program writes from two threads at once, each on its own connection,
    // serialised by the program-wide lock.
    TWriterResult results[2];
    std::thread threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread([&, i] {
            WaitUntil(start);
            results[i] = WriteRows(file, QStringLiteral("this%1").arg(i));
        });
    for (std::thread &t : threads)
        t.join();
    const int childResult = WaitChild(child, 120000);

    EXPECT_EQ(childResult, 0) << "101 means the other program met a locked catalogue";
    for (const TWriterResult &r : results) {
        EXPECT_EQ(r.Failures, 0);
        EXPECT_FALSE(r.Locked);
    }
    TDbConnection c;
    ASSERT_TRUE(c.Open(file));
    TDataBaseObj db(&c);
    for (const char *tag : {"other", "this0", "this1"}) {
        EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM ARCHIV WHERE FOLDERNAME = :T", {{":T", tag}}), k_RowsPerWriter)
            << tag;
        EXPECT_EQ(db.ScalarInt("SELECT COUNT(DISTINCT FILENAME) FROM ARCHIV WHERE FOLDERNAME = :T", {{":T", tag}}),
                  k_RowsPerWriter)
            << tag;
    }
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(DISTINCT ID) FROM ARCHIV"), 3 * k_RowsPerWriter);
}

} // namespace
