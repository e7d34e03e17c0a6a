/*
 * Checks the database layer against a catalogue made anew in a temporary folder: how values are
 * bound, which statements are refused, what a failed write leaves behind and how ids are given
 * out. Most tests write through a TDataBaseObj and read back with a TDbQuery or a scalar call on
 * the same TDbConnection, so they compare what was stored, not what was passed in. Write runs a
 * callback as one unit and keeps its work if the callback answers true. The connection must be
 * open before use, which the fixture sees to.
 */
#include "database/DataBaseObj.h"
#include "database/DbTransaction.h"

#include "CatalogueTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace korvane;
using namespace korvane::test;

namespace {

// GoogleTest builds a new fixture for each test, so row counts start at 0 and no test sees
// another's rows.
class DataBaseObjTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_connection.Open(NewCatalogue(MakeTempFolder(QStringLiteral("db"))))); }

    qint64 Rows(const char *table = "ARCHIV") const
    {
        // Joined as a QByteArray: g++ 12 wrongly warns about std::string's
        // operator+ here once the standard headers come precompiled.
        return m_db.ScalarInt((QByteArray("SELECT COUNT(*) FROM ") + table).toStdString());
    }

    bool InsertName(const QString &name) const
    {
        return m_db.Execute("INSERT INTO ARCHIV (FILENAME) VALUES (:FILENAME)", {{":FILENAME", name}});
    }

    TDbConnection m_connection;
    // Holds a pointer to m_connection, so it must be declared after it: members are built in this
    // order and destroyed in reverse.
    TDataBaseObj m_db{&m_connection};
};

TEST_F(DataBaseObjTest, ValuesTravelAsParametersUnchanged)
{
    // The quotes, the semicolon and the comment mark would end the literal early or start a second
    // statement if the text were pasted into the SQL. Bound as a parameter, it must still match
    // itself in the query below.
    const QString folder = QStringLiteral("/home/ann/O'Brien's \"photos\"; DROP TABLE ARCHIV; --/Ünïcödé/");
    const qint64 id =
        m_db.InsertRow("INSERT INTO ARCHIV (FOLDERNAME, FILENAME, FOLDERHASH, DATETIME, KEYWORDS, DELETED) "
                       "VALUES (:FOLDERNAME, :FILENAME, :FOLDERHASH, :DATETIME, :KEYWORDS, :DELETED)",
                       {{":FOLDERNAME", folder},
                        {":FILENAME", "a'b.jpg"},
                        {":FOLDERHASH", Q_INT64_C(-9007199254740993)},
                        {":DATETIME", 39000.75},
                        {":KEYWORDS", TDbValue::Null()},
                        {":DELETED", true}});
    ASSERT_GT(id, 0);

    TDbQuery q(m_connection, "SELECT * FROM ARCHIV WHERE FOLDERNAME = :F AND FILENAME = :N");
    ASSERT_TRUE(q.Open({{":F", folder}, {":N", "a'b.jpg"}}));
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.AsInt64("ID"), id);
    EXPECT_EQ(q.AsString("FOLDERNAME"), folder);
    // This is -(2^53 + 1), which a double cannot hold: passed through floating point it would come
    // back as -9007199254740992.
    EXPECT_EQ(q.AsInt64("FOLDERHASH"), Q_INT64_C(-9007199254740993));
    EXPECT_DOUBLE_EQ(q.AsDateTime("DATETIME"), 39000.75);
    EXPECT_TRUE(q.IsNull("KEYWORDS"));
    EXPECT_TRUE(q.AsBoolean("deleted")); // column names match in any letter case
    EXPECT_FALSE(q.IsNull("RATING"));    // defaults, not NULL
    EXPECT_EQ(q.AsInteger("RATING"), 0);
    EXPECT_FALSE(q.Next());
    EXPECT_EQ(Rows(), 1);
}

TEST_F(DataBaseObjTest, FolderKeyGivenAsTextComparesAsANumber)
{
    for (qint64 key : {Q_INT64_C(-5), Q_INT64_C(3), Q_INT64_C(20), Q_INT64_C(100), Q_INT64_C(4611686018427387904)})
        ASSERT_TRUE(m_db.WriteSql("INSERT INTO ARCHIV (FOLDERHASH) VALUES (:H)", {{":H", key}}));
    TDbQuery q(m_connection, "SELECT FOLDERHASH FROM ARCHIV WHERE FOLDERHASH >= :MIN and FOLDERHASH <= :MAX "
                             "ORDER BY FOLDERHASH");
    QList<qint64> keys;
    // If Open fails, Eof is true at once, so the loop body is skipped and the comparison below
    // fails on an empty list.
    for (q.Open({{":MIN", "3"}, {":MAX", "100"}}); !q.Eof(); q.Next())
        keys << q.AsInt64("FOLDERHASH");
    EXPECT_EQ(keys, (QList<qint64>{3, 20, 100})); // as text, "20" would sort after "100"
}

