#pragma once

#include <QObject>
#include <QString>

namespace korvane {

// What changed in the catalogue and on disk, told once to everything that
// shows it: the browser panels, their thumbnail views and their navigator
// trees subscribe and bring what they show in line; the scanner's notices,
// the drops, the view commands and the folder commands publish. The program's
// composition owns the one notifier (the main window in the running program,
// the fake main window in tests) and hands it to every panel and command
// through the browser host.
class TCatalogNotifier : public QObject
{
    Q_OBJECT

public:
    explicit TCatalogNotifier(QObject *parent = nullptr) : QObject(parent) {}

    // Where a shown folder went when the folder at oldPath became newPath:
    // the shown folder itself or one below it moves along; an unrelated
    // folder gives an empty text. Paths carry their trailing "/" in and out.
    static QString FollowedFolder(const QString &shown, const QString &oldPath, const QString &newPath);

signals:
    // A catalogue row came: every view it belongs in shows it, at once or,
    // deferred, at the next turn of the event loop. A category row is read
    // as a membership of a category.
    void ItemAdded(int id, bool deferred, bool category);
    // A row changed (rating, file, folder): every view except the one given
    // (which changed it itself) re-reads it, takes it in when it now belongs
    // there and lets it go when it no longer does.
    void ItemUpdated(int id, const QObject *except);
    // A row left the catalogue, or with categoryOnly a category membership
    // of it did.
    void ItemRemoved(int id, bool categoryOnly);
    // Every view except the given one reads its rows again, keeping its
    // scroll position; none given means every view.
    void ViewsStale(const QObject *except);
    // The rows of a catalogue folder are gone; views drop its group.
    void FolderGroupRemoved(int folderId);
    // Folders were made, moved, deleted or mounted: the folder trees look
    // again, and with reselect a folder view shows its folder anew.
    void FoldersChanged(bool reselect);
    // A folder was renamed or moved on disk: views showing it, or a folder
    // below it, follow it to its new place.
    void FolderMoved(const QString &oldPath, const QString &newPath);
    // Categories were added, moved or removed; trees of shown categories
    // reload and select the path.
    void CategoriesChanged(const QString &path);
};

} // namespace korvane
