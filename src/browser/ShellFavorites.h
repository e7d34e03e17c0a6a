#pragma once

#include "shared/ZqPersist.h"

#include <QString>
#include <QStringList>

namespace korvane {

// The favourite folders of the folder trees, kept in "shelltree.ini" in the
// common folder, section "Favorites", in the order they were added. Each
// folder tree holds one; the main window changes the list through one tree
// and has every tree re-read the file. Paths are stored without a trailing
// "/" and compared exactly: two folders whose names differ only in letter
// case are two folders on Linux.
class TShellFavorites
{
public:
    // The file in the common folder, or the bare name (relative to the
    // current folder) when the common folder cannot be made.
    static QString DefaultFileName();

    explicit TShellFavorites(const QString &fileName = DefaultFileName());

    QString FileName() const { return m_persist.FileName(); }
    const QStringList &Items() const { return m_persist.Strings(); }
    int Count() const { return m_persist.GetCount(); }

    // Appends without a duplicate test (the folder menu offers the command
    // only for folders that are no favourite) and saves.
    bool AddFavorite(const QString &path);
    // Deletes the first entry equal to the path and saves; false when the
    // path was no favourite.
    bool RemoveFavorite(const QString &path);
    bool IsFavorite(const QString &path) const;
    // Re-reads the file; an unreadable file gives an empty list.
    void Reload() { m_persist.Load(); }

private:
    static QString Normal(const QString &path);

    TStrPersist m_persist;
};

} // namespace korvane
