#pragma once

#include "database/SafeMoveJournal.h"

namespace korvane {

class TDbConnection;

// Finishes or undoes the moves into and out of safes that a run left half
// done (killed, or its disk gone), so that each picture exists exactly once
// and its catalogue row names it. The main window runs it before the scanner
// starts, and every run of the safe mover before its first file.
//
// The catalogue row tells how far a move came, because the row takes the
// target before the source is removed: a row that names the target means the
// move is finished by removing the source, a row that still names the source
// means it is undone by removing the target and its temporary files. Neither
// needs the safe's password. A file is removed only when it is the one the
// move made or read: a safe file whose trailer reads and whose body matches
// its fingerprint, and a plain file with the safe file's time stamp.
class TSafeMoveRecovery
{
public:
    enum class TSettled {
        Finished, // the source is gone, the row names the target
        Undone,   // the target is gone, the row names the source
        Left,     // files that are not the move's stay as found; the record goes
        Waiting,  // the folder is not there (a card pulled): the record stays
    };
    struct TCounts
    {
        int Finished = 0;
        int Undone = 0;
        int Left = 0;
        int Waiting = 0;
    };

    explicit TSafeMoveRecovery(TDbConnection *connection);

    TCounts SettleAll();
    TSettled Settle(const TSafeMoveIntent &intent);

private:
    TSettled Finish(const TSafeMoveIntent &intent);
    TSettled Undo(const TSafeMoveIntent &intent);

    TDbConnection *m_connection;
};

} // namespace korvane
