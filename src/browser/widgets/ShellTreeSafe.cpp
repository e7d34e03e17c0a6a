/*
 * Adds drag, drop, the Delete key and the context menu to the base folder tree. eventFilter feeds
 * it: a left press on the viewport is remembered, a move far enough from it starts a folder drag,
 * and drag and drop events go to the tree's own handlers. Drag moves and the drop itself run the
 * same chain of SourceOf, AcceptsDrop and DropEffect, so the effect shown and the effect delivered
 * follow one set of rules. Where a drag began is read from the host's drag state; without a host a
 * drag counts as coming from elsewhere. The drop handler does the actual copying or moving.
 */
#include "browser/widgets/ShellTreeSafe.h"

#include "browser/widgets/BrowserHost.h"
#include "browser/widgets/FolderMenu.h"
#include "shared/ZQFileUtils.h"
#include "shared/widgets/PicaView.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeWidget>
#include <QUrl>

namespace korvane {

TFrShellTreeSafe::TFrShellTreeSafe(QWidget *parent, TBrowserHost *host, const TShellTreeFolders &folders,
                                   const QString &favoritesFile)
    : TFrShellTree(parent, folders, favoritesFile), m_host(host)
{
    StatusBar->setFixedHeight(18);
    TreeView->setAutoScroll(true);
    TreeView->setAutoExpandDelay(700);
    TreeView->setDropIndicatorShown(false);
    TreeView->setAcceptDrops(true);
    TreeView->viewport()->setAcceptDrops(true);
    // This call also switches the view's own dragging on, so setDragEnabled(false) has to stay
    // after it.
    TreeView->setDragDropMode(QAbstractItemView::DragDrop);
    TreeView->setDefaultDropAction(Qt::MoveAction);
    // The drag is started here, not by the tree, which would offer its own
    // item data instead of the folder.
    TreeView->setDragEnabled(false);
    TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeView->installEventFilter(this);

    m_menu = new TForderPopupMenu(this, host);
    m_menu->setObjectName(QStringLiteral("FolderMenu"));
    m_menu->Tag = 1;
    // The view is looked up when the signal arrives, so SetView may be called later, or with null
    // to detach it.
    connect(m_menu, &TForderPopupMenu::OnExpandGroups, this, [this](bool expand) {
        if (m_menu->View)
            m_menu->View->SetAllGroupsCollapsed(!expand);
    });
    m_menu->FolderPath = GetCurrentFolder();
    connect(TreeView, &QWidget::customContextMenuRequested, this, &TFrShellTreeSafe::TreeViewContextPopup);
}

TFrShellTreeSafe::~TFrShellTreeSafe() = default;

// The menu keeps a host pointer of its own, so both have to change together.
void TFrShellTreeSafe::SetHost(TBrowserHost *host)
{
    m_host = host;
    m_menu->SetHost(host);
}

void TFrShellTreeSafe::SetView(TCustomPicaView *view)
{
    m_menu->View = view;
}

// --- the folder menu and the Delete key -------------------------------------------

void TFrShellTreeSafe::TreeViewContextPopup(const QPoint &pos)
{
    // The folder is read afresh for each popup, as the current one may have changed since. The
    // position is in viewport coordinates, hence the mapping through the viewport.
    m_menu->FolderPath = GetCurrentFolder();
    m_menu->popup(TreeView->viewport()->mapToGlobal(pos));
}

void TFrShellTreeSafe::TreeViewKeyDown(QKeyEvent *event)
{
    // Delete does nothing without a current node or on a fixed one. The path is handed to the menu
    // first because DeleteFolder works through the menu.
    const TShellNode *node = CurrentNode();
    if (event->key() != Qt::Key_Delete || !node || node->Data.Fixed)
        return;
    m_menu->FolderPath = GetCurrentFolder();
    m_menu->DeleteFolder();
    event->accept();
}

// --- dragging folders out ----------------------------------------------------------

TShellNode *TFrShellTreeSafe::NodeAt(const QPoint &pos) const
{
    return NodeOf(TreeView->itemAt(pos));
}

bool TFrShellTreeSafe::TreeViewDragAllowed(const TShellNode *node) const
{
    // The null test comes first, as the others read the node.
    return node && !node->Data.Fixed && !node->IsPseudo() && !HasNoDriveLetter(node->Data.Path);
}

QMimeData *TFrShellTreeSafe::FolderMimeData(const QString &folder)
{
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(IncludeTrailingSlash(folder))});
    return data;
}

