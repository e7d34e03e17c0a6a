/*
 * Opens, closes and deletes safes by keeping two stores in step: the safe rows in the catalogue
 * and the list of open safes. Opening asks the catalogue about the password first and then adds an
 * entry to the list. Deleting goes the other way: it demands an entry, removes the row and then
 * clears the list. Either pointer may be null, so the methods test them before use.
 */
#include "database/SafeActions.h"

#include "database/DM.h"
#include "database/DataBaseHelper.h"
#include "safes/EncHelper.h"
#include "safes/EncRec.h"
#include "safes/Fingerprint.h"
#include "safes/OpenSafeList.h"

namespace korvane {

TSafeActions::TSafeActions() : TSafeActions(DM ? DM->ArchDatabase() : nullptr, DM ? DM->OpenSafes() : nullptr) {}

TSafeActions::TSafeActions(TDbConnection *connection, TOpenSafeList *openSafes)
    : m_connection(connection), m_openSafes(openSafes)
{
}

bool TSafeActions::IsSafeOpen(int id) const
{
    return m_openSafes && m_openSafes->IsSafeOpen(id);
}

int TSafeActions::OpenSafeByPassword(const QString &password)
{
    TSafeInfo safe;
    if (!m_connection || !m_openSafes || !TDataBaseHelper(m_connection).GetSafeByPassword(password, safe))
        return -1;
    m_openSafes->Add(safe.Id, password, safe.EncryptType, safe.WithRecovery);
    return safe.Id;
}

bool TSafeActions::OpenSelectedSafe(const TSafeInfo &safe, const QString &password)
{
    if (!m_connection || !m_openSafes || safe.Id < 0 ||
        !TDataBaseHelper(m_connection).GetSafePasswordHash(safe.Id, password))
        return false;
    m_openSafes->Add(safe.Id, password, safe.EncryptType, safe.WithRecovery);
    return true;
}

bool TSafeActions::OpenSafeForFile(const QString &safeFile, const QString &password, int &safeId)
{
    safeId = -1;
    TEncRec trailer;
    if (!TEncHelper().ReadTrailer(safeFile, trailer) || trailer.PasswordHash != PasswordHash(password))
        return false;
    // The safe is looked up by the password, not by anything else in the trailer. The result is
    // true even for -1, so a caller that needs an open safe must test safeId too.
    safeId = OpenSafeByPassword(password);
    return true;
}

TSafeActions::TCloseResult TSafeActions::CloseSafe(int id)
{
    TSafeInfo safe;
    if (!m_connection || !TDataBaseHelper(m_connection).GetSafeById(id, safe))
        return TCloseResult::NotFound;
    // Remove drops one opening, so a safe opened twice still has one left after Closed.
    return m_openSafes && m_openSafes->Remove(id) ? TCloseResult::Closed : TCloseResult::AlreadyClosed;
}

TSafeActions::TDeleteResult TSafeActions::DeleteSafe(int id)
{
    if (!m_openSafes || !m_openSafes->IsSafeOpen(id))
        return TDeleteResult::NotOpen;
    if (!m_connection || !TDataBaseHelper(m_connection).DeleteSafe(id))
        return TDeleteResult::HasFiles;
    // Done only once the row is gone: a refused deletion leaves the safe open as it was.
    m_openSafes->RemoveAll(id);
    return TDeleteResult::Deleted;
}

} // namespace korvane
