/*
 * Passes the launchers' requests on to the catalogue, with a fresh helper for each call that reads
 * or writes a row. The open safes come from the global DM, and are null without it.
 */
#include "browser/LauncherCatalogue.h"

#include "database/DM.h"
#include "database/DataBaseHelper.h"

namespace korvane {

const TOpenSafeList *TDMLauncherCatalogue::OpenSafes() const
{
    return DM ? DM->OpenSafes() : nullptr;
}

QString TDMLauncherCatalogue::SafeEmail(int safeId)
{
    TSafeInfo info;
    TDataBaseHelper helper;
    return helper.GetSafeById(safeId, info) ? info.Email : QString();
}

void TDMLauncherCatalogue::UpdateItemHash(int itemId, const QByteArray &fingerprint)
{
    TDataBaseHelper helper;
    helper.UpdateItemHash(itemId, fingerprint);
}

} // namespace korvane