void TFrShellTreeSafe::TreeViewMouseMove(QMouseEvent *event)
{
    // The distance is the sum of both axes: with a start distance of 10, a press at 50,50 and a
    // move to 54,55 gives 9 and no drag, while 55,55 gives 10 and starts one.
    if (!m_pressed || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the drag, so one press starts at most one. The node is taken from where the
    // button went down, since the pointer may already be over its neighbour.
    m_pressed = false;
    TShellNode *node = NodeAt(m_pressPos);
    if (TreeViewDragAllowed(node))
        StartFolderDrag(node);
}

void TFrShellTreeSafe::StartFolderDrag(TShellNode *node)
{
    auto *drag = new QDrag(TreeView);
    drag->setMimeData(FolderMimeData(node->Data.Path));
    if (QTreeWidgetItem *item = ItemOf(node))
        drag->setPixmap(item->icon(0).pixmap(16, 16));
    // The state has to be filled before exec, which returns only when the drag is over: drag
    // events reaching this tree meanwhile read it in SourceOf.
    if (m_host) {
        TDragDropState &state = m_host->DragState();
        state.Clear();
        state.DragSource = TreeView;
        state.SourceKind = TDragKind::Folder;
    }
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // Cleared only while it still names this tree, so a state that another source has taken over
    // is kept.
    if (m_host && m_host->DragState().DragSource == TreeView)
        m_host->DragState().Clear();
}

// --- drops onto the tree ------------------------------------------------------------

bool TFrShellTreeSafe::AcceptsDrop(const TShellNode *node, TDropSource source, const QString &draggedFolder,
                                   const TShellNode *current)
{
    if (!node || node->IsPseudo() || node->Data.Path.isEmpty() || HasNoDriveLetter(node->Data.Path))
        return false;
    switch (source) {
    case TDropSource::View:
        return true;
    case TDropSource::Tree:
        // A move needs a known folder, so an empty one is refused before the target is checked.
        return !draggedFolder.isEmpty() && IsValidFolderMoveTarget(draggedFolder, node->Data.Path);
    case TDropSource::Other:
        // Nodes are compared, not paths. With /a/b/c current, a drop on /a/b/c or /a/b is refused
        // and one on /a/b/d is taken.
        return node != current && !(current && node == current->Parent);
    }
    return false;
}

Qt::DropAction TFrShellTreeSafe::DropEffect(TDragKind sourceKind, bool control)
{
    // Rating is tested first, so it stays a link even with Ctrl held.
    if (sourceKind == TDragKind::Rating)
        return Qt::LinkAction;
    if (control || sourceKind == TDragKind::Category)
        return Qt::CopyAction;
    return Qt::MoveAction;
}

TFrShellTreeSafe::TDropSource TFrShellTreeSafe::SourceOf(QString &draggedFolder) const
{
    draggedFolder.clear();
    QWidget *source = m_host ? m_host->DragState().DragSource.data() : nullptr;
    if (!source)
        return TDropSource::Other;
    // The drag may have been started by an inner widget, so the parents are searched for the view
    // or tree that contains it.
    for (QWidget *w = source; w; w = w->parentWidget()) {
        if (qobject_cast<TCustomPicaView *>(w))
            return TDropSource::View;
        if (auto *tree = qobject_cast<TFrShellTree *>(w)) {
            draggedFolder = tree->GetCurrentFolder();
            return TDropSource::Tree;
        }
    }
    return TDropSource::Other;
}

// The tree's own scrolling during a drag is lost with its drag handling, so
// the drag scrolls it here when it nears the top or bottom edge.
void TFrShellTreeSafe::ScrollDuringDrag(const QPoint &pos)
{
    // The margin is one text line: with a height of 300 and a margin of 16, positions above 16 or
    // below 284 scroll one step per move event. The scroll bar keeps the value within its range.
    const int margin = TreeView->fontMetrics().height();
    QScrollBar *bar = TreeView->verticalScrollBar();
    if (pos.y() < margin)
        bar->setValue(bar->value() - bar->singleStep());
    else if (pos.y() > TreeView->viewport()->height() - margin)
        bar->setValue(bar->value() + bar->singleStep());
}

void TFrShellTreeSafe::TreeViewDragOver(QDragMoveEvent *event)
{
    // Scrolling comes before the hit test, so the node judged is the one now under the pointer.
    ScrollDuringDrag(event->position().toPoint());
    QString dragged;
    const TDropSource source = SourceOf(dragged);
    if (!AcceptsDrop(NodeAt(event->position().toPoint()), source, dragged, CurrentNode())) {
        event->ignore();
        return;
    }
    const TDragKind kind = m_host ? m_host->DragState().SourceKind : TDragKind::None;
    const Qt::DropAction effect = DropEffect(kind, event->modifiers() & Qt::ControlModifier);
    // A source offering only copy is refused when the rules ask for a move.
    if (!(event->possibleActions() & effect)) {
        event->ignore();
        return;
    }
    event->setDropAction(effect);
    event->accept();
}

void TFrShellTreeSafe::TreeViewDrop(QDropEvent *event)
{
    QString dragged;
    const TDropSource source = SourceOf(dragged);
    // Decided again from this event, as position and Ctrl may differ from the last move.
    const TShellNode *node = NodeAt(event->position().toPoint());
    if (!AcceptsDrop(node, source, dragged, CurrentNode())) {
        event->ignore();
        return;
    }
    const TDragKind kind = m_host ? m_host->DragState().SourceKind : TDragKind::None;
    const Qt::DropAction effect = DropEffect(kind, event->modifiers() & Qt::ControlModifier);
    // Target and accepted effect are set before the handler runs, so it can read them.
    if (m_host) {
        m_host->DragState().DropTarget = TreeView;
        m_host->DragState().TargetKind = TDragKind::Folder;
    }
    event->setDropAction(effect);
    event->accept();
    if (m_dropHandler)
        m_dropHandler(node->Data.Path, event->mimeData(), effect);
}

bool TFrShellTreeSafe::eventFilter(QObject *watched, QEvent *event)
{
    // Delete is consumed even when TreeViewKeyDown declines it, so the tree does not handle it as
    // well.
    if (watched == TreeView && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete) {
            TreeViewKeyDown(key);
            return true;
        }
    } else if (watched == TreeView->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            m_pressed = mouse->button() == Qt::LeftButton;
            m_pressPos = mouse->position().toPoint();
            break;
        }
        case QEvent::MouseButtonRelease:
            m_pressed = false;
            break;
        case QEvent::MouseMove:
            TreeViewMouseMove(static_cast<QMouseEvent *>(event));
            break;
        case QEvent::DragEnter: {
            // Taken in any case: the drag may still reach a folder that accepts it.
            auto *drag = static_cast<QDragMoveEvent *>(event);
            // Qt's enter event derives from its move event, so one handler judges both.
            TreeViewDragOver(drag);
            if (!drag->isAccepted()) {
                drag->setDropAction(Qt::IgnoreAction);
                drag->accept(QRect());
            }
            return true;
        }
        case QEvent::DragMove:
            TreeViewDragOver(static_cast<QDragMoveEvent *>(event));
            return true;
        case QEvent::Drop:
            TreeViewDrop(static_cast<QDropEvent *>(event));
            return true;
        default:
            break;
        }
    }
    return TFrShellTree::eventFilter(watched, event);
}

} // namespace korvane
