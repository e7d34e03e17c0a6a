#pragma once

#include "browser/DragPayload.h"
#include "browser/DropDecision.h"

#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>

class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QWidget;

namespace korvane {

class TBrowserHost;
class TDbConnection;
class TFrPicaView;
class TGridGroup;
class TGridItem;
class TItemDataObj;

// Drag and drop of one thumbnail view: it starts drags of the selected items,
// chooses the effect while something is dragged over the list, and carries
// out drops on the list and those the panel forwards from its navigator
// trees. What is allowed and what a drop does is decided without widgets
// (DecideDragOver, DecideDrop, TDropOperation); this side reads the list and
// the drag, asks the user and tells the main window what changed.
class TPicaViewDragDrop : public QObject
{
    Q_OBJECT

public:
    TPicaViewDragDrop(TFrPicaView &view, TDbConnection *connection, TBrowserHost *host);
    ~TPicaViewDragDrop() override;

    // Shows a question and answers its modal result; the message dialog
    // unless set (tests answer for the user).
    using TAsk = std::function<int(const QString &text)>;
    void SetAsk(TAsk ask) { m_ask = std::move(ask); }

    // A drop on one of the panel's navigator trees: the view's current path
    // becomes the tree node's folder, category path or rating digit, and the
    // drop is handled as if it came down on the view.
    bool DropFromTree(QWidget *tree, const QString &targetPath, const QMimeData *data, Qt::DropAction action);
    // The drop handler: sender is the list, or none for a forwarded drop.
    // True when the drop was taken.
    bool HandleDrop(QWidget *sender, const QMimeData *data, const QPoint &point, Qt::DropAction action);

    // What a drag of the selected items carries (null when nothing does),
    // and the picture that follows the cursor.
    QMimeData *CreateDragData() const;
    QPixmap DragImage() const;
    // Every entry a drop brings: our drag texts, a navigator node, or the
    // files of another program.
    static TDropEntries EntriesOf(const QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void StartDrag();
    QImage Thumbnail(const TItemDataObj &data) const;
    void DragOver(QDragMoveEvent *event);
    TDragOrigin OriginOf(const QObject *source) const;
    TGridGroup *GroupAt(const QPoint &viewportPos) const;
    TGridGroup *TargetGroup(bool forwarded, const QPoint &point) const;
    QString GroupKey(const TGridGroup *group) const;
    bool OverSourceGroup(TDragOrigin origin, const QPoint &point) const;
    bool OntoOwnSubtree(TDragOrigin origin, const TDropEntries &entries, const QString &targetKey) const;
    bool SourceIsCategoryView() const;
    int Ask(const QString &text);
    bool Confirm(bool move, TDragOrigin origin, const QString &target);
    QString DisplayTarget(const QString &target) const;

    void Reorder(const QPoint &point);
    void IntoSafe(const TDropEntries &entries);
    void RatingsOntoImages(const TDropEntries &entries, const QPoint &point);
    void ImagesOntoRating(const TDropEntries &entries, TDragOrigin origin);
    void ImagesOntoFolder(const TDropEntries &entries, const QString &target, bool move);
    void ImagesOntoCategory(const TDropEntries &entries, const QString &target, bool move);
    void FolderOntoFolder(const TDropEntries &entries, const QString &target, bool move);
    void FolderOntoCategory(const TDropEntries &entries, const QString &target);
    void CategoryOntoFolder(const TDropEntries &entries, const QString &target, bool move);
    void CategoryOntoCategory(const TDropEntries &entries, const QString &target, bool move);

    TFrPicaView &m_view;
    TDbConnection *m_connection;
    TBrowserHost *m_host;
    QWidget *m_viewport;
    TAsk m_ask;
    QPoint m_pressPoint;
    QPointer<QObject> m_pressList;
    bool m_pressOnSelected = false;
    TDropEffect m_lastEffect = TDropEffect::None;
};

} // namespace korvane
