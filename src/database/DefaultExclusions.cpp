#include "database/DefaultExclusions.h"

#include "database/DataBaseHelper.h"

namespace korvane {

namespace {

const char *const k_MarkQuery = "SELECT 1 FROM SETTINGS WHERE PARAMNAME = :PARAM";

} // namespace

bool TDefaultExclusions::IsSeeded() const
{
    return Exists(k_MarkQuery, {{":PARAM", k_MarkName}});
}

bool TDefaultExclusions::Ensure(const QString &homeFolder) const
{
    if (IsSeeded())
        return true;
    const QStringList defaults = DefaultExcludedFolders(homeFolder);
    // Looked at again inside the transaction: both programs may open a fresh
    // catalogue at the same moment, and only one of them may fill the list.
    return Write([&] {
        if (IsSeeded())
            return true;
        if (!Exists("SELECT 1 FROM NOTSCANNFOLDERS"))
            for (const QString &entry : defaults)
                if (!Execute("INSERT INTO NOTSCANNFOLDERS (NAME) VALUES (:NAME)", {{":NAME", entry}}))
                    return false;
        return Execute("INSERT INTO SETTINGS (PARAMNAME, PARAMVALUE) VALUES (:PARAM, '1')", {{":PARAM", k_MarkName}});
    });
}

} // namespace korvane
