/*
 * Keeps the list of folders excluded from scanning in memory and in step with the catalogue.
 * Entries are normalised before they are stored or compared, so one folder has one spelling. The
 * list and the catalogue have separate locks on the same sync object, and the methods here release
 * one before taking the other.
 */
#include "browser/ExcludedFolders.h"

#include "database/DataBaseHelper.h"
#include "shared/ZQFileUtils.h"
#include "shared/zqSync.h"

namespace korvane {

QString TExcludedFolders::NormalEntry(const QString &entry)
{
    QString text = entry.trimmed();
    if (text.isEmpty() || IsPattern(text))
        return text;
    return IncludeTrailingSlash(text);
}

bool TExcludedFolders::IsPattern(const QString &entry)
{
    return entry.startsWith(QLatin1Char('*'));
}

// Returns a copy, so callers can loop over it after the lock is gone.
QStringList TExcludedFolders::Entries() const
{
    TFolderListsLocker lock(m_sync);
    return m_list;
}

// The caller must already hold the folder-list lock.
bool TExcludedFolders::AddLocked(const QString &entry)
{
    const QString normal = NormalEntry(entry);
    if (normal.isEmpty() || m_list.contains(normal))
        return false;
    m_list.append(normal);
    return true;
}

void TExcludedFolders::Reload(TDataBaseHelper &db)
{
    // The catalogue is read into a local list first, so the folder-list lock is held only for the
    // refill.
    QStringList stored;
    {
        TDBLocker lock(m_sync);
        db.GetNotScannedFolders(stored, false);
    }
    TFolderListsLocker lock(m_sync);
    m_list.clear();
    for (const QString &entry : stored)
        AddLocked(entry);
}

void TExcludedFolders::Save(TDataBaseHelper &db) const
{
    const QStringList entries = Entries();
    TDBLocker lock(m_sync);
    for (const QString &entry : entries)
        db.AddNotScannedFolder(entry);
}

bool TExcludedFolders::Add(TDataBaseHelper &db, const QString &entry)
{
    const QString normal = NormalEntry(entry);
    {
        // The list decides: a known entry returns here and causes no catalogue write.
        TFolderListsLocker lock(m_sync);
        if (!AddLocked(normal))
            return false;
    }
    TDBLocker lock(m_sync);
    db.AddNotScannedFolder(normal);
    return true;
}

bool TExcludedFolders::Remove(TDataBaseHelper &db, const QString &entry)
{
    const QString normal = NormalEntry(entry);
    {
        TFolderListsLocker lock(m_sync);
        if (m_list.removeAll(normal) == 0)
            return false;
    }
    TDBLocker lock(m_sync);
    db.DeleteNotScannedFolder(normal);
    return true;
}

// The wanted entries are normalised first, so "/data/a" matches a listed "/data/a/" and is not
// removed and added again. Remove and Add take the locks themselves, so none may be held here.
void TExcludedFolders::Replace(TDataBaseHelper &db, const QStringList &entries)
{
    QStringList wanted;
    for (const QString &entry : entries) {
        const QString normal = NormalEntry(entry);
        if (!normal.isEmpty() && !wanted.contains(normal))
            wanted.append(normal);
    }
    for (const QString &entry : Entries())
        if (!wanted.contains(entry))
            Remove(db, entry);
    for (const QString &entry : wanted)
        Add(db, entry);
}

bool TExcludedFolders::IsExcludedFolder(const QString &folder) const
{
    if (folder.isEmpty())
        return false;
    // Compared as folders: "/data/photo" must not exclude "/data/photos".
    const QString path = IncludeTrailingSlash(folder);
    TFolderListsLocker lock(m_sync);
    // The slash is added again because Items() lets entries be edited in place without
    // NormalEntry.
    for (const QString &entry : m_list)
        if (!IsPattern(entry) && path.startsWith(IncludeTrailingSlash(entry)))
            return true;
    return false;
}

} // namespace korvane
