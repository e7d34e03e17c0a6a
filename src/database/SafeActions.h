#pragma once

#include <QString>

namespace korvane {

class TDbConnection;
class TOpenSafeList;
struct TSafeInfo;

// What the safes list does with a safe, without the list: opening it by its
// password, closing and deleting it, and answering the password prompt for a
// safe file that the scanner met. A typed password is checked only against
// the safe the prompt was opened for; an opening adds an entry to the list of
// open safes, which is the only place a password is kept.
//
// Works on the data module's connection and list unless given others (tests).
class TSafeActions
{
public:
    enum class TCloseResult { NotFound, AlreadyClosed, Closed };
    enum class TDeleteResult { NotOpen, HasFiles, Deleted };

    TSafeActions();
    TSafeActions(TDbConnection *connection, TOpenSafeList *openSafes);

    bool IsSafeOpen(int id) const;

    // Opens whichever safe has this password, hidden or not; its id, or -1
    // when no safe has it.
    int OpenSafeByPassword(const QString &password);

    // Opens exactly this safe when the password is its own; false otherwise.
    // Another safe whose password it is stays closed.
    bool OpenSelectedSafe(const TSafeInfo &safe, const QString &password);

    // The check of the prompt for a safe file: false when the password is not
    // the one the file's trailer names (or the trailer cannot be read). A
    // right password opens the file's safe when the catalogue knows it;
    // safeId is then its id, else -1.
    bool OpenSafeForFile(const QString &safeFile, const QString &password, int &safeId);

    // Forgets the password of one opening of the safe.
    TCloseResult CloseSafe(int id);

    // Removes a safe that is open, so that only who knows its password can
    // remove it, and only when no catalogue row belongs to it any more. Its
    // files are not touched. Every entry of the deleted safe leaves the list
    // of open safes: its password has no safe left to serve.
    TDeleteResult DeleteSafe(int id);

private:
    TDbConnection *m_connection;
    TOpenSafeList *m_openSafes;
};

} // namespace korvane
