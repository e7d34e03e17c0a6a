#pragma once

#include "browser/PanelFill.h"
#include "browser/ShellTreeModel.h"
#include "browser/ViewRequest.h"
#include "browser/widgets/ShellTreeSafe.h"
#include "platform/MountTable.h"
#include "shared/widgets/ParentFrame.h"

#include <QPointer>
#include <QString>

#include <memory>

class QDropEvent;
class QMimeData;
class QSplitter;
class QTimer;
class QToolBox;

namespace korvane {

class TBrowserHost;
class TCategoryNode;
class TCustomPicaView;
class TDBLocker;
class TDbConnection;
class TFileSystemWatcher;
class TForderPopupMenu;
class TFrPicaView;
class TFrSafes;
class TFrVirtualFolders;
class TOpenSafeList;
class TRefreshClass;
class TViewerLauncher;
class TfrDateTree;
class TfrRatings;
class TfrSearch;
struct TGridItem;

// The folder tree of a panel.
using TPanelFolderTree = TFrShellTreeSafe;

// What a panel is built on; the data module's connection and open safes
// unless given (tests give their own folders and favourites file too).
struct TPanelSetup
{
    TDbConnection *Connection = nullptr;
    const TOpenSafeList *OpenSafes = nullptr;
    TShellTreeFolders Folders = TFrShellTree::DefaultFolders();
    QString FavoritesFile = TShellFavorites::DefaultFileName();
    // The volumes of the folder tree; the mount table's when empty.
    QList<TMountEntry> Drives;
};

// One half of the main window: the navigator area with its six pages
// (folders, categories, safes, ratings, search, dates) beside the thumbnail
// view. Choosing something in a navigator makes it the view source, which
// the panel's fill object reads into the view. While the user scrolls the
// view the panel holds the program-wide catalogue lock, so the scanner
// pauses instead of fighting the view for the catalogue.
class TFrPanel : public TFrParent
{
    Q_OBJECT

public:
    enum TPage { pgFolders = 0, pgCategories = 1, pgSafes = 2, pgRatings = 3, pgSearch = 4, pgDates = 5 };
    // Navigator sides.
    static constexpr int k_NavLeft = 3;
    static constexpr int k_NavRight = 4;
    // How long the scroll lock outlasts the last scroll.
    static constexpr int k_ScrollLockMs = 1000;

    explicit TFrPanel(TBrowserHost *host, QWidget *parent = nullptr, const TPanelSetup &setup = {});
    ~TFrPanel() override;

    void Localize() override;

    // --- what the main window sets --------------------------------------------
    void SetPanelIndex(int index) { m_panelIndex = index; }
    int PanelIndex() const { return m_panelIndex; }
    // The folder shown already is watched from now on: the panels show their
    // first folder before the main window has made its watcher.
    void SetWatcher(TFileSystemWatcher *watcher);
    void SetViewerLauncher(TViewerLauncher *launcher);

    // --- view source ------------------------------------------------------------
    void SetNavMode(TViewSource source);
    TViewSource ViewSource() const { return m_source; }
    QString ViewKey() const { return m_viewKey; }
    void ShowNavPage(TViewSource source);
    void RTTIInspectorBar1PanelOpen(int page);
    void ShowView(const QString &key);
    void FolderSelected(const QString &path);
    void CategorySelected();
    void RatingSelected(const TViewRequest &request);
    void DateSelected(const TViewRequest &request);
    void SearchStarted(const TViewRequest &request);
    void SafeSelected();
    void ReloadFolderView();
    void RefreshFolderTree(bool reselect);
    void ReloadCategoriesIfShown(const QString &path);
    void RefreshSafesList();
    void ShowSafe(int safeId);
    // The view key names the whole catalogue (the computer's node).
    bool IsComputerRoot(const QString &key) const;

    // --- panel ---------------------------------------------------------------------
    void SetActive(bool active);
    bool Active() const { return m_active; }
    void UpdateItemCountColor();
    void SendActivated();
    void SetThumbSize(bool right);
    void SetTreeWidth(bool right);
    void SetNavAlign(int side);
    int NavAlign() const { return m_navSide; }
    void plInspectorResize();
    void splLeftMoved();

