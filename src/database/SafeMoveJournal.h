#pragma once

#include <QList>
#include <QString>

namespace korvane {

class TDbConnection;

// One file on its way into a safe (Source the plain file, Target its safe
// file) or out of it (Source the safe file, Target the plain file).
struct TSafeMoveIntent
{
    qint64 Id = -1;
    bool IntoSafe = true;
    int ItemId = -1; // the catalogue row of the file
    QString Source;
    QString Target;
};

// The catalogue's record of the moves into and out of safes that are under
// way: a row is written before the first byte of the target and removed once
// the move is finished or undone, so that a run that was killed in between
// leaves a row naming both files. TSafeMoveRecovery settles such rows.
//
// The table lives in the catalogue beside the rows it names; it is made on
// first use, as the importer's copy history is.
class TSafeMoveJournal
{
public:
    explicit TSafeMoveJournal(TDbConnection *connection);

    // The new record's id, or -1 when it cannot be written.
    qint64 Record(const TSafeMoveIntent &intent);
    // The target's name changed before anything was written to it.
    bool Retarget(qint64 id, const QString &target);
    bool Remove(qint64 id);
    // Every record, oldest first; none when the table was never made.
    QList<TSafeMoveIntent> Pending() const;

private:
    TDbConnection *m_connection;
};

} // namespace korvane
