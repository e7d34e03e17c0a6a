#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace korvane {

class TDataBaseHelper;

// The editing rules of the folders excluded from scanning: a folder is added
// only when it exists and is not listed yet, and every change reaches the
// catalogue at once, so that an addition or a removal holds whether the
// program ends normally or not.
class TNonScanFolders
{
public:
    // Without a catalogue the list is edited alone.
    explicit TNonScanFolders(TDataBaseHelper *db) : m_db(db) {}

    void Assign(const QStringList &items) { m_items = items; }
    const QStringList &Items() const { return m_items; }

    // The entry a typed folder is kept as: with its trailing "/", as the
    // catalogue and the scanner's exclusion test keep it.
    static QString EntryFor(const QString &text);
    // Paths are compared exactly; "/a/b" and "/a/b/" are the same folder.
    static bool IsInList(const QStringList &items, const QString &text);

    // Appends an existing folder that is not listed; false (and nothing
    // changed) otherwise.
    bool Add(const QString &text);
    // Removes the entries at these rows from the list and from the catalogue.
    void Delete(QList<int> rows);

private:
    TDataBaseHelper *m_db;
    QStringList m_items;
};

} // namespace korvane
