#pragma once

#include "browser/PicaViewRules.h"
#include "browser/ViewCommands.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;

namespace korvane {

class TBrowserHost;
class TCustomPicaView;
class TFrPicaView;
class TGridItem;
class TfmQuickView;

// The thumbnail view's commands as actions: the action list t (shown in the
// item menu pmEdit, the main window's Edit menu and tool bar and on the
// overlay buttons), the item menu with its visibility rules, the context menu
// of the list and the information window's callbacks. The work itself is done
// by TViewCommands; this class gathers the items, asks the user and brings the
// screen in line afterwards.
class TPicaViewCommands : public QObject, private TViewCommandHost
{
    Q_OBJECT

public:
    TPicaViewCommands(TFrPicaView *view, TBrowserHost *host, TDbConnection *connection, const TOpenSafeList *openSafes);
    ~TPicaViewCommands() override;

    void Localize();

    // The viewer program, the filter product and the re-encryption of turned
    // safe pictures go through it; without one those commands do nothing.
    void SetLauncher(TViewerLauncher *launcher) { m_commands.SetLauncher(launcher); }
    TViewCommands &Commands() { return m_commands; }

    // The selected items; without a selection the item under the last mouse
    // press; else none.
    QList<TGridItem *> GetSelectedItems() const;
    QList<TItemDataObj *> GetSelectedData() const;

    void FillEditMenu();
    void SetRating(int rating);
    void RateItems(const QList<TGridItem *> &items, int rating);
    void RotateSelected(int direction);
    void DeleteSelected();
    void RenameSelected();
    void ShowInfoWindow(TGridItem *item, const QPoint &screenPoint, bool pinned);
    // Whether the information window is shown and pinned, so that it follows
    // the clicked item.
    bool InfoWindowPinned() const;
    // Whether the item's folder and file still exist, by its catalogue row;
    // when they do not, the main window removes them from the catalogue and
    // the views, and the item is gone with them.
    bool ItemExists(TGridItem *item);
    void ShowQuickView(const QString &fileName);
    // The list's context menu at a point of its viewport.
    void ContextPopup(const QPoint &viewportPos);

    bool Busy() const { return m_busy; }

    // Questions and messages go through these; the message dialog and the
    // edit box unless replaced (tests answer for the user).
    std::function<int(const QString &text, int kind, int buttonSet)> Ask;
    // The text is the proposed name on entry and the typed one on exit; true for OK.
    std::function<bool(QString &name)> AskName;

    // The action list.
    QList<QAction *> t;
    QAction *actRotate90minus = nullptr;
    QAction *actRotate90 = nullptr;
    QAction *ActRotate180 = nullptr;
    QAction *actSelectAll = nullptr;
    QAction *actClearSelection = nullptr;
    QAction *actInvertSelection = nullptr;
    QAction *ActCopyToClipboard = nullptr;
    QAction *ActCut = nullptr;
    QAction *ActPaste = nullptr;
    QAction *ActCopyImageToClippboard = nullptr;
    QAction *ActRenameFile = nullptr;
    QAction *actDeleteFiles = nullptr;
    QAction *actEditWithZT = nullptr;
    QAction *actEncryptFiles = nullptr;
    QAction *actDecryptFiles = nullptr;
    QAction *actRating1 = nullptr;
    QAction *actRating2 = nullptr;
    QAction *actRating3 = nullptr;
    QAction *actRating4 = nullptr;
    QAction *actRating5 = nullptr;
    QAction *actUnrated = nullptr;
    QAction *actRefreshAll = nullptr;
    QAction *ActFileInfo = nullptr;
    QAction *ActSetCategory = nullptr;
    QAction *ActEditIPTC = nullptr;
    QAction *ActFullScreen = nullptr;
    QAction *ActQuickView = nullptr;
    QAction *ActCollapsAll = nullptr;
    QAction *ActExpandAll = nullptr;

    // The item menu and its entries.
    QMenu *pmEdit = nullptr;
    QAction *miFileInfo = nullptr;
    QAction *miFullView = nullptr;
    QAction *miQuickView = nullptr;
    QAction *miEditwithKorvaneFrostvale = nullptr;
    QAction *miFilterSeparator = nullptr;
    QAction *miSelectAll = nullptr;
    QAction *miClearSelection = nullptr;
    QAction *miInvertSelection = nullptr;
    QAction *miRefreshAll = nullptr;
    QAction *miCopyImage = nullptr;
    QAction *miCopy = nullptr;
    QAction *miCut = nullptr;
    QAction *miPaste = nullptr;
    QAction *miDelSelected = nullptr;
    QAction *miRenameFile = nullptr;
    QMenu *miRotateSelected = nullptr;
    QAction *miRotate90minus = nullptr;
    QAction *miRotate90 = nullptr;
    QAction *miRotate180 = nullptr;
    QAction *miCategory = nullptr;
    QMenu *miRatings = nullptr;
    QAction *miRating1 = nullptr;
    QAction *N21 = nullptr;
    QAction *N31 = nullptr;
    QAction *N41 = nullptr;
    QAction *N51 = nullptr;
    QAction *miUnrated = nullptr;
    QAction *N1 = nullptr;
    QAction *miEncryptSelected = nullptr;
    QAction *miDecryptSelected = nullptr;
    QAction *miIptcSeparator = nullptr;
    QAction *miEditIPTC = nullptr;

signals:
    // Right-click on empty space: the folder menu pops up for the group's
    // folder (the panel owns the folder menu).
    void FolderMenuRequested(const QString &folderPath, korvane::TCustomPicaView *view, const QPoint &globalPos);
    // The folder menu's paste command for the clicked group's folder.
    void PasteRequested(const QString &folderPath, korvane::TCustomPicaView *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // TViewCommandHost
    bool FileExists(const QString &file, int id) override;
    void ScanFolder(const QString &folder) override;
    void RowRated(int id) override;
    void MembershipRemoved(int id) override;
    std::unique_ptr<TCommandProgress> StartProgress(const QString &caption, int count) override;
    TFileQuestions &FileQuestions() override;

    void CreateActions();
    void CreateMenu();
    QAction *AddAction(const char *name, const QString &text, const QKeySequence &shortcut,
                       void (TPicaViewCommands::*handler)());
    QAction *AddMenuItem(QMenu *menu, QAction *action);
    int ViewKind() const;
    QString DiskPath(const TItemDataObj &item) const;
    QStringList SelectedDiskPaths() const;
    TItemStructArr SelectedRecords() const;
    void OnOverlayButton(TGridItem *item, TOverlayButton button);
    void RepaintItems(const QList<TGridItem *> &items);

    void RotateLeft() { RotateSelected(2); }
    void RotateRight() { RotateSelected(1); }
    void RotateHalf() { RotateSelected(3); }
    void SelectAll();
    void ClearSelection();
    void InvertSelection();
    void CopyToClipboard() { FilesToClipboard(false); }
    void CutToClipboard() { FilesToClipboard(true); }
    void FilesToClipboard(bool cut);
    void Paste();
    void CopyImage();
    void EditWithFilterProduct();
    void EncryptFiles() { MoveThroughSafe(true); }
    void DecryptFiles() { MoveThroughSafe(false); }
    void MoveThroughSafe(bool encrypt);
    void RefreshAll();
    void FileInfo();
    void SetCategory();
    void EditIptc();
    void FullScreen();
    void QuickView();

    TFrPicaView *m_view;
    TBrowserHost *m_host;
    TDbConnection *m_connection;
    TViewCommands m_commands;
    QPointer<TfmQuickView> m_quickView;
    bool m_busy = false;
};

} // namespace korvane
