/*
 * Routes the tree's drag and drop through the three hooks, each tested when its event arrives, so
 * they can be set or changed after construction.
 */
#include "browser/widgets/CategoryTreeWidget.h"

#include "browser/widgets/VirtualFolders.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace korvane {

TCategoryTreeWidget::TCategoryTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

QMimeData *TCategoryTreeWidget::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    return RenderData ? RenderData(items) : QTreeWidget::mimeData(items);
}

QStringList TCategoryTreeWidget::mimeTypes() const
{
    // Covers drags of categories as well as files dragged in from elsewhere.
    return {QString::fromLatin1(TFrVirtualFolders::k_CategoryMimeType), QStringLiteral("text/uri-list")};
}

void TCategoryTreeWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // Entering is always allowed; each position decides in dragMoveEvent.
    event->acceptProposedAction();
}

void TCategoryTreeWidget::dragMoveEvent(QDragMoveEvent *event)
{
    // The control scrolls and opens nodes under a lingering drag; the hook
    // then decides.
    QTreeWidget::dragMoveEvent(event);
    // Runs after the base class, so the hook's accept or ignore replaces the tree's own. The item
    // is null over empty space.
    if (DragOver)
        DragOver(event, itemAt(event->position().toPoint()));
}

void TCategoryTreeWidget::dropEvent(QDropEvent *event)
{
    if (!DragDrop) {
        QTreeWidget::dropEvent(event);
        return;
    }
    // The base class is left out here, so the tree moves no rows itself; the hook must make the
    // change.
    DragDrop(event, itemAt(event->position().toPoint()));
}

} // namespace korvane
