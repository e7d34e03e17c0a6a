#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace korvane {

// A folder the options offer as a target before the user has chosen any:
// the user's pictures, desktop, documents and videos folders.
struct TSpecialFolder
{
    QString DisplayName;
    QString Path;
};

// The special folders of this user in the order the options list them,
// one per display name (a desktop that points two of them at the home folder
// yields one entry).
QList<TSpecialFolder> GetSpecialFolders();
// Drops every pair whose display name an earlier pair has (exact comparison).
QList<TSpecialFolder> UniqueSpecialFolders(const QList<TSpecialFolder> &candidates);

// The target folders of the options dialog, newest first: the first is the
// target base of the copy run. The dialog's folder box shows one item per
// path, in the same order, by its display text.
class TTargetFolderList
{
public:
    static constexpr int k_MaxCount = 10;

    // The stored paths, or the special folders when none are stored.
    void Fill(const QStringList &stored, const QList<TSpecialFolder> &special);
    void SetSpecialFolders(const QList<TSpecialFolder> &special) { m_special = special; }

    // A folder chosen in the folder browser: put at the top, or moved there
    // when held (without regard to case); the oldest falls off beyond
    // k_MaxCount.
    void Choose(const QString &path);
    // The box's selected entry moves to the top.
    void MoveToTop(int index);

    const QStringList &Paths() const { return m_paths; }
    QString First() const { return m_paths.value(0); }
    QStringList DisplayTexts() const;

    // The display name of the first special folder with exactly this path,
    // else the path itself.
    QString GetFolderDisplayName(const QString &path) const;

private:
    QStringList m_paths;
    QList<TSpecialFolder> m_special;
};

} // namespace korvane
