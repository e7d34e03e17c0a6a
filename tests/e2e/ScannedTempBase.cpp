/*
 * Points TMPDIR at a folder in the real home when its current base is excluded by default, and
 * otherwise leaves the environment untouched.
 */
#include "e2e/ScannedTempBase.h"

#include "database/DataBaseHelper.h"
#include "shared/ZQFileUtils.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace korvane::test {

void PlaceTempWhereScanned()
{
    const QByteArray variable = qgetenv("TMPDIR");
    const QString base = variable.isEmpty() ? QStringLiteral("/tmp") : QFile::decodeName(variable);
    const QString home = QDir::homePath();
    const QStringList excluded = DefaultExcludedFolders(home);
    if (!IsPathExcluded(IncludeTrailingSlash(QDir::cleanPath(base)), excluded))
        return;
    const QString scanned = home + QStringLiteral("/.local/state/korvane-tests");
    QDir().mkpath(scanned);
    // The final 1 replaces a TMPDIR that is already set; with 0 the excluded value would stay.
    setenv("TMPDIR", QFile::encodeName(scanned).constData(), 1);
}

} // namespace korvane::test
