/*
 * Shows the folder tree of a TShellTreeModel in a QTreeWidget, with a status line below it. The
 * model owns the nodes; each item carries a raw pointer to its node, and the items are rebuilt by
 * SyncTree() or updated in place by RefreshItems() after the model changes. m_syncing mutes the
 * tree's handlers while code alters the items, and m_ready holds back change reports during a
 * larger operation. InitTree() must run before the tree has content: it creates the repaint
 * thread, connects the model's folder checks to it and fills the tree. Results come back through
 * FolderChecked().
 */
#include "browser/widgets/ShellTree.h"

#include "browser/RepaintThread.h"
#include "shared/widgets/img_collection.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace korvane {

namespace {

// Holds the address of the item's TShellNode. The item does not own the node, so the pointer is
// stale once the model frees it.
constexpr int k_ShellNodeRole = Qt::UserRole + 1;
constexpr int k_RepaintDelayMs = 1500;
constexpr int k_IconSize = 16;

// The hint of a node: the last component of its path.
QString LastComponent(const QString &path)
{
    // Trailing slashes go first, or the last component would be empty: "/media/disk/" becomes
    // "/media/disk" and yields "disk". "/" stays as it is, and text that does not start with a
    // slash is returned whole.
    QString folder = path;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (!folder.startsWith(QLatin1Char('/')) || folder.size() == 1)
        return folder;
    return folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
}

QPixmap BlankPicture()
{
    QPixmap picture(k_IconSize, k_IconSize);
    // A new pixmap has undefined contents, so it must be cleared before painting.
    picture.fill(Qt::transparent);
    return picture;
}

// A folder in the given colour; an open folder for the selected picture.
void DrawFolder(QPainter &p, const QColor &colour, bool open)
{
    // The coordinates are for a 16 pixel picture. The .5 positions centre a 1 pixel pen on whole
    // pixels, which keeps straight edges sharp under antialiasing.
    p.setPen(QPen(colour.darker(160), 1));
    p.setBrush(colour.darker(115));
    p.drawRect(QRectF(1.5, 3.5, 6, 3));
    p.setBrush(colour);
    if (open) {
        // The slanted front is painted over the back panel, so the folder looks open.
        QPainterPath front;
        front.moveTo(1.5, 13.5);
        front.lineTo(4.5, 6.5);
        front.lineTo(15.5, 6.5);
        front.lineTo(12.5, 13.5);
        front.closeSubpath();
        p.drawRect(QRectF(1.5, 5.5, 12, 8));
        p.drawPath(front);
    } else {
        p.drawRect(QRectF(1.5, 5.5, 13, 8));
    }
}

QIcon FolderPicture(const QColor &colour, bool open, int mark)
{
    QPixmap picture = BlankPicture();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    DrawFolder(p, colour, open);
    // The mark is painted last so that it lies on top of the folder; 0 adds none.
    switch (mark) {
    case 1: // holds images: a small landscape
        p.setPen(QPen(QColor(40, 40, 40), 1));
        p.setBrush(QColor(120, 180, 240));
        p.drawRect(QRectF(7.5, 7.5, 7, 6));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 150, 60));
        p.drawRect(QRectF(8, 11, 6, 2.5));
        break;
    case 2: // leads to images: a dot
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 110, 200));
        p.drawEllipse(QPointF(11, 10), 2.5, 2.5);
        break;
    case 3: // excluded: a red bar
        p.setPen(QPen(QColor(200, 30, 30), 2));
        p.drawLine(QPointF(4, 13), QPointF(13, 5));
        break;
    default:
        break;
    }
    return QIcon(picture);
}