TEST_F(DataBaseObjTest, BlobsKeepEveryByte)
{
    QByteArray big(3 << 20, '\0');
    // 131 is odd, so 256 bytes in a row hold each byte value once, zero included.
    for (int i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 131) & 0xff);
    // The length 3 is given because a QByteArray made from a bare char pointer stops at the first
    // zero byte, which here would leave it empty.
    const QByteArray cases[] = {QByteArray("\0\xff\0", 3), QByteArray(), big};
    int n = 0;
    for (const QByteArray &bytes : cases) {
        // One row per fingerprint: each case has its own.
        const QString hash = QStringLiteral("0123456789ABCDEF0123456789ABCDE%1").arg(++n);
        const qint64 id = m_db.InsertRow("INSERT INTO IMAGES (HASHCODE, THUMBNAIL) VALUES (:HASHCODE, :THUMBNAIL)",
                                         {{":HASHCODE", hash}, {":THUMBNAIL", TDbValue::Blob(bytes)}});
        ASSERT_GT(id, 0);
        TDbQuery q(m_connection, "SELECT THUMBNAIL, ICON FROM IMAGES WHERE ID = :ID");
        ASSERT_TRUE(q.Open({{":ID", id}}));
        EXPECT_FALSE(q.IsNull("THUMBNAIL")) << "an empty stream is not a missing one";
        EXPECT_EQ(q.AsBlob("THUMBNAIL"), bytes);
        EXPECT_TRUE(q.IsNull("ICON"));
    }
}

TEST_F(DataBaseObjTest, ParameterMistakesRunNothing)
{
    struct TCase
    {
        const char *Sql;
        TDbParams Params;
    };
    // In order: a value missing, a value too many, a name in the wrong letter case, two statements
    // in one text, an unknown table. Parameter names must match exactly, unlike the column names
    // of a query.
    const TCase cases[] = {
        {"INSERT INTO ARCHIV (FILENAME, FOLDERNAME) VALUES (:FILENAME, :FOLDERNAME)", {{":FILENAME", "a.jpg"}}},
        {"INSERT INTO ARCHIV (FILENAME) VALUES (:FILENAME)", {{":FILENAME", "a.jpg"}, {":FOLDER", "/"}}},
        {"INSERT INTO ARCHIV (FILENAME) VALUES (:FILENAME)", {{":filename", "a.jpg"}}},
        {"INSERT INTO ARCHIV (FILENAME) VALUES ('a.jpg'); DELETE FROM ARCHIV", {}},
        {"INSERT INTO NOSUCHTABLE (X) VALUES (:X)", {{":X", 1}}},
    };
    for (const TCase &c : cases) {
        EXPECT_FALSE(m_db.WriteSql(c.Sql, c.Params)) << c.Sql;
        EXPECT_FALSE(m_db.LastError().isEmpty());
        EXPECT_FALSE(m_connection.InTransaction());
    }
    EXPECT_EQ(Rows(), 0);
    // The colon may be left out.
    EXPECT_TRUE(m_db.WriteSql("INSERT INTO ARCHIV (FILENAME) VALUES (:FILENAME)", {{"FILENAME", "b.jpg"}}));
    EXPECT_EQ(m_db.ScalarText("SELECT FILENAME FROM ARCHIV"), QStringLiteral("b.jpg"));
}

TEST_F(DataBaseObjTest, FailedWritesLeaveNoTrace)
{
    // One good row comes first, so a count of 1 after each case shows both that the failed work is
    // gone and that earlier work survives.
    ASSERT_TRUE(m_db.Write([&] { return InsertName(QStringLiteral("kept.jpg")); }));
    struct TCase
    {
        const char *Name;
        std::function<bool()> Write;
    };
    // InsertName(...) && false inserts first and only then turns the answer to false, so there is
    // a real row to undo.
    const TCase cases[] = {
        {"work answers false", [&] { return m_db.Write([&] { return InsertName(QStringLiteral("x")) && false; }); }},
        {"work throws",
         [&] {
             // The exception must not leave Write; it has to come back as false. The return type
             // is spelled out because a lambda without a return statement would give void.
             return m_db.Write([&]() -> bool {
                 InsertName(QStringLiteral("x"));
                 throw std::runtime_error("decoder failed");
             });
         }},
        {"second statement of a batch fails",
         [&] {
             return m_db.WriteBatch({{"INSERT INTO ARCHIV (FILENAME) VALUES (:N)", {{":N", "x"}}},
                                     {"UPDATE ARCHIV SET NOSUCHCOLUMN = 1", {}}});
         }},
        {"insert of a row fails", [&] { return m_db.InsertRow("INSERT INTO ARCHIV (NOPE) VALUES (1)") != -1; }},
    };
    for (const TCase &c : cases) {
        EXPECT_FALSE(c.Write()) << c.Name;
        EXPECT_FALSE(m_connection.InTransaction()) << c.Name;
        EXPECT_EQ(Rows(), 1) << c.Name;
    }
}

