/*
 * Keeps the schema version as text in a SETTINGS row and raises it to 2 when the stored one is
 * lower or cannot be read.
 */
#include "database/DataBaseVersion.h"

#include "database/Log.h"

namespace korvane {

namespace {

const char *const k_VersionName = "DBVERSION";

} // namespace

int TDataBaseVersion::GetVersion() const
{
    TDbQuery q(*Connection(), "Select * from SETTINGS WHERE PARAMNAME = :PARAM");
    if (!q.Open({{":PARAM", k_VersionName}}) || q.Eof())
        return -1;
    bool ok = false;
    // " 2 " gives 2, while "2.1", an empty text or NULL fail the conversion and end as -1, which
    // CheckVersion treats as older than 2.
    const int version = q.AsString("PARAMVALUE").trimmed().toInt(&ok);
    if (!ok || version < 0) {
        qCWarning(lcCatalogue).noquote() << Connection()->FileName() << "holds an unreadable schema version"
                                         << q.AsString("PARAMVALUE");
        return -1;
    }
    return version;
}

bool TDataBaseVersion::SetVersion(int version) const
{
    const QString value = QString::number(version);
    return Write([&] {
        int changed = 0;
        if (!Execute("UPDATE SETTINGS SET PARAMVALUE = :VALUE WHERE PARAMNAME = :PARAM",
                     {{":VALUE", value}, {":PARAM", k_VersionName}}, &changed))
            return false;
        // An UPDATE counts the rows it matches even when the value stays the same, so 0 means that
        // the row is missing and must be inserted.
        if (changed > 0)
            return true;
        return Execute("INSERT INTO SETTINGS (PARAMNAME, PARAMVALUE) VALUES (:PARAM, :VALUE)",
                       {{":PARAM", k_VersionName}, {":VALUE", value}});
    });
}

void TDataBaseVersion::CheckVersion() const
{
    // Two programs starting together may both find an old version; the second
    // writer sees the row the first one wrote and only updates it.
    if (GetVersion() < 2)
        UpgradeTo2();
}

} // namespace korvane
