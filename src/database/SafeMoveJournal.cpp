/*
 * Stores file moves as rows of the SAFEMOVES table, so that they can be read back after an
 * interrupted run. Record makes the table if needed and returns the new row's id, which Retarget
 * and Remove then use to address that row. Pending reads back what has not been removed. Without a
 * connection the writing methods report failure and Pending returns an empty list.
 */
#include "database/SafeMoveJournal.h"

#include "database/DataBaseObj.h"

namespace korvane {

namespace {

// IF NOT EXISTS lets Record run this before each insert. AUTOINCREMENT keeps SQLite from reusing
// the ids of removed rows, so in Pending the order by ID is the order of recording.
const char *const k_JournalTable = R"SQL(
CREATE TABLE IF NOT EXISTS SAFEMOVES (
    ID        INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    INTOSAFE  INTEGER NOT NULL DEFAULT 0,
    ARCHIV_ID INTEGER NOT NULL,
    SOURCE    VARCHAR(400) NOT NULL,
    TARGET    VARCHAR(400) NOT NULL
);
)SQL";

} // namespace

TSafeMoveJournal::TSafeMoveJournal(TDbConnection *connection) : m_connection(connection) {}

qint64 TSafeMoveJournal::Record(const TSafeMoveIntent &intent)
{
    if (!m_connection)
        return -1;
    const TDataBaseObj db(m_connection);
    const TDbParams params{{":INTOSAFE", intent.IntoSafe ? 1 : 0},
                           {":ARCHIV_ID", intent.ItemId},
                           {":SOURCE", intent.Source},
                           {":TARGET", intent.Target}};
    qint64 id = -1;
    // Table and row are written in one transaction, and a false result from the lambda marks the
    // whole write as failed.
    const bool written = db.Write([&] {
        if (!m_connection->ExecuteScript(k_JournalTable) ||
            !db.Execute("INSERT INTO SAFEMOVES (INTOSAFE, ARCHIV_ID, SOURCE, TARGET) "
                        "VALUES (:INTOSAFE, :ARCHIV_ID, :SOURCE, :TARGET)",
                        params))
            return false;
        id = db.LastInsertId();
        return true;
    });
    // id may already be set when the transaction as a whole fails, so written decides.
    return written ? id : -1;
}

bool TSafeMoveJournal::Retarget(qint64 id, const QString &target)
{
    int changed = 0;
    // The count catches an id that has no row, which the UPDATE itself does not treat as an error.
    return m_connection &&
           TDataBaseObj(m_connection)
               .WriteSql("UPDATE SAFEMOVES SET TARGET = :TARGET WHERE ID = :ID", {{":TARGET", target}, {":ID", id}},
                         &changed) &&
           changed == 1;
}

bool TSafeMoveJournal::Remove(qint64 id)
{
    // No row count is asked for here, so an id that is already gone is not told apart from one
    // just removed.
    return m_connection && TDataBaseObj(m_connection).WriteSql("DELETE FROM SAFEMOVES WHERE ID = :ID", {{":ID", id}});
}

QList<TSafeMoveIntent> TSafeMoveJournal::Pending() const
{
    QList<TSafeMoveIntent> pending;
    if (!m_connection)
        return pending;
    const TDataBaseObj db(m_connection);
    // A catalogue that never saw a move has no table, and a start that only
    // looks does not make one.
    if (!db.Exists("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'SAFEMOVES'"))
        return pending;
    TDbQuery q(*m_connection, "SELECT ID, INTOSAFE, ARCHIV_ID, SOURCE, TARGET FROM SAFEMOVES ORDER BY ID");
    if (!q.Open())
        return pending;
    for (; !q.Eof(); q.Next()) {
        TSafeMoveIntent intent;
        // The numbers follow the SELECT list above, from 0 for ID to 4 for TARGET, so both must
        // change together.
        intent.Id = q.AsInt64(0);
        intent.IntoSafe = q.AsInt64(1) != 0;
        intent.ItemId = static_cast<int>(q.AsInt64(2));
        intent.Source = q.AsString(3);
        intent.Target = q.AsString(4);
        pending.append(intent);
    }
    return pending;
}

} // namespace korvane