    // --- the view's events --------------------------------------------------------
    void ItemAdded(TGridItem *item);
    void ScrollStarted();
    void ScrollEnded();
    void TimerLockDatabaseTimer();
    bool HoldsScrollLock() const { return m_scrollLock != nullptr; }
    void ViewImages(const QString &file, int kind);
    void ViewFolderChanged(const QString &path);
    // A folder was renamed or moved: a folder view showing it, or a folder
    // below it, follows it to the new place.
    void FolderMoved(const QString &oldPath, const QString &newPath);
    void GoToItemFolder(const QString &path);
    void PrevFolderClick();
    void RefillRequested();

    // --- drops onto the navigator trees ------------------------------------------
    // The effect the keys give: copy 1, move 2, link 4.
    static int DropEffectFor(Qt::KeyboardModifiers keys);
    // Each answers the effect given back to the tree; 0 when nothing happened.
    int FolderTreeDragDrop(QDropEvent *event, const QString &folder);
    int FolderTreeDrop(const QString &folder, const QMimeData *data, Qt::DropAction action);
    int CategoryTreeDragDrop(QDropEvent *event, TCategoryNode *node);
    int RatingTreeDragDrop(QDropEvent *event, int rating);

    // --- the navigator pages ----------------------------------------------------------
    // Only the folder tree is there from the start; every other page's frame
    // is built, connected, the first time its page opens or one of these
    // asks for it (which does not open the page).
    TFrVirtualFolders *VirtualFolders();
    TFrSafes *Safes();
    TfrRatings *Ratings();
    TfrSearch *Search();
    TfrDateTree *DateTree();
    bool PageBuilt(int page) const;

    bool IsClosedSafeRow(int safeId) const;
    TCustomPicaView *List() const;
    TFrPicaView *View() const { return FrPicaView; }
    TRefreshClass &Fill() { return *m_fill; }
    TBrowserHost *Host() const { return m_host; }

    QFrame *plInspector;
    QToolBox *RTTIInspectorBar1;
    QSplitter *splLeft;
    QFrame *plCenter;
    QTimer *TimerLockDatabase;

    TPanelFolderTree *FrShellTree;
    TFrPicaView *FrPicaView;
    // The folder menu of the view's group headers; the tree has its own.
    TForderPopupMenu *ViewFolderMenu = nullptr;

signals:
    // A drop onto a navigator tree goes to the thumbnail list's drop
    // operation with the list's current path set to the node's: mode copy 1,
    // move 2, link 3.
    void ViewDropRequested(const QMimeData *data, int mode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateFrames(const TPanelSetup &setup);
    void AddPage(QWidget *page);
    // Puts a frame just built into the holder of its page.
    void PlaceFrame(int page, QWidget *frame);
    void BuildVirtualFolders();
    void BuildSafes();
    void BuildRatings();
    void BuildSearch();
    void BuildDateTree();
    void ConnectNavigators();
    void ConnectView();
    void ConnectFolderMenu();
    void ConnectCatalogNotifier();
    void PopupFolderMenu(const QString &folder, TCustomPicaView *view, const QPoint &globalPos);
    // Selects the folder in the tree without the tree's report filling the view.
    void SelectFolderQuietly(const QString &path);
    void ForwardDrop(const QMimeData *data, QWidget *target, int mode);
    void WatchShownFolder(const QString &folder);

    TBrowserHost *m_host;
    // The holders the tool box shows for the pages; a page's frame goes
    // into its holder when built, so the tool box's items never change.
    QWidget *m_pages[pgDates + 1] = {};
    TFrVirtualFolders *m_virtualFolders = nullptr;
    TFrSafes *m_safes = nullptr;
    TfrRatings *m_ratings = nullptr;
    TfrSearch *m_search = nullptr;
    TfrDateTree *m_dateTree = nullptr;
    TDbConnection *m_connection;
    const TOpenSafeList *m_openSafes;
    QString m_computerCaption;
    TFileSystemWatcher *m_watcher = nullptr;
    TViewerLauncher *m_launcher = nullptr;
    QString m_viewKey;
    TViewSource m_source = TViewSource::Folder;
    int m_navSide = k_NavLeft;
    int m_panelIndex = 0;
    bool m_active = false;
    bool m_quietTree = false;
    std::unique_ptr<TDBLocker> m_scrollLock;
    std::unique_ptr<TRefreshClass> m_fill;

    friend class TRefreshClass;
};

} // namespace korvane
