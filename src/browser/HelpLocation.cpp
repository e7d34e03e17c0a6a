/*
 * Joins folder, language and page into a path without checking that the page exists; "en" leads to
 * "HELP/EN/". The disk is asked only about the HELP folder itself.
 */
#include "browser/HelpLocation.h"

#include "shared/ZQFileUtils.h"

#include <QFileInfo>

namespace korvane::HelpLocation {

QString PagePath(const QString &programFolder, const QString &language, const QString &page)
{
    return IncludeTrailingSlash(programFolder) + QStringLiteral("HELP/") + language.toUpper() + QLatin1Char('/') + page;
}

bool HelpFolderExists(const QString &programFolder)
{
    return QFileInfo(IncludeTrailingSlash(programFolder) + QStringLiteral("HELP")).isDir();
}

} // namespace korvane::HelpLocation
