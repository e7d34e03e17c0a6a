#pragma once

#include "browser/CatalogNotifier.h"
#include "browser/DragDropState.h"
#include "browser/widgets/FrameSafes.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace korvane {

class TCustomPicaView;
class TFileQuestions;
class TfmGouge;
class TfmHintMy;
class TfmSetCategory;

// What the thumbnail views, the navigator trees, the folder menu and the
// browser panels ask of the main window: the notifier through which they tell
// each other what changed in the catalogue, checking that files still exist,
// the shared drag state, the long-operation gauge and the windows the main
// window owns. The main window implements it and hands itself to every panel;
// tests hand a recording fake.
class TBrowserHost : public TSafesHost
{
public:
    // The window dialogs and gauges are centred on.
    virtual QWidget *HostWindow() = 0;

    // Where changes of the catalogue are published and heard; the main
    // window owns it.
    virtual TCatalogNotifier &CatalogNotifier() = 0;
    // Opens the folder (and selects the file when given) in both panels, or
    // only in the active one.
    virtual void OpenFolder(const QString &folder, const QString &file, bool onlyActive) = 0;
    // The panel whose thumbnail list this is selects the list's folder again.
    virtual void FolderChanged(const TCustomPicaView *list) = 0;
    // The folder goes to the front of the scanner's queue.
    virtual void ScanFolder(const QString &folder) = 0;
    virtual bool IsExcludedFolder(const QString &folder) const = 0;
    // The folders excluded from scanning, shared with the scanner and the
    // folder trees; the main window owns the list.
    virtual const QStringList *ExcludedFolders() const = 0;

    virtual void RefreshActiveTree(bool onlyActive) = 0;
    virtual void RefreshFavorites() = 0;
    virtual void AddFavorite(const QString &folder) = 0;
    virtual void RemoveFavorite(const QString &folder) = 0;
    virtual bool IsFavorite(const QString &folder) const = 0;
    virtual void RestartTreeRepaint() = 0;

    // True when the file exists; otherwise its row leaves the catalogue and
    // the panels and its folder is scanned again.
    virtual bool CheckFileGone(const QString &file, int id) = 0;
    // True when the folder exists; otherwise the rows of the vanished tree
    // are marked deleted and their groups leave the panels.
    virtual bool CheckFolderGone(const QString &folder) = 0;
    virtual bool CheckItemExists(const QString &file, int id) = 0;
    // Renames through the file system and follows the catalogue and the
    // active panel; false when the rename failed.
    virtual bool RenameFolder(const QString &oldPath, const QString &newPath) = 0;

    // The gauge of a long operation, centred on the main window and shown;
    // it frees itself when closed.
    virtual TfmGouge *CreateGouge() = 0;

    virtual TDragDropState &DragState() = 0;
    // Whether the clipboard holds files to paste.
    virtual bool PasteEnabled() const = 0;
    virtual TfmHintMy *HintWindow() = 0;
    virtual TfmSetCategory *CategoryDialog() = 0;
    // A panel announces that the user turned to it.
    virtual void PanelActivated(int panelIndex) = 0;
    // The folder and every folder below it go to the front of the scanner's
    // queue.
    virtual void ScanFolderTree(const QString &folder) = 0;
    // Empties the list of excluded folders and reads it again from the
    // catalogue, under the folder-list lock.
    virtual void LoadExcludedFolders() = 0;
    // Asks before files go to the trash and when a copy or move finds a
    // file's name taken at its target.
    virtual TFileQuestions &FileQuestions() = 0;
};

} // namespace korvane
