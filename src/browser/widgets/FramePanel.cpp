/*
 * Joins six navigator pages to one thumbnail view. A selection in a navigator sets the source
 * mode, gives the fill a statement where the source needs one, and normally ends in ShowView,
 * which empties the list, sets its path and starts the fill. The folder tree and the view exist
 * from the start, while the other frames are built when first asked for. Drops onto a navigator
 * point the list's current path at the target and are then forwarded to the view's own drop code.
 * Catalogue notices reach the shown thumbnails through the same fill object.
 */
#include "browser/widgets/FramePanel.h"

#include "browser/CatalogNotifier.h"
#include "browser/ViewerLauncher.h"
#include "browser/widgets/BrowserHost.h"
#include "browser/widgets/CategoryTreeWidget.h"
#include "browser/widgets/FolderMenu.h"
#include "browser/widgets/FrDateTree.h"
#include "browser/widgets/FrRatings.h"
#include "browser/widgets/FrSearch.h"
#include "browser/widgets/FramePicaView.h"
#include "browser/widgets/FrameSafes.h"
#include "browser/widgets/PicaViewCommands.h"
#include "browser/widgets/PicaViewDragDrop.h"
#include "browser/widgets/RefreshClass.h"
#include "browser/widgets/VirtualFolders.h"
#include "database/DM.h"
#include "database/FileSystemWatcher.h"
#include "safes/OpenSafeList.h"
#include "shared/CustUtils.h"
#include "shared/IniRegistry.h"
#include "shared/MultiLang.h"
#include "shared/ZQFileUtils.h"
#include "shared/widgets/PicaView.h"
#include "shared/widgets/img_collection.h"
#include "shared/zqSync.h"

#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QToolBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int k_DefaultTreeWidth = 240;

// Indexed by page number, as are the hints below and the frames in PageBuilt; a new page needs its
// entry at the same position in each of them.
const char *const k_PageCaptions[] = {"cap_folders", "cap_virt_folders", "cap_safes",
                                      "cap_ratings", "cap_search",       "cap_date"};
const char *const k_PageHints[] = {"hint_folders", "hint_virt_folders", "hint_safes",
                                   "hint_ratings", "hint_search",       "hint_date"};

// Without a connection in the setup the global data module must already exist with its database,
// since the result is dereferenced.
TDbConnection &CatalogueOf(const TPanelSetup &setup)
{
    return setup.Connection ? *setup.Connection : *DM->ArchDatabase();
}

// May return null when there is neither a list in the setup nor a data module; IsClosedSafeRow
// then treats no safe as open.
const TOpenSafeList *OpenSafesOf(const TPanelSetup &setup)
{
    if (setup.OpenSafes)
        return setup.OpenSafes;
    return DM ? DM->OpenSafes() : nullptr;
}

// Effects are 1 for copy, 2 for move and 4 for link. Values other than 1 and 4 count as a move.
Qt::DropAction ActionOfEffect(int effect)
{
    switch (effect) {
    case 1:
        return Qt::CopyAction;
    case 4:
        return Qt::LinkAction;
    default:
        return Qt::MoveAction;
    }
}

// The view's drop modes: copy 1, move 2, link 3.
int ModeOfEffect(int effect)
{
    // Only link differs between the two numberings: effect 4 becomes mode 3, while 1 and 2 stay as
    // they are. ConnectView turns the mode back into an effect.
    return effect == 4 ? 3 : effect;
}

// The reverse of ActionOfEffect: copy gives 1, link 4, and any other action 2.
int EffectOfAction(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return 1;
    case Qt::LinkAction:
        return 4;
    default:
        return 2;
    }
}

// The time a frame took to build goes to the timing log.
class TBuildLog
{
public:
    // Keeps the pointer, not a copy, so the text must outlive the object; string literals do. The
    // time runs until the end of the enclosing block, which is why callers put it in braces around
    // the construction.
    explicit TBuildLog(const char *what) : m_what(what) { m_clock.start(); }
    ~TBuildLog() { WriteTimeLog(QString::fromLatin1(m_what), 0, 0, QString(), m_clock.elapsed(), 0); }
    TBuildLog(const TBuildLog &) = delete;
    TBuildLog &operator=(const TBuildLog &) = delete;

private:
    const char *m_what;
    QElapsedTimer m_clock;
};

} // namespace

