/*
 * Builds the list of target folders and keeps it in order of use. Fill starts it from the stored
 * paths or the special folders, then Choose and MoveToTop bring the picked folder to the front.
 * The special folders are also kept apart from the paths, because they supply the display names.
 */
#include "importer/TargetFolderList.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace korvane {

QList<TSpecialFolder> GetSpecialFolders()
{
    const QStandardPaths::StandardLocation kinds[] = {QStandardPaths::PicturesLocation, QStandardPaths::DesktopLocation,
                                                      QStandardPaths::DocumentsLocation,
                                                      QStandardPaths::MoviesLocation};
    QList<TSpecialFolder> candidates;
    for (const auto kind : kinds) {
        const QString path = QDir::cleanPath(QStandardPaths::writableLocation(kind));
        // A location that Qt cannot determine comes back as an empty string and is left out.
        if (path.isEmpty() || path == QLatin1String("."))
            continue;
        // The name the file manager shows for the folder.
        const QString name = QFileInfo(path).fileName();
        // A root such as "/" has no file name, so the path itself serves as the name.
        candidates.append({name.isEmpty() ? path : name, path});
    }
    return UniqueSpecialFolders(candidates);
}

QList<TSpecialFolder> UniqueSpecialFolders(const QList<TSpecialFolder> &candidates)
{
    QList<TSpecialFolder> unique;
    for (const TSpecialFolder &folder : candidates) {
        // The earlier folder wins, so the order of the candidates decides which path a shared name
        // keeps.
        const bool seen = std::any_of(unique.cbegin(), unique.cend(), [&](const TSpecialFolder &earlier) {
            return earlier.DisplayName == folder.DisplayName;
        });
        if (!seen)
            unique.append(folder);
    }
    return unique;
}

void TTargetFolderList::Fill(const QStringList &stored, const QList<TSpecialFolder> &special)
{
    m_special = special;
    m_paths.clear();
    if (!stored.isEmpty()) {
        // Only stored paths are cut to k_MaxCount; the special folders below are taken whole.
        m_paths = stored.mid(0, k_MaxCount);
        return;
    }
    for (const TSpecialFolder &folder : special)
        m_paths.append(folder.Path);
}

void TTargetFolderList::Choose(const QString &path)
{
    if (path.isEmpty())
        return;
    qsizetype held = -1;
    for (qsizetype i = 0; i < m_paths.size() && held < 0; ++i)
        if (m_paths.at(i).compare(path, Qt::CaseInsensitive) == 0)
            held = i;
    if (held >= 0) {
        // The held spelling stays: choosing "/pics" in a list of "/a", "/Pics" gives "/Pics",
        // "/a".
        MoveToTop(static_cast<int>(held));
        return;
    }
    // A new path in a full list makes eleven entries, and the last one is dropped.
    m_paths.insert(0, path);
    while (m_paths.size() > k_MaxCount)
        m_paths.removeLast();
}

void TTargetFolderList::MoveToTop(int index)
{
    // Index 0 is already on top, and an index outside the list, such as -1 for no selection, is
    // ignored.
    if (index > 0 && index < m_paths.size())
        m_paths.move(index, 0);
}

QStringList TTargetFolderList::DisplayTexts() const
{
    QStringList texts;
    for (const QString &path : m_paths)
        texts.append(GetFolderDisplayName(path));
    return texts;
}

QString TTargetFolderList::GetFolderDisplayName(const QString &path) const
{
    for (const TSpecialFolder &folder : m_special)
        if (folder.Path == path)
            return folder.DisplayName;
    return path;
}

} // namespace korvane
