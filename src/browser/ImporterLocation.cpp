#include "browser/ImporterLocation.h"

#include "shared/ZQFileUtils.h"

#include <QFileInfo>

namespace korvane::ImporterLocation {

QString ImporterProgram(const QString &settingPath, const QString &programFolder)
{
    if (!settingPath.isEmpty())
        return settingPath;
    // The installer may not have written the setting (a copied or unpacked
    // program folder): the two programs are installed side by side.
    const QFileInfo beside(IncludeTrailingSlash(programFolder) + QString::fromLatin1(k_ProgramName));
    if (programFolder.isEmpty() || !beside.isFile() || !beside.isExecutable())
        return QString();
    return beside.absoluteFilePath();
}

} // namespace korvane::ImporterLocation
