/*
 * Keeps a list of folder paths in memory and in an ini file: the constructor loads it, and adding
 * or removing an entry saves it at once. Paths pass through Normal before they are stored, removed
 * or looked up, so both sides of a comparison have the same form.
 */
#include "browser/ShellFavorites.h"

#include "platform/SpecialFolders.h"
#include "shared/ZQFileUtils.h"

namespace korvane {

namespace {
const QString k_FileName = QStringLiteral("shelltree.ini");
const QString k_Section = QStringLiteral("Favorites");
} // namespace

QString TShellFavorites::DefaultFileName()
{
    const QString common = SpecialFolders::CommonFolder();
    if (common.isEmpty())
        return k_FileName;
    return IncludeTrailingSlash(common) + k_FileName;
}

TShellFavorites::TShellFavorites(const QString &fileName) : m_persist(fileName, k_Section)
{
    m_persist.Load();
}

QString TShellFavorites::Normal(const QString &path)
{
    return ExcludeTrailingSlash(path);
}

bool TShellFavorites::AddFavorite(const QString &path)
{
    const QString folder = Normal(path);
    // A path with nothing left after Normal is refused before the list is touched. Otherwise the
    // answer is that of Save, and the entry is already in the list by then.
    if (folder.isEmpty())
        return false;
    m_persist.Strings().append(folder);
    return m_persist.Save();
}

bool TShellFavorites::RemoveFavorite(const QString &path)
{
    const qsizetype index = m_persist.Strings().indexOf(Normal(path));
    if (index < 0)
        return false;
    m_persist.Strings().removeAt(index);
    return m_persist.Save();
}

bool TShellFavorites::IsFavorite(const QString &path) const
{
    return !path.isEmpty() && m_persist.Strings().contains(Normal(path));
}

} // namespace korvane