TFrPanel::TFrPanel(TBrowserHost *host, QWidget *parent, const TPanelSetup &setup)
    : TFrParent(parent), m_host(host), m_connection(&CatalogueOf(setup)), m_openSafes(OpenSafesOf(setup)),
      m_computerCaption(setup.Folders.ComputerCaption)
{
    setObjectName(QStringLiteral("FrPanel"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splLeft = new QSplitter(Qt::Horizontal, this);
    splLeft->setObjectName(QStringLiteral("splLeft"));
    splLeft->setChildrenCollapsible(false);
    layout->addWidget(splLeft);

    plInspector = new QFrame(splLeft);
    plInspector->setObjectName(QStringLiteral("plInspector"));
    auto *inspectorLayout = new QVBoxLayout(plInspector);
    inspectorLayout->setContentsMargins(0, 0, 0, 0);
    RTTIInspectorBar1 = new QToolBox(plInspector);
    RTTIInspectorBar1->setObjectName(QStringLiteral("RTTIInspectorBar1"));
    inspectorLayout->addWidget(RTTIInspectorBar1);

    plCenter = new QFrame(splLeft);
    plCenter->setObjectName(QStringLiteral("plCenter"));
    auto *centerLayout = new QVBoxLayout(plCenter);
    centerLayout->setContentsMargins(0, 0, 0, 0);
    splLeft->addWidget(plInspector);
    splLeft->addWidget(plCenter);
    // Extra window width goes to the thumbnails, while the navigator keeps the width it has.
    splLeft->setStretchFactor(0, 0);
    splLeft->setStretchFactor(1, 1);
    splLeft->setSizes({k_DefaultTreeWidth, 600});

    TimerLockDatabase = new QTimer(this);
    TimerLockDatabase->setObjectName(QStringLiteral("TimerLockDatabase"));
    TimerLockDatabase->setSingleShot(true);
    TimerLockDatabase->setInterval(k_ScrollLockMs);
    connect(TimerLockDatabase, &QTimer::timeout, this, &TFrPanel::TimerLockDatabaseTimer);

    // The order matters from here: the fill is given a panel that already has its view and folder
    // tree, and the navigators are connected after it because their reports end in ShowView, which
    // uses m_fill.
    CreateFrames(setup);
    m_fill = std::make_unique<TRefreshClass>(this, *m_connection);
    ConnectNavigators();
    ConnectView();
    ConnectCatalogNotifier();
    connect(splLeft, &QSplitter::splitterMoved, this, &TFrPanel::splLeftMoved);
    SetNavMode(TViewSource::Folder);
    // Set before UpdateItemCountColor below, which chooses the colours by m_active.
    m_active = false;
    m_panelIndex = 0;
    // Needs the pages to be in the tool box already, because it runs over their count.
    TFrPanel::Localize();
    UpdateItemCountColor();
    if (!setup.Drives.isEmpty())
        FrShellTree->Model().SetDrives(setup.Drives);
    // Comes last, after the drives are set, so that a folder reported while the tree is set up
    // finds the fill and the connections in place.
    FrShellTree->InitTree(FrShellTree->parentWidget());
}

TFrPanel::~TFrPanel()
{
    // Frames going one by one report changed selections and pages; none of
    // that may reach a panel that is half gone.
    // Pages never opened have no frame.
    for (QObject *sender : std::initializer_list<QObject *>{RTTIInspectorBar1, FrShellTree, m_virtualFolders, m_ratings,
                                                            m_search, m_dateTree, FrPicaView, FrPicaView->pvMain})
        if (sender)
            disconnect(sender, nullptr, this, nullptr);
    // The notifier belongs to the host, and its connected lambdas use m_fill, so they are cut off
    // before the fill is destroyed.
    if (m_host)
        disconnect(&m_host->CatalogNotifier(), nullptr, this, nullptr);
    // This is a callback and not a signal, so disconnect does not reach it and it has to be
    // cleared by itself. The same goes for the drop handlers below.
    if (m_safes)
        m_safes->OnSafeChange = nullptr;
    if (m_virtualFolders)
        m_virtualFolders->SetDropHandler(nullptr);
    if (m_ratings)
        m_ratings->SetDropHandler(nullptr);
    // The fill first: it reads the view and the trees while it runs.
    m_fill.reset();
    // A scroll shortly before closing can leave the database lock held with its release still
    // pending, so the timer is stopped and the lock released here.
    TimerLockDatabase->stop();
    m_scrollLock.reset();
    // Deleted by hand while the panel is still whole; left to the QWidget destructor, the frames
    // would go after the panel's members. Deleting the null pointer of a page never built does
    // nothing.
    delete FrShellTree;
    delete m_virtualFolders;
    delete FrPicaView;
    delete m_search;
    delete m_dateTree;
    delete m_ratings;
    delete m_safes;
}

void TFrPanel::CreateFrames(const TPanelSetup &setup)
{
    {
        const TBuildLog log("Create FrPicaView");
        FrPicaView = new TFrPicaView(m_connection, m_openSafes, plCenter);
        plCenter->layout()->addWidget(FrPicaView);
    }
    // Has no parent yet; it becomes a page of the tool box itself, whereas the other frames go
    // into a placeholder page.
    FrShellTree = new TPanelFolderTree(nullptr, m_host, setup.Folders, setup.FavoritesFile);
    if (m_host)
        FrShellTree->SetExcludedFolders(m_host->ExcludedFolders());

    // The folder tree is the page open at start; the others cost the start
    // nothing until they are wanted.
    m_pages[pgFolders] = FrShellTree;
    for (int page = pgCategories; page <= pgDates; ++page) {
        // An empty page with a layout that PlaceFrame fills later. Adding the placeholders now
        // gives each page its final index, so the page constants equal the tool box indexes
        // whatever order the frames are built in.
        m_pages[page] = new QWidget;
        auto *layout = new QVBoxLayout(m_pages[page]);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    for (QWidget *page : m_pages)
        AddPage(page);
}

void TFrPanel::AddPage(QWidget *page)
{
    // Added without a caption; Localize() sets the texts by page index.
    RTTIInspectorBar1->addItem(page, QString());
}

// Works for the placeholder pages, whose layout CreateFrames made. The folder page is the tree
// itself and does not come through here.
void TFrPanel::PlaceFrame(int page, QWidget *frame)
{
    // The tool box's scroll area fills what it holds with its own colour;
    // the frame keeps filling itself with its scheme's, as when the tool
    // box held it directly.
    frame->setAutoFillBackground(true);
    m_pages[page]->layout()->addWidget(frame);
    // Shown now rather than with the layout's next round, so a page opened
    // by the build is painted whole.
    frame->show();
}

// Asks without building anything, unlike the accessors below. The range is tested before the array
// is read, so an unknown page number gives false.
bool TFrPanel::PageBuilt(int page) const
{
    const QWidget *const frames[] = {FrShellTree, m_virtualFolders, m_safes, m_ratings, m_search, m_dateTree};
    return page >= pgFolders && page <= pgDates && frames[page] != nullptr;
}

// The first call builds the frame, and the same holds for the four accessors that follow. Code
// that should leave an unopened page unbuilt has to test the member pointer or PageBuilt instead.
TFrVirtualFolders *TFrPanel::VirtualFolders()
{
    if (!m_virtualFolders)
        BuildVirtualFolders();
    return m_virtualFolders;
}

TFrSafes *TFrPanel::Safes()
{
    if (!m_safes)
        BuildSafes();
    return m_safes;
}

TfrRatings *TFrPanel::Ratings()
{
    if (!m_ratings)
        BuildRatings();
    return m_ratings;
}

TfrSearch *TFrPanel::Search()
{
    if (!m_search)
        BuildSearch();
    return m_search;
}

TfrDateTree *TFrPanel::DateTree()
{
    if (!m_dateTree)
        BuildDateTree();
    return m_dateTree;
}

// Each frame is connected before it joins its page: whatever it reports
// from then on reaches the panel.
void TFrPanel::BuildVirtualFolders()
{
    {
        const TBuildLog log("Create FrVirtualFolders");
        m_virtualFolders = new TFrVirtualFolders(m_pages[pgCategories], m_connection);
    }
    connect(m_virtualFolders, &TFrVirtualFolders::OnCategoryChange, this, [this] { CategorySelected(); });
    // Passes the change on to the panels listening to the notifier, with the path selected here so
    // that they can select it after reloading. This panel listens too.
    if (m_host)
        connect(m_virtualFolders, &TFrVirtualFolders::CategoriesChanged, this,
                [this] { emit m_host->CatalogNotifier().CategoriesChanged(m_virtualFolders->CurrentPath()); });
    m_virtualFolders->SetDropHandler(
        [this](QDropEvent *event, TCategoryNode *node) { CategoryTreeDragDrop(event, node); });
    PlaceFrame(pgCategories, m_virtualFolders);
}

void TFrPanel::BuildSafes()
{
    m_safes = new TFrSafes(m_pages[pgSafes], m_host);
    m_safes->SetManageMode(false);
    // Filled before the callback is set, so a selection made while filling does not start a view
    // of its own.
    m_safes->FillSafes(false);
    m_safes->OnSafeChange = [this](TFrSafes *) { SafeSelected(); };
    PlaceFrame(pgSafes, m_safes);
}

void TFrPanel::BuildRatings()
{
    m_ratings = new TfrRatings(m_pages[pgRatings]);
    connect(m_ratings, &TfrRatings::RatingSelected, this, &TFrPanel::RatingSelected);
    m_ratings->SetDropHandler([this](QDropEvent *event, int rating) { RatingTreeDragDrop(event, rating); });
    PlaceFrame(pgRatings, m_ratings);
}

void TFrPanel::BuildSearch()
{
    {
        const TBuildLog log("Create FrSearch");
        m_search = new TfrSearch(m_pages[pgSearch], m_connection);
    }
    connect(m_search, &TfrSearch::SearchStarted, this, &TFrPanel::SearchStarted);
    PlaceFrame(pgSearch, m_search);
}

void TFrPanel::BuildDateTree()
{
    m_dateTree = new TfrDateTree(m_pages[pgDates], m_connection);
    connect(m_dateTree, &TfrDateTree::DateSelected, this, &TFrPanel::DateSelected);
    PlaceFrame(pgDates, m_dateTree);
}

void TFrPanel::ConnectNavigators()
{
    connect(RTTIInspectorBar1, &QToolBox::currentChanged, this, &TFrPanel::RTTIInspectorBar1PanelOpen);
    // Reports are dropped while m_quietTree is set; code that moves the tree under that flag fills
    // the view itself, and the fill thus runs once.
    connect(FrShellTree, &TFrShellTree::OnFolderChange, this, [this](const QString &path, bool) {
        if (!m_quietTree)
            FolderSelected(path);
    });
    connect(FrShellTree, &TFrShellTree::OnTreeClick, this, [this] { SendActivated(); });
    FrShellTree->SetDropHandler([this](const QString &folder, const QMimeData *data, Qt::DropAction action) {
        FolderTreeDrop(folder, data, action);
    });
}

void TFrPanel::ConnectView()
{
    connect(FrPicaView, &TFrPicaView::OnStartScroll, this, [this] { ScrollStarted(); });
    connect(FrPicaView, &TFrPicaView::OnEndScroll, this, [this] { ScrollEnded(); });
    connect(FrPicaView, &TFrPicaView::OnMouseDownNotify, this, [this] { SendActivated(); });
    connect(FrPicaView, &TFrPicaView::OnRefreshRequest, this, [this] { RefillRequested(); });
    connect(FrPicaView, &TFrPicaView::OnGroupClick, this, &TFrPanel::GoToItemFolder);
    connect(FrPicaView, &TFrPicaView::OnPrevFolder, this, [this] { PrevFolderClick(); });
    connect(FrPicaView, &TFrPicaView::OnFullScreen, this, &TFrPanel::ViewImages);
    connect(FrPicaView->pvMain, &TCustomPicaView::ItemAdded, this, &TFrPanel::ItemAdded);
    if (m_host) {
        // The host is set before DragDrop() is used and before ConnectFolderMenu below, which
        // relies on Commands() giving an object.
        FrPicaView->SetHost(m_host);
        // A drop forwarded from a navigator tree is the view's drop with the
        // list's current path already set to the tree node's.
        connect(this, &TFrPanel::ViewDropRequested, this, [this](const QMimeData *data, int mode) {
            // The drag and drop object is looked up at each drop and may be absent. Mode 3 is
            // turned back into effect 4, so the view receives a link action; modes 1 and 2 already
            // equal their effects.
            if (TPicaViewDragDrop *dragDrop = FrPicaView->DragDrop())
                dragDrop->DropFromTree(m_host->DragState().DropTarget, List()->CurrentPath(), data,
                                       ActionOfEffect(mode == 3 ? 4 : mode));
        });
        ConnectFolderMenu();
    }
    FrShellTree->SetView(FrPicaView->pvMain);
    // A click into the folder tree or the count bar announces the panel too.
    FrShellTree->TreeView->viewport()->installEventFilter(this);
    FrPicaView->plItemCount->installEventFilter(this);
    FrPicaView->LbItemsCount->installEventFilter(this);
}

// Only observes the press: the event goes on to the widget, so the click still selects a folder.
bool TFrPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress)
        SendActivated();
    return TFrParent::eventFilter(watched, event);
}

void TFrPanel::Localize()
{
    for (int page = 0; page < RTTIInspectorBar1->count(); ++page) {
        RTTIInspectorBar1->setItemText(page, LangText(QString::fromLatin1(k_PageCaptions[page])));
        RTTIInspectorBar1->setItemToolTip(page, LangText(QString::fromLatin1(k_PageHints[page])));
    }
}

// --- view source ---------------------------------------------------------------------

void TFrPanel::SetNavMode(TViewSource source)
{
    // m_source is what later decides how notices, folder moves and drops are treated, so each
    // selection handler sets it before it shows anything.
    m_source = source;
    FrPicaView->SetNavKind(NavKindOfSource(source));
}

void TFrPanel::ShowNavPage(TViewSource source)
{
    int page = pgFolders;
    switch (source) {
    case TViewSource::Category:
        page = pgCategories;
        break;
    case TViewSource::Rating:
        page = pgRatings;
        break;
    case TViewSource::Search:
        page = pgSearch;
        break;
    case TViewSource::Date:
        page = pgDates;
        break;
    case TViewSource::Safe:
        page = pgSafes;
        break;
    case TViewSource::Folder:
        break;
    }
    if (RTTIInspectorBar1->currentIndex() != page) {
        // The page handler is called by hand below. With the signal let through it would run twice
        // when the page changes, and without the call not at all when the page is already open.
        const QSignalBlocker quiet(RTTIInspectorBar1);
        RTTIInspectorBar1->setCurrentIndex(page);
    }
    RTTIInspectorBar1PanelOpen(page);
}

// Shows the current selection of the opened page, and builds the page's frame first if this is its
// first use.
void TFrPanel::RTTIInspectorBar1PanelOpen(int page)
{
    switch (page) {
    case pgFolders:
        FolderSelected(IncludeTrailingSlash(FrShellTree->GetCurrentFolder()));
        break;
    case pgCategories:
        CategorySelected();
        break;
    case pgSafes:
        SafeSelected();
        break;
    case pgRatings:
        RatingSelected(Ratings()->ViewRequest());
        break;
    case pgSearch:
        SearchStarted(Search()->ViewRequest());
        break;
    case pgDates:
        // Nothing is shown from here directly; the view changes when the date tree reports
        // DateSelected.
        DateTree()->Reload();
        break;
    default:
        break;
    }
}

// The common end of the selection handlers. A source with a statement must hand it to the fill
// before calling this, so that the fill requested here works with the new one.
void TFrPanel::ShowView(const QString &key)
{
    // Records what the view shows. The list's current path can differ for a while, as drops onto a
    // tree redirect it.
    m_viewKey = key;
    List()->Clear();
    List()->SetCurrentPath(key);
    m_fill->RequestFill();
    m_fill->Refresh();
}

// The key may come with or without its trailing slash, and both match the caption. Without a
// caption in the setup no key counts as the computer root.
bool TFrPanel::IsComputerRoot(const QString &key) const
{
    return !m_computerCaption.isEmpty() && ExcludeTrailingSlash(key) == m_computerCaption;
}

void TFrPanel::FolderSelected(const QString &path)
{
    SetNavMode(TViewSource::Folder);
    // Folder keys end in a slash throughout, so that the comparisons made with them in the drop
    // code hold.
    const QString folder = IncludeTrailingSlash(path);
    if (m_host && m_host->IsExcludedFolder(folder)) {
        // Excluded from scanning: shown empty, and not queued.
        List()->Clear();
        m_viewKey = folder;
        List()->SetCurrentPath(folder);
        FrPicaView->UpdateStatusText();
        FrPicaView->UpdateEmptyHint();
        return;
    }
    ShowView(folder);
    // The view is filled first from what the catalogue has, then the host is asked to scan. The
    // computer root and folders that do not exist are not queued.
    if (m_host && !IsComputerRoot(folder) && QDir(folder).exists())
        m_host->ScanFolder(folder);
}

void TFrPanel::CategorySelected()
{
    SetNavMode(TViewSource::Category);
    ShowView(VirtualFolders()->CurrentPath());
}

void TFrPanel::RatingSelected(const TViewRequest &request)
{
    SetNavMode(TViewSource::Rating);
    m_fill->SetStatement(request.Statement);
    ShowView(request.Key);
}

void TFrPanel::DateSelected(const TViewRequest &request)
{
    SetNavMode(TViewSource::Date);
    m_fill->SetStatement(request.Statement);
    ShowView(request.Key);
}

void TFrPanel::SearchStarted(const TViewRequest &request)
{
    SetNavMode(TViewSource::Search);
    m_fill->SetStatement(request.Statement);
    // Nothing to search for: the key and the list are emptied without starting a fill, and the
    // status text and the hint are brought up to date here.
    if (request.IsEmpty()) {
        m_viewKey.clear();
        List()->Clear();
        FrPicaView->UpdateStatusText();
        FrPicaView->UpdateEmptyHint();
        return;
    }
    ShowView(request.Key);
}

void TFrPanel::SafeSelected()
{
    SetNavMode(TViewSource::Safe);
    TNodeData safe;
    Safes()->GetSelectedSafe(safe);
    // A selected safe with the id 7 gives the key "7"; ids below 1 stand for no safe and give an
    // empty key.
    ShowView(safe.Id >= 1 ? QString::number(safe.Id) : QString());
}

// Refills from the tree's folder without the mode change, the exclusion test and the scan request
// that FolderSelected makes.
void TFrPanel::ReloadFolderView()
{
    ShowView(IncludeTrailingSlash(FrShellTree->GetCurrentFolder()));
}

void TFrPanel::RefreshFolderTree(bool reselect)
{
    if (List()->ViewKind != TCustomPicaView::vkFolder)
        return;
    FrShellTree->RefreshTree();
    if (reselect) {
        const QString path = List()->CurrentPath();
        // The tree is moved without reporting and the view is then filled by one explicit call, so
        // it does not matter whether the tree would have reported the selection.
        SelectFolderQuietly(path);
        FolderSelected(path);
    }
}

void TFrPanel::ReloadCategoriesIfShown(const QString &path)
{
    // A tree not built yet reads the categories fresh when it is.
    if (List()->ViewKind != TCustomPicaView::vkCategory || !m_virtualFolders)
        return;
    m_virtualFolders->Reload();
    m_virtualFolders->SelectPath(path);
}

void TFrPanel::RefreshSafesList()
{
    // Safes not built yet need nothing, as BuildSafes fills the list when the page is first
    // wanted.
    if (m_safes)
        m_safes->FillSafes(true);
}

// The page changes silently, the safe is selected, and only then is the page handler run. Letting
// the page change report would first show the safe selected before.
void TFrPanel::ShowSafe(int safeId)
{
    {
        const QSignalBlocker quiet(RTTIInspectorBar1);
        RTTIInspectorBar1->setCurrentIndex(pgSafes);
    }
    Safes()->SelectSafe(safeId);
    RTTIInspectorBar1PanelOpen(pgSafes);
}

// The view's folder-up button: a folder view moves to the parent folder;
// any other view goes back to the folder page and its folder.
void TFrPanel::PrevFolderClick()
{
    SendActivated();
    if (m_source == TViewSource::Folder && RTTIInspectorBar1->currentIndex() == pgFolders)
        FrShellTree->SelectParentFolder();
    else if (m_host)
        m_host->RefreshActiveTree(true);
}

// Callers must fill the view themselves if it should follow. The flag is cleared at the end rather
// than restored, so this must not be called inside another quiet stretch; FolderMoved clears its
// own first.
void TFrPanel::SelectFolderQuietly(const QString &path)
{
    m_quietTree = true;
    FrShellTree->SelectFolder(path, false, true);
    m_quietTree = false;
}

void TFrPanel::SetWatcher(TFileSystemWatcher *watcher)
{
    m_watcher = watcher;
    // A folder may already be shown when the watcher arrives, so its watch is set up now.
    if (m_source == TViewSource::Folder && !m_viewKey.isEmpty())
        WatchShownFolder(m_viewKey);
}

void TFrPanel::WatchShownFolder(const QString &folder)
{
    if (!m_watcher || IsComputerRoot(folder) || !QDir(folder).exists())
        return;
    // Folders under a drive watch are seen already; any other shown folder
    // gets this panel's watch, so that files changed by other programs
    // arrive without a rescan.
    QString panelFolder = folder;
    // With a watched root "/data/" and the folder "/data/photos/" the path is emptied, and the
    // watcher gets an empty folder for this panel.
    for (const QString &root : m_watcher->WatchedRoots())
        if (TShellTreeModel::IsAtOrBelow(folder, root))
            panelFolder.clear();
    // The watcher has one place per side: index 0 is the left panel, any other index the right
    // one.
    if (m_panelIndex == 0)
        m_watcher->SetLeftFolder(panelFolder);
    else
        m_watcher->SetRightFolder(panelFolder);
}

// --- panel -------------------------------------------------------------------------------

TCustomPicaView *TFrPanel::List() const
{
    return FrPicaView->pvMain;
}

bool TFrPanel::IsClosedSafeRow(int safeId) const
{
    return TPanelFill::IsClosedSafeRow(safeId, [this](int id) { return m_openSafes && m_openSafes->IsSafeOpen(id); });
}

void TFrPanel::SetActive(bool active)
{
    m_active = active;
    UpdateItemCountColor();
}

void TFrPanel::UpdateItemCountColor()
{
    QFrame *bar = FrPicaView->plItemCount;
    if (!m_active) {
        bar->setStyleSheet(QString());
        return;
    }
    const TDesignColors &colors = DesignColors();
    // The style selects the bar by its object name, so it reaches this frame and its labels and
    // nothing else; renaming the frame would lose the highlight.
    bar->setStyleSheet(QStringLiteral("QFrame#plItemCount { background: %1; } QFrame#plItemCount QLabel { color: %2; }")
                           .arg(colors.Highlight.name(), colors.HighlightedText.name()));
}

void TFrPanel::SendActivated()
{
    if (m_host)
        m_host->PanelActivated(m_panelIndex);
}

void TFrPanel::SetThumbSize(bool right)
{
    TRegestrySettings settings;
    FrPicaView->hsSize->setValue(right ? settings.GetRightThumbsSize() : settings.GetLeftThumbsSize());
}

void TFrPanel::SetTreeWidth(bool right)
{
    TRegestrySettings settings;
    const int width = right ? settings.GetRightTreeSize() : settings.GetLeftTreeSize();
    QList<int> sizes = splLeft->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // Looked up each time because SetNavAlign may have put the navigator on either side.
    const int inspector = splLeft->indexOf(plInspector);
    sizes[inspector] = width;
    // The splitter holds exactly two widgets, so 1 - inspector is the index of the other one. With
    // 840 in total and a width of 300 the view gets 540; a stored width above the total leaves it
    // 0 instead of a negative size.
    sizes[1 - inspector] = std::max(0, total - width);
    splLeft->setSizes(sizes);
    plInspectorResize();
}

void TFrPanel::SetNavAlign(int side)
{
    // An unknown side is recorded as left, and the splitter is left as it stands.
    if (side != k_NavLeft && side != k_NavRight) {
        m_navSide = k_NavLeft;
        return;
    }
    m_navSide = side;
    // Read before the move, because insertWidget changes which index belongs to which widget.
    // Moving the navigator to the right turns the sizes 240 and 600 into 600 and 240.
    const QList<int> sizes = splLeft->sizes();
    const int inspectorWidth = sizes.value(splLeft->indexOf(plInspector));
    splLeft->insertWidget(side == k_NavLeft ? 0 : 1, plInspector);
    const int inspector = splLeft->indexOf(plInspector);
    // Stretch factors go by position, so they are set again after the widgets have changed places.
    splLeft->setStretchFactor(inspector, 0);
    splLeft->setStretchFactor(1 - inspector, 1);
    QList<int> next = {0, 0};
    next[inspector] = inspectorWidth;
    next[1 - inspector] = std::max(0, sizes.value(0) + sizes.value(1) - inspectorWidth);
    splLeft->setSizes(next);
}

void TFrPanel::plInspectorResize()
{
    RTTIInspectorBar1->setGeometry(plInspector->contentsRect());
}

void TFrPanel::splLeftMoved()
{
    plInspectorResize();
}

// --- the view's events -------------------------------------------------------------

void TFrPanel::ItemAdded(TGridItem *item)
{
    FrPicaView->FilterItem(item);
}

void TFrPanel::ScrollStarted()
{
    // A running timer means the lock of the previous scroll is still held, so only its release is
    // called off. Otherwise a lock is taken unless there already is one.
    if (TimerLockDatabase->isActive())
        TimerLockDatabase->stop(); // still held from the scroll before
    else if (!m_scrollLock)
        m_scrollLock = std::make_unique<TDBLocker>();
}

void TFrPanel::ScrollEnded()
{
    // The lock outlasts the scroll by k_ScrollLockMs, counted from the latest end because start()
    // restarts the timer. Scrolling in short bursts therefore keeps one lock instead of taking it
    // again each time.
    TimerLockDatabase->start();
    FrPicaView->InvalidateView();
}

void TFrPanel::TimerLockDatabaseTimer()
{
    TimerLockDatabase->stop();
    m_scrollLock.reset();
}

void TFrPanel::ViewImages(const QString &file, int kind)
{
    // Other kinds are ignored here, and without a launcher the request has no effect.
    if (kind == 2 && m_launcher)
        m_launcher->ViewImages(file);
}

void TFrPanel::ViewFolderChanged(const QString &path)
{
    if (m_source == TViewSource::Folder)
        SelectFolderQuietly(path);
}

void TFrPanel::FolderMoved(const QString &oldPath, const QString &newPath)
{
    if (m_source != TViewSource::Folder)
        return;
    // An empty result leaves the tree and the view as they are.
    const QString followed = TCatalogNotifier::FollowedFolder(m_viewKey, oldPath, newPath);
    if (followed.isEmpty())
        return;
    // The tree drops the old node and finds the new one without its reports
    // filling the view with a folder that is gone.
    m_quietTree = true;
    FrShellTree->RefreshTree();
    m_quietTree = false;
    // The quiet flag is already off, as this call sets and clears it itself. The tree moves first
    // without a report, then FolderSelected fills the view and asks for a scan.
    ViewFolderChanged(followed);
    FolderSelected(followed);
}

void TFrPanel::GoToItemFolder(const QString &path)
{
    // Only folder and date views lead from a group to its folder; a click in other views is
    // ignored.
    if (m_source != TViewSource::Folder && m_source != TViewSource::Date)
        return;
    SelectFolderQuietly(path);
    {
        const QSignalBlocker quiet(RTTIInspectorBar1);
        RTTIInspectorBar1->setCurrentIndex(pgFolders);
    }
    SetNavMode(TViewSource::Folder);
    // Takes the folder from the tree and not from the argument, so the view matches the tree even
    // if the tree could not select the path.
    ShowView(IncludeTrailingSlash(FrShellTree->GetCurrentFolder()));
}

void TFrPanel::RefillRequested()
{
    m_fill->RequestRefill();
}

// --- drops onto the navigator trees ------------------------------------------------

int TFrPanel::DropEffectFor(Qt::KeyboardModifiers keys)
{
    const bool ctrl = keys.testFlag(Qt::ControlModifier);
    const bool alt = keys.testFlag(Qt::AltModifier);
    const bool shift = keys.testFlag(Qt::ShiftModifier);
    // No key moves. Alt without Shift links, even together with Ctrl; otherwise Ctrl copies, with
    // or without Shift. What remains, Shift alone or Alt with Shift, moves.
    if (!ctrl && !alt && !shift)
        return 2;
    if (alt && !shift)
        return 4;
    if (ctrl)
        return 1;
    return 2;
}

void TFrPanel::ForwardDrop(const QMimeData *data, QWidget *target, int mode)
{
    if (m_host)
        m_host->DragState().DropTarget = target;
    emit ViewDropRequested(data, mode);
}

int TFrPanel::FolderTreeDragDrop(QDropEvent *event, const QString &folder)
{
    if (!event)
        return 0;
    const int effect = DropEffectFor(event->modifiers());
    // A refused drop returns 0 and leaves the event untouched; it is accepted only after the drop
    // was forwarded.
    if (FolderTreeDrop(folder, event->mimeData(), ActionOfEffect(effect)) == 0)
        return 0;
    event->setDropAction(ActionOfEffect(effect));
    event->accept();
    return effect;
}

int TFrPanel::FolderTreeDrop(const QString &folder, const QMimeData *data, Qt::DropAction action)
{
    if (folder.isEmpty())
        return 0;
    const QString target = IncludeTrailingSlash(folder);
    // Dragging a folder of this tree onto the folder the view already shows would change nothing,
    // so it is refused.
    const bool fromThisTree = m_host && m_host->DragState().DragSource == FrShellTree->TreeView;
    if (fromThisTree && target == List()->CurrentPath())
        return 0;
    // The node's folder is the target of every drop onto it, not only of
    // folders dragged within this tree: thumbnails dropped onto a folder go
    // into that folder. The view's own path comes back afterwards unless the
    // drop moved the view on, or took the panel to the target: then the tree
    // and the view must both show it.
    const QString previous = List()->CurrentPath();
    const QString previousKey = m_viewKey;
    List()->SetCurrentPath(target);
    const int effect = EffectOfAction(action);
    ForwardDrop(data, FrShellTree->TreeView, ModeOfEffect(effect));
    // True when the view key changed during the drop and now names the target, which means that
    // the panel itself was taken there.
    const bool panelWentToTarget = m_viewKey != previousKey && IncludeTrailingSlash(m_viewKey) == target;
    // With folder A shown and thumbnails dropped onto B, the path goes from A to B for the drop
    // and back to A. It stays at the new value if the drop set another path, if the drag began in
    // this tree, or if the panel now shows B.
    if (List()->CurrentPath() == target && !fromThisTree && !panelWentToTarget)
        List()->SetCurrentPath(previous);
    return effect;
}

void TFrPanel::SetViewerLauncher(TViewerLauncher *launcher)
{
    m_launcher = launcher;
    if (TPicaViewCommands *commands = FrPicaView->Commands())
        commands->SetLauncher(launcher);
}

void TFrPanel::ConnectFolderMenu()
{
    ViewFolderMenu = new TForderPopupMenu(this, m_host);
    ViewFolderMenu->Tag = 0;
    connect(ViewFolderMenu, &TForderPopupMenu::OnExpandGroups, this, [this](bool expand) {
        if (ViewFolderMenu->View)
            ViewFolderMenu->View->SetAllGroupsCollapsed(!expand);
    });
    TPicaViewCommands *commands = FrPicaView->Commands();
    connect(commands, &TPicaViewCommands::FolderMenuRequested, this, &TFrPanel::PopupFolderMenu);
    // Pasting uses the menu's own action without opening the menu, so its folder and view are set
    // first.
    connect(commands, &TPicaViewCommands::PasteRequested, this, [this](const QString &folder, TCustomPicaView *view) {
        ViewFolderMenu->FolderPath = folder;
        ViewFolderMenu->View = view;
        ViewFolderMenu->PasteIntoFolder();
    });
}

void TFrPanel::ConnectCatalogNotifier()
{
    if (!m_host)
        return;
    const TCatalogNotifier *notifier = &m_host->CatalogNotifier();
    connect(notifier, &TCatalogNotifier::ItemAdded, this,
            [this](int id, bool deferred, bool category) { m_fill->ItemAdded(id, deferred, category); });
    connect(notifier, &TCatalogNotifier::ItemUpdated, this, [this](int id, const QObject *except) {
        // The list named as the exception is the one the change came from, so it is left out; the
        // stale notice below works the same way.
        if (except != List())
            m_fill->UpdateItem(id);
    });
    connect(notifier, &TCatalogNotifier::ItemRemoved, this, [this](int id, bool categoryOnly) {
        // An item that merely left a category is still part of folder, rating and other views, so
        // it goes only from a category view.
        if (!categoryOnly || m_source == TViewSource::Category)
            m_fill->RemoveItem(id);
    });
    connect(notifier, &TCatalogNotifier::ViewsStale, this, [this](const QObject *except) {
        if (except != List())
            m_fill->RequestRefill();
    });
    connect(notifier, &TCatalogNotifier::FolderGroupRemoved, this,
            [this](int folderId) { List()->DeleteGroup(QString(), folderId); });
    connect(notifier, &TCatalogNotifier::FoldersChanged, this, &TFrPanel::RefreshFolderTree);
    connect(notifier, &TCatalogNotifier::FolderMoved, this, &TFrPanel::FolderMoved);
    connect(notifier, &TCatalogNotifier::CategoriesChanged, this, &TFrPanel::ReloadCategoriesIfShown);
}

void TFrPanel::PopupFolderMenu(const QString &folder, TCustomPicaView *view, const QPoint &globalPos)
{
    ViewFolderMenu->FolderPath = folder;
    ViewFolderMenu->View = view;
    ViewFolderMenu->popup(globalPos);
}

int TFrPanel::CategoryTreeDragDrop(QDropEvent *event, TCategoryNode *node)
{
    if (!event || !node)
        return 0;
    const QString path = VirtualFolders()->GetNodePath(node);
    // Unlike a drop onto a folder, this one selects the target category in the tree, and the
    // list's path stays on it afterwards.
    VirtualFolders()->SelectPath(path);
    List()->SetCurrentPath(path);
    const int effect = DropEffectFor(event->modifiers());
    event->setDropAction(ActionOfEffect(effect));
    event->accept();
    ForwardDrop(event->mimeData(), VirtualFolders()->VST, ModeOfEffect(effect));
    return effect;
}

int TFrPanel::RatingTreeDragDrop(QDropEvent *event, int rating)
{
    // A drop off the nodes comes with the rating -1 and is refused.
    if (!event || rating < 0)
        return 0;
    const QString previous = List()->CurrentPath();
    const QString target = QString::number(rating);
    List()->SetCurrentPath(target);
    const int effect = DropEffectFor(event->modifiers());
    event->setDropAction(ActionOfEffect(effect));
    event->accept();
    // Always forwarded as mode 3, link, whichever keys were held; the keys only shape the action
    // set on the event and the returned effect.
    ForwardDrop(event->mimeData(), Ratings()->VSTRating, 3);
    // While a folder is shown, a drop onto rating 4 sets the path to "4" for the drop and then
    // puts the folder back. A rating view keeps the path of the target.
    if (List()->CurrentPath() == target && m_source != TViewSource::Rating)
        List()->SetCurrentPath(previous);
    return effect;
}

} // namespace korvane