// The kind is one of the model's image constants. Any kind without a case of its own is drawn as a
// fixed drive.
QIcon DrivePicture(int kind)
{
    QPixmap picture = BlankPicture();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case TShellTreeModel::k_ComputerImage:
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(QColor(190, 190, 190));
        p.drawRect(QRectF(1.5, 1.5, 13, 10));
        p.setBrush(QColor(70, 130, 200));
        p.drawRect(QRectF(3.5, 3.5, 9, 6));
        p.setBrush(QColor(150, 150, 150));
        p.drawRect(QRectF(4.5, 12.5, 7, 2));
        break;
    case TShellTreeModel::k_FloppyImage:
        p.setPen(QPen(QColor(20, 30, 70), 1));
        p.setBrush(QColor(40, 60, 130));
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 8.5, 7, 5));
        break;
    case TShellTreeModel::k_DiscImage:
        p.setPen(QPen(QColor(90, 90, 110), 1));
        p.setBrush(QColor(215, 215, 230));
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 8), 2, 2);
        break;
    case TShellTreeModel::k_NetworkImage:
        p.setPen(QPen(QColor(20, 70, 130), 1));
        p.setBrush(QColor(110, 170, 230));
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        p.drawEllipse(QPointF(8, 8), 3, 6.5);
        break;
    default: // fixed and remote drives
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(QColor(175, 175, 180));
        p.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 200, 60));
        p.drawEllipse(QPointF(12, 8.5), 1.2, 1.2);
        // A remote drive is the fixed drive's picture with a cable added underneath.
        if (kind == TShellTreeModel::k_RemoteDriveImage) {
            p.setPen(QPen(QColor(30, 90, 30), 1.5));
            p.drawLine(QPointF(8, 11.5), QPointF(8, 15));
            p.drawLine(QPointF(3, 15), QPointF(13, 15));
        }
        break;
    }
    return QIcon(picture);
}

} // namespace

// Gathers the places and translated captions the model starts from. QStandardPaths returns an
// empty path when a location cannot be determined.
TShellTreeFolders TFrShellTree::DefaultFolders()
{
    TShellTreeFolders folders;
    folders.Documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    folders.Pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    folders.ComputerCaption = GetDesignText(QStringLiteral("ALS_COMPUTER"));
    folders.NetworkCaption = GetDesignText(QStringLiteral("ALS_NETWORK"));
    folders.FavoritesCaption = GetDesignText(QStringLiteral("ALS_FAVORITES"));
    return folders;
}

