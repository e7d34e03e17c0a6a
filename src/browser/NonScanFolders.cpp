/*
 * Edits the list of excluded folders in memory and, when m_db is set, repeats each change in the
 * catalogue. Add stores the form EntryFor gives, and IsInList compares against it.
 */
#include "browser/NonScanFolders.h"

#include "database/DataBaseHelper.h"
#include "shared/ZQFileUtils.h"

#include <QFileInfo>

#include <algorithm>

namespace korvane {

QString TNonScanFolders::EntryFor(const QString &text)
{
    return IncludeTrailingSlash(text);
}

bool TNonScanFolders::IsInList(const QStringList &items, const QString &text)
{
    // Both forms are compared, so typing "/a/b" finds the stored "/a/b/".
    const QString entry = EntryFor(text);
    return std::any_of(items.cbegin(), items.cend(), [&](const QString &item) {
        // A pattern ("*CACHE*") never equals a typed folder.
        return item == text || item == entry;
    });
}

bool TNonScanFolders::Add(const QString &text)
{
    if (text.isEmpty() || !QFileInfo(text).isDir() || IsInList(m_items, text))
        return false;
    const QString entry = EntryFor(text);
    m_items.append(entry);
    if (m_db)
        m_db->AddNotScannedFolder(entry);
    return true;
}

void TNonScanFolders::Delete(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    // A row given twice would otherwise also remove the entry that moved up into its place.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the back, so that the earlier rows keep their places.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (*it < 0 || *it >= m_items.size())
            continue;
        // Comes before removeAt, which takes away the text needed here.
        if (m_db)
            m_db->DeleteNotScannedFolder(m_items.at(*it));
        m_items.removeAt(*it);
    }
}

} // namespace korvane