TEST_F(DataBaseObjTest, InnerWriteFailureUndoesOnlyItsOwnWork)
{
    // The inner calls run inside the outer transaction. outer.jpg goes in, inner.jpg is undone
    // with its own Write, second.jpg goes in, and the outer callback answers true, so two of the
    // three rows are kept.
    const bool ok = m_db.Write([&] {
        InsertName(QStringLiteral("outer.jpg"));
        const bool inner = m_db.Write([&] { return InsertName(QStringLiteral("inner.jpg")) && false; });
        EXPECT_FALSE(inner);
        // A full rollback by the inner failure would close the transaction and lose outer.jpg too.
        EXPECT_TRUE(m_connection.InTransaction());
        return m_db.Write([&] { return InsertName(QStringLiteral("second.jpg")); });
    });
    EXPECT_TRUE(ok);
    TDbQuery q(m_connection, "SELECT FILENAME FROM ARCHIV ORDER BY ID");
    QStringList names;
    for (q.Open(); !q.Eof(); q.Next())
        names << q.AsString("FILENAME");
    EXPECT_EQ(names, (QStringList{QStringLiteral("outer.jpg"), QStringLiteral("second.jpg")}));
}

TEST_F(DataBaseObjTest, WriteWaitsForTheProgramWideLock)
{
    TScopedSyncObj sync;
    std::atomic<bool> released{false};
    std::atomic<bool> wroteWhileHeld{false};
    sync.Get().LockDB();
    std::thread writer([&] {
        // Each thread has its own connection.
        TDbConnection own;
        ASSERT_TRUE(own.Open(m_connection.FileName()));
        TDataBaseObj db(&own);
        EXPECT_TRUE(db.Write([&] {
            // The callback may run only once Write has the lock, so finding released still false
            // here means that it did not wait.
            wroteWhileHeld = !released;
            return db.Execute("INSERT INTO ARCHIV (FILENAME) VALUES (:N)", {{":N", "t.jpg"}});
        }));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // Set before unlocking: the other way round, a writer that got the lock at once could still
    // read false and fail the test.
    released = true;
    sync.Get().UnlockDB();
    writer.join();
    EXPECT_FALSE(wroteWhileHeld);
    EXPECT_EQ(Rows(), 1);
}

TEST_F(DataBaseObjTest, IdsAreNeverGivenTwice)
{
    const qint64 a = m_db.InsertRow("INSERT INTO SAFES (NAME) VALUES (:N)", {{":N", "a"}});
    const qint64 b = m_db.InsertRow("INSERT INTO SAFES (NAME) VALUES (:N)", {{":N", "b"}});
    ASSERT_EQ(b, a + 1);
    ASSERT_TRUE(m_db.WriteSql("DELETE FROM SAFES WHERE ID = :ID", {{":ID", b}}));
    // If a is 1 and b is 2, the highest id left after the delete is 1, yet c must get 3, so a
    // stored id cannot come to mean another row.
    EXPECT_EQ(m_db.InsertRow("INSERT INTO SAFES (NAME) VALUES (:N)", {{":N", "c"}}), b + 1);
    EXPECT_EQ(m_db.ScalarInt("SELECT VISIBLE FROM SAFES WHERE ID = :ID", {{":ID", a}}), 0);
}

TEST_F(DataBaseObjTest, TwoQueriesOfOneStatementRunSideBySide)
{
    for (const char *n : {"a", "b", "c"})
        ASSERT_TRUE(m_db.WriteSql("INSERT INTO ARCHIV (FILENAME) VALUES (:N)", {{":N", n}}));
    const char *sql = "SELECT FILENAME FROM ARCHIV WHERE ID >= :ID ORDER BY ID";
    // Both queries have the same text on the same connection, so a shared statement would let the
    // inner loop disturb the outer one. The ids are 1 to 3 and the inner walk starts at 3, so each
    // outer row pairs with c alone.
    TDbQuery outer(m_connection, sql);
    QStringList pairs;
    for (outer.Open({{":ID", 1}}); !outer.Eof(); outer.Next()) {
        TDbQuery inner(m_connection, sql);
        for (inner.Open({{":ID", 3}}); !inner.Eof(); inner.Next())
            pairs << outer.AsString(0) + inner.AsString(0);
    }
    EXPECT_EQ(pairs, (QStringList{QStringLiteral("ac"), QStringLiteral("bc"), QStringLiteral("cc")}));
}

TEST_F(DataBaseObjTest, ReadsAnswerWhatTheyFound)
{
    ASSERT_TRUE(m_db.WriteSql("INSERT INTO ARCHIV (FILENAME, RATING) VALUES ('x.jpg', 4)"));
    EXPECT_EQ(m_db.ScalarInt("SELECT RATING FROM ARCHIV WHERE FILENAME = :N", {{":N", "x.jpg"}}), 4);
    EXPECT_EQ(m_db.ScalarInt("SELECT RATING FROM ARCHIV WHERE FILENAME = :N", {{":N", "y.jpg"}}), -1);
    EXPECT_EQ(m_db.ScalarInt("SELECT SORTFIELD FROM ARCHIV", {}, -7), -7); // NULL counts as none
    EXPECT_EQ(m_db.ScalarText("SELECT CAMERA FROM ARCHIV", {}, QStringLiteral("none")), QStringLiteral("none"));
    EXPECT_TRUE(m_db.Exists("SELECT ID FROM ARCHIV WHERE DELETED = FALSE"));
    EXPECT_FALSE(m_db.Exists("SELECT ID FROM ARCHIV WHERE DELETED = TRUE"));

    TDbQuery broken(m_connection, "SELECT * FROM NOSUCHTABLE");
    // A query that cannot be opened looks finished, so a loop over it just ends; Failed is what
    // tells it from an empty result.
    EXPECT_FALSE(broken.Open());
    EXPECT_TRUE(broken.Failed());
    EXPECT_TRUE(broken.Eof());
    EXPECT_TRUE(broken.LastError().contains(QLatin1String("NOSUCHTABLE")));
}

TEST_F(DataBaseObjTest, ManualTransactionStepsCommitAndRollBack)
{
    ASSERT_TRUE(m_db.StartTransactionIfNone());
    ASSERT_TRUE(m_db.StartTransactionIfNone()); // already active: nothing more
    InsertName(QStringLiteral("gone.jpg"));
    // One rollback is enough although the start was called twice, since starts are not counted.
    m_db.RollbackIfActive();
    EXPECT_EQ(Rows(), 0);

    ASSERT_TRUE(m_db.StartTransactionIfNone());
    InsertName(QStringLiteral("kept.jpg"));
    EXPECT_TRUE(m_db.CommitIfActive());
    EXPECT_FALSE(m_connection.InTransaction());
    EXPECT_EQ(Rows(), 1);
}

} // namespace

namespace {

// The scanner walks a folder's rows and marks vanished ones as it goes.
TEST_F(DataBaseObjTest, WritesWhileWalkingRowsOfTheSameConnection)
{
    for (const char *n : {"a", "b", "c"})
        ASSERT_TRUE(m_db.WriteSql("INSERT INTO ARCHIV (FILENAME) VALUES (:N)", {{":N", n}}));
    TDbQuery q(m_connection, "SELECT ID FROM ARCHIV WHERE DELETED = FALSE ORDER BY ID");
    int walked = 0;
    // Each update takes the current row out of the query's own WHERE while the walk is still
    // going. The walk must neither stop early nor skip a row.
    for (q.Open(); !q.Eof(); q.Next()) {
        ++walked;
        EXPECT_TRUE(m_db.WriteSql("UPDATE ARCHIV SET DELETED = TRUE WHERE ID = :ID", {{":ID", q.AsInt64("ID")}}));
    }
    EXPECT_FALSE(q.Failed());
    EXPECT_EQ(walked, 3);
    EXPECT_EQ(m_db.ScalarInt("SELECT COUNT(*) FROM ARCHIV WHERE DELETED = TRUE"), 3);
}

} // namespace

// An empty name would give the engine's private temporary database: writes
// that seem to succeed and are gone when it closes.
TEST(DbConnectionName, AnEmptyNameOpensAndCreatesNothing)
{
    for (const bool create : {false, true}) {
        TDbConnection connection;
        EXPECT_FALSE(create ? connection.Create(QString()) : connection.Open(QString())) << create;
        EXPECT_FALSE(connection.IsConnected());
        EXPECT_FALSE(connection.LastError().isEmpty());
        TDataBaseObj db(&connection);
        // With a temporary database behind the connection, this statement would succeed.
        EXPECT_FALSE(db.Execute("CREATE TABLE T (A INTEGER)"));
    }
}