TFrShellTree::TFrShellTree(QWidget *parent, const TShellTreeFolders &folders, const QString &favoritesFile)
    : TFrParent(parent), m_model(folders, favoritesFile)
{
    setObjectName(QString());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TreeView = new QTreeWidget(this);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setColumnCount(1);
    TreeView->setHeaderLabels({QStringLiteral("Folders")});
    TreeView->header()->hide();
    TreeView->setRootIsDecorated(true);
    // The hover branch of eventFilter() needs move events that arrive with no button pressed.
    TreeView->setMouseTracking(true);
    // Otherwise making an item current would scroll to it, while here SyncTree() restores the old
    // position and SelectFolder() scrolls on request.
    TreeView->setAutoScroll(false);
    TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView->setIconSize(QSize(k_IconSize, k_IconSize));
    TreeView->setStyleSheet(QStringLiteral("QTreeView::item:selected { background: yellow; color: black; }"));
    layout->addWidget(TreeView, 1);

    StatusBar = new QLabel(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(26);
    StatusBar->setContentsMargins(4, 0, 4, 0);
    StatusBar->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(StatusBar);

    RepaintTimer = new QTimer(this);
    // Each RestartRepaint() leads to at most one repaint, one full interval after the latest
    // request.
    RepaintTimer->setSingleShot(true);
    RepaintTimer->setInterval(k_RepaintDelayMs);
    connect(RepaintTimer, &QTimer::timeout, this, &TFrShellTree::RepaintTimerTimer);

    BuildImages();
    connect(TreeView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { TreeViewChange(current); });
    connect(TreeView, &QTreeWidget::itemExpanded, this, &TFrShellTree::TreeViewExpanding);
    connect(TreeView, &QTreeWidget::itemCollapsed, this, &TFrShellTree::TreeViewCollapsing);
    // Mouse events of a scroll area go to its viewport, so a filter on TreeView itself would not
    // see them.
    TreeView->viewport()->installEventFilter(this);
}

TFrShellTree::~TFrShellTree()
{
    // The thread's callback captures this, and the model keeps a lambda with the raw thread
    // pointer. The thread object is therefore dropped here, while the widgets and the model still
    // exist, whatever the order of the members.
    m_thread.reset();
}

void TFrShellTree::BuildImages()
{
    const QColor folder(240, 200, 90);
    const QColor excluded(170, 170, 170);
    // ShowNode() indexes this list with a node's ImageIndex or SelectedIndex, so each position has
    // a fixed meaning. Folder pictures come in closed and open pairs, 5 and 6 for folders that
    // hold images up to 11 and 12 for excluded ones. The empty icon at 13 keeps the network
    // picture at 14.
    ImageListTreeView = {
        DrivePicture(TShellTreeModel::k_ComputerImage),
        DrivePicture(TShellTreeModel::k_FloppyImage),
        DrivePicture(TShellTreeModel::k_FixedDriveImage),
        DrivePicture(TShellTreeModel::k_RemoteDriveImage),
        DrivePicture(TShellTreeModel::k_DiscImage),
        FolderPicture(folder, false, 1),
        FolderPicture(folder, true, 1),
        FolderPicture(folder, false, 2),
        FolderPicture(folder, true, 2),
        FolderPicture(folder, false, 0),
        FolderPicture(folder, true, 0),
        FolderPicture(excluded, false, 3),
        FolderPicture(excluded, true, 3),
        QIcon(), // used by no node
        DrivePicture(TShellTreeModel::k_NetworkImage),
    };
}

// --- the tree control over the model ---------------------------------------------

TShellNode *TFrShellTree::NodeOf(const QTreeWidgetItem *item) const
{
    // Null for a null item and also for the invisible root, which never gets the role.
    return item ? static_cast<TShellNode *>(item->data(0, k_ShellNodeRole).value<void *>()) : nullptr;
}

QTreeWidgetItem *TFrShellTree::ItemOf(const TShellNode *node) const
{
    if (!node)
        return nullptr;
    // Walks all items, so the cost grows with the size of the tree. A node without an item, such
    // as one in a branch not yet filled, gives null.
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
        if (NodeOf(*it) == node)
            return *it;
    return nullptr;
}

void TFrShellTree::ShowNode(QTreeWidgetItem *item, const TShellNode *node) const
{
    item->setText(0, node->Data.Text);
    // The current node uses its selected picture. When the current node changes, both the old and
    // the new item must pass through here again to swap their icons.
    const bool selected = node == m_model.Current();
    const int index = selected ? node->Data.SelectedIndex : node->Data.ImageIndex;
    // An index outside the list gives an empty icon instead of reading past the end.
    item->setIcon(0, index >= 0 && index < ImageListTreeView.size() ? ImageListTreeView.at(index) : QIcon());
    const QString last = LastComponent(node->Data.Path);
    item->setToolTip(0, last.isEmpty() ? node->Data.Text : last);
    item->setForeground(0, Qt::black);
    // Nodes directly below the model's hidden root are the top level of the tree and are shown in
    // bold.
    if (node->Parent == m_model.Root()) {
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
    }
    // Children are listed only on expansion, so HasChildren alone must be enough to show the
    // expander.
    item->setChildIndicatorPolicy(node->HasChildren || !node->Children.empty()
                                      ? QTreeWidgetItem::ShowIndicator
                                      : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// The new item has no parent yet; the caller must add it to the tree, which then owns it.
QTreeWidgetItem *TFrShellTree::MakeItem(TShellNode *node)
{
    auto *item = new QTreeWidgetItem;
    item->setData(0, k_ShellNodeRole, QVariant::fromValue(static_cast<void *>(node)));
    ShowNode(item, node);
    return item;
}

void TFrShellTree::FillChildren(QTreeWidgetItem *item, TShellNode *node)
{
    for (const auto &child : node->Children) {
        QTreeWidgetItem *childItem = MakeItem(child.get());
        // The item is attached before its own children are filled, because setExpanded() has no
        // effect on an item outside a tree widget.
        item->addChild(childItem);
        FillChildren(childItem, child.get());
    }
    // The model's root maps to the invisible root item, which cannot be expanded. Expanding emits
    // itemExpanded, so callers must have m_syncing set.
    if (node->Expanded && node != m_model.Root())
        item->setExpanded(true);
}

// Rebuilds all items from the model. It ends with m_syncing false whatever it was before, so it
// must not be called inside another section that relies on the flag.
void TFrShellTree::SyncTree()
{
    m_syncing = true;
    // clear() loses the scroll position, so it is read first and put back after the refill.
    const int scroll = TreeView->verticalScrollBar() ? TreeView->verticalScrollBar()->value() : 0;
    TreeView->clear();
    QTreeWidgetItem *root = TreeView->invisibleRootItem();
    FillChildren(root, m_model.Root());
    SelectCurrent();
    TreeView->verticalScrollBar()->setValue(scroll);
    m_syncing = false;
}

// Updates the items in place while they still mirror the nodes in order;
// false when the nodes were re-sorted or changed and a rebuild is needed.
bool TFrShellTree::RefreshItems(QTreeWidgetItem *parent, const TShellNode *node)
{
    if (parent->childCount() != static_cast<int>(node->Children.size()))
        return false;
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem *item = parent->child(i);
        const TShellNode *child = node->Children[static_cast<size_t>(i)].get();
        // Compares addresses only. The item's node may already have been freed, so it must not be
        // dereferenced here.
        if (NodeOf(item) != child)
            return false;
        ShowNode(item, child);
        // A mismatch deeper down can leave some items updated and others not; the caller's rebuild
        // covers that.
        if (!RefreshItems(item, child))
            return false;
    }
    return true;
}

void TFrShellTree::RefreshItems()
{
    m_syncing = true;
    const bool same = RefreshItems(TreeView->invisibleRootItem(), m_model.Root());
    // Cleared before the rebuild, since SyncTree() sets and clears the flag itself.
    m_syncing = false;
    if (!same)
        SyncTree();
}

void TFrShellTree::SelectCurrent()
{
    // The old value is restored because this runs both inside sections that already have the flag
    // set, as in SyncTree(), and outside them, as in SelectParentFolder().
    const bool syncing = m_syncing;
    m_syncing = true;
    QTreeWidgetItem *item = ItemOf(m_model.Current());
    if (item) {
        TreeView->setCurrentItem(item);
    } else {
        TreeView->clearSelection();
        TreeView->setCurrentItem(nullptr);
    }
    m_syncing = syncing;
}

// Updates the status line before emitting, so receivers find it current. The flag is true for a
// change made through SelectFolder() and false for the other paths.
void TFrShellTree::ReportChange(bool programmatic)
{
    const QString text = m_model.StatusText();
    StatusBar->setText(text);
    StatusBar->setToolTip(text);
    emit OnFolderChange(GetCurrentFolder(), programmatic);
}

// --- operations -------------------------------------------------------------------------

void TFrShellTree::InitTree(QWidget *parent)
{
    // The frame can be moved to another parent here; it joins that parent's layout if there is
    // one.
    if (parent && parent != parentWidget()) {
        setParent(parent);
        if (parent->layout())
            parent->layout()->addWidget(this);
    }
    // Created once, so calling InitTree() again keeps the same thread.
    if (!m_thread)
        m_thread = std::make_unique<TRepaintThread>([this](const QString &path, bool hasSubfolders, bool holdsImages) {
            FolderChecked(path, hasSubfolders, holdsImages);
        });
    TRepaintThread *thread = m_thread.get();
    // Must be set before the model's InitTree(), so that folder checks requested while it runs
    // reach the thread.
    m_model.QueueFolderCheck = [thread](const QString &path) { thread->QueueFolderCheck(path); };
    m_model.InitTree();
    SyncTree();
    // The first state is shown but not reported: no OnFolderChange is emitted here.
    StatusBar->setText(m_model.StatusText());
}

void TFrShellTree::SelectFolder(const QString &path, bool activate, bool scrollIntoView)
{
    m_ready = false;
    const bool report = m_model.SelectFolder(path);
    // The tree is rebuilt even when there is nothing to report, since the model may have changed
    // its nodes while looking for the path.
    SyncTree();
    if (!report) {
        m_ready = true;
        return;
    }
    if (activate && TreeView->isEnabled() && TreeView->isVisible())
        TreeView->setFocus();
    if (scrollIntoView)
        if (QTreeWidgetItem *item = ItemOf(m_model.Current()))
            TreeView->scrollToItem(item, QAbstractItemView::EnsureVisible);
    // Set again before the signal, so that a receiver which changes the folder gets its own change
    // reported.
    m_ready = true;
    ReportChange(true);
}

void TFrShellTree::SelectParentFolder()
{
    m_ready = false;
    if (!m_model.SelectParentFolder()) {
        m_ready = true;
        return;
    }
    // Moves the selection first, then refreshes in place so the old and new items swap pictures; a
    // full rebuild follows only if items and nodes no longer match.
    SelectCurrent();
    RefreshItems();
    m_ready = true;
    ReportChange(false);
}

QString TFrShellTree::GetCurrentFolder()
{
    return m_model.GetCurrentFolder();
}

void TFrShellTree::RefreshTree()
{
    m_ready = false;
    const bool moved = m_model.RefreshTree();
    SyncTree();
    m_ready = true;
    // Reported only when the refresh moved the current folder, not for a mere change of the items.
    if (moved)
        ReportChange(false);
}

void TFrShellTree::RestartRepaint()
{
    // Restarting merges a burst of requests: with calls at 0 and 1000 ms, the repaint comes once,
    // at 2500 ms.
    RepaintTimer->stop();
    RepaintTimer->start();
}

void TFrShellTree::RefreshFavorites()
{
    const bool moved = m_model.RefreshFavorites();
    SyncTree();
    // While another operation has m_ready cleared, the move goes unreported here.
    if (moved && m_ready)
        ReportChange(false);
}

// --- handlers ----------------------------------------------------------------------------

void TFrShellTree::TreeViewChange(QTreeWidgetItem *current)
{
    // Changes of the current item made by code, such as clear() in SyncTree(), must not be taken
    // for a choice by the user.
    if (m_syncing)
        return;
    TShellNode *node = NodeOf(current);
    m_model.SetCurrent(node);
    RefreshItems();
    // With no current item the model is told so, but no folder change is emitted.
    if (m_ready && node)
        ReportChange(false);
}

void TFrShellTree::TreeViewExpanding(QTreeWidgetItem *item)
{
    TShellNode *node = NodeOf(item);
    // A node already expanded has its child items, so there is nothing to list.
    if (m_syncing || !node || node->Expanded)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_model.Expand(node);
    QApplication::restoreOverrideCursor();
    // Taking out and adding items can change the current one, which would call TreeViewChange() in
    // the middle of the swap.
    m_syncing = true;
    qDeleteAll(item->takeChildren());
    // Adds one level only; deeper folders show an expander and are filled when they are opened
    // themselves.
    for (const auto &child : node->Children) {
        QTreeWidgetItem *childItem = MakeItem(child.get());
        item->addChild(childItem);
    }
    ShowNode(item, node);
    m_syncing = false;
}

void TFrShellTree::TreeViewCollapsing(QTreeWidgetItem *item)
{
    TShellNode *node = NodeOf(item);
    if (m_syncing || !node)
        return;
    // The model may move the current node out of the branch being closed; the result tells whether
    // it did. The report waits until the items match the model again.
    const bool moved = m_model.Collapse(node);
    m_syncing = true;
    // Collapsed branches are freed and listed anew at the next expansion.
    qDeleteAll(item->takeChildren());
    ShowNode(item, node);
    // Removing child items can make Qt pick another current item, so the model's choice is set
    // again.
    SelectCurrent();
    m_syncing = false;
    if (moved && m_ready)
        ReportChange(false);
}

void TFrShellTree::RepaintTimerTimer()
{
    // Recomputes the pictures in the model first; the items then take them over.
    m_model.UpdateAllImages();
    RefreshItems();
    TreeView->viewport()->update();
    RepaintTimer->stop();
}

void TFrShellTree::FolderChecked(const QString &path, bool hasSubfolders, bool holdsImages)
{
    // Refreshes only when the model reports an effect, which spares a walk over all items for each
    // folder checked.
    if (m_model.FolderChecked(path, hasSubfolders, holdsImages))
        RefreshItems();
}

bool TFrShellTree::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TreeView->viewport()) {
        // Any button but the middle one counts as a click on the tree, even where there is no
        // item.
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent *>(event)->button() != Qt::MiddleButton)
            emit OnTreeClick(this);
        else if (event->type() == QEvent::MouseMove && TreeView->isEnabled() && !TreeView->hasFocus() &&
                 isActiveWindow())
            TreeView->setFocus();
    }
    // The event is only observed; it goes on to the tree unless the base class stops it.
    return TFrParent::eventFilter(watched, event);
}

} // namespace korvane
