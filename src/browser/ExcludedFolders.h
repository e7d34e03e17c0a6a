#pragma once

#include <QString>
#include <QStringList>

namespace korvane {

class TDataBaseHelper;
class TSyncObj;

// The folders excluded from scanning: folder paths with their trailing "/"
// and patterns "*TEXT*". The main window owns the one list; the scanner, the
// watcher and the folder trees read it under the folder-list lock, so every
// change here takes that lock too.
class TExcludedFolders
{
public:
    explicit TExcludedFolders(TSyncObj *sync = nullptr) : m_sync(sync) {}

    // The list the scanner and the watcher are given; read it under the
    // folder-list lock.
    const QStringList *List() const { return &m_list; }
    QStringList Entries() const;

    // Empties the list and reads it again from the catalogue (which holds
    // the defaults from its first open on).
    void Reload(TDataBaseHelper &db);
    // The list itself, for the dialog that edits it in place under the
    // folder-list lock.
    QStringList &Items() { return m_list; }
    // Every entry goes to the catalogue; entries already there are kept once.
    void Save(TDataBaseHelper &db) const;

    // A folder entry gets its trailing "/" and reaches the catalogue at once,
    // so that a crash cannot lose it. False for an empty or known entry.
    bool Add(TDataBaseHelper &db, const QString &entry);
    // Removes the entry here and in the catalogue.
    bool Remove(TDataBaseHelper &db, const QString &entry);
    // The list as the dialog left it: entries gone from it leave the
    // catalogue, new ones reach it.
    void Replace(TDataBaseHelper &db, const QStringList &entries);

    // True when the folder is a listed folder or lies below one. Patterns
    // never match here: the scanner applies them.
    bool IsExcludedFolder(const QString &folder) const;

    // A folder entry ends in "/"; a pattern stays as given; blanks around
    // are dropped.
    static QString NormalEntry(const QString &entry);
    static bool IsPattern(const QString &entry);

private:
    bool AddLocked(const QString &entry);

    TSyncObj *m_sync;
    QStringList m_list;
};

} // namespace korvane
