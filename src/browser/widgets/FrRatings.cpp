/*
 * Lists the ratings of a TRatingTree in a tree control, reports the selected ones, and lets
 * ratings be dragged out and other things dropped on them. Each item stores its node's position in
 * the model, and every lookup goes from that position to the rating. Drags start in the tree
 * widget, which asks the frame for the current rating; drops go the other way, from the widget to
 * VSTRatingDragDrop and on to the handler, if one is set.
 */
#include "browser/widgets/FrRatings.h"

#include "browser/widgets/NavigatorPictures.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int k_NodeHeight = 24;

// The rating tree control: it hands its current rating to a drag, takes any
// drag but its own, and takes the keyboard when the mouse comes over it so
// that the wheel scrolls it.
class TRatingTreeWidget : public QTreeWidget
{
public:
    TRatingTreeWidget(QWidget *parent, TfrRatings &frame) : QTreeWidget(parent), m_frame(frame)
    {
        // Move events must also arrive with no button pressed, or hovering would not take the
        // keyboard.
        setMouseTracking(true);
    }

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &) const override
    {
        // The item list is ignored: even with several ratings selected, the drag carries just the
        // current one.
        const int rating = m_frame.CurrentRating();
        // With null data Qt does not start a drag, so a node whose rating is negative cannot be
        // dragged.
        if (rating < 0)
            return nullptr;
        auto *data = new QMimeData;
        // The rating travels as decimal text: 3 becomes the single byte "3".
        data->setData(QString::fromLatin1(TfrRatings::k_RatingMimeType), QByteArray::number(rating));
        return data;
    }
    QStringList mimeTypes() const override { return {QString::fromLatin1(TfrRatings::k_RatingMimeType)}; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction; }
    void dragEnterEvent(QDragEnterEvent *event) override { Accept(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { Accept(event); }
    // The base class is not called, so Qt does not insert items of its own; the frame alone
    // decides what a drop does.
    void dropEvent(QDropEvent *event) override
    {
        m_frame.VSTRatingDragDrop(event, itemAt(event->position().toPoint()));
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (focusPolicy() != Qt::NoFocus && !hasFocus())
            setFocus(Qt::MouseFocusReason);
        QTreeWidget::mouseMoveEvent(event);
    }

private:
    // Serves both enter and move events, since QDragEnterEvent derives from QDragMoveEvent. The
    // source is recognised by object name, so a drag from another panel's rating tree is refused
    // too. A drag from another program has no source object and is accepted.
    static void Accept(QDragMoveEvent *event)
    {
        const QObject *source = event->source();
        if (source && source->objectName() == QLatin1String(TfrRatings::k_TreeName))
            event->ignore();
        else
            event->acceptProposedAction();
    }

    TfrRatings &m_frame;
};

// Selected ratings are not highlighted like a list's selection: the text
// stays black on a faint tint, so the star pictures keep their colours.
class TRatingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem plain = option;
        // The tint, 60 of 255 in opacity, goes down first and the item is drawn over it. The
        // selected state is then removed from the copy, or the base class would paint its full
        // highlight on top.
        if (option.state & QStyle::State_Selected) {
            QColor tint = option.palette.color(QPalette::Highlight);
            tint.setAlpha(60);
            painter->fillRect(option.rect, tint);
        }
        plain.state &= ~QStyle::State_Selected;
        plain.palette.setColor(QPalette::Text, Qt::black);
        QStyledItemDelegate::paint(painter, plain, index);
    }
};

} // namespace

TfrRatings::TfrRatings(QWidget *parent) : TFrParent(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    VSTRating = new TRatingTreeWidget(this, *this);
    VSTRating->setObjectName(QString::fromLatin1(k_TreeName));
    VSTRating->setHeaderHidden(true);
    VSTRating->setRootIsDecorated(false);
    VSTRating->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VSTRating->setDragEnabled(true);
    VSTRating->setAcceptDrops(true);
    VSTRating->setDragDropMode(QAbstractItemView::DragDrop);
    VSTRating->setIconSize(QSize(16, 16));
    VSTRating->setItemDelegate(new TRatingDelegate(VSTRating));
    layout->addWidget(VSTRating);

    for (const TRatingNode &node : m_tree.Nodes()) {
        auto *item = new QTreeWidgetItem(VSTRating, {node.Caption});
        item->setIcon(0, NavigatorPicture(TRatingTree::ImageIndex(node)));
        item->setSizeHint(0, QSize(0, k_NodeHeight));
        item->setForeground(0, Qt::black);
        // The position is used as an index into Nodes(), so it must match the node's place in that
        // list.
        item->setData(0, Qt::UserRole, node.Position);
    }
    // Done before the signal is connected, so the initial selection is not reported while the
    // frame is being built.
    VSTRating->setCurrentItem(VSTRating->topLevelItem(0));
    // The view follows the selection once it is settled: a mouse click moves
    // the current node before it changes the selection, so the current-node
    // change would report the previous click's ratings.
    connect(VSTRating, &QTreeWidget::itemSelectionChanged, this, [this] { VSTRatingSelectionChanged(); });
    TfrRatings::Localize();
}

TfrRatings::~TfrRatings() = default;

// Gathers positions, not ratings, and lets the model translate them; with nothing selected the
// list handed over is empty.
QList<int> TfrRatings::GetSelectedRatings() const
{
    QList<int> positions;
    for (const QTreeWidgetItem *item : VSTRating->selectedItems())
        positions.append(item->data(0, Qt::UserRole).toInt());
    return m_tree.RatingsAt(positions);
}

// Gives -1 when there is no current item, which mimeData treats as nothing to drag.
int TfrRatings::CurrentRating() const
{
    const QTreeWidgetItem *item = VSTRating->currentItem();
    if (!item)
        return -1;
    return m_tree.Nodes()[size_t(item->data(0, Qt::UserRole).toInt())].Rating;
}

void TfrRatings::VSTRatingSelectionChanged()
{
    emit RatingSelected(ViewRequest());
}

void TfrRatings::VSTRatingDragDrop(QDropEvent *event, QTreeWidgetItem *target)
{
    // A drop on the empty area below the items has no target and is passed on as -1, so the
    // handler must expect that value.
    const int rating = target ? m_tree.Nodes()[size_t(target->data(0, Qt::UserRole).toInt())].Rating : -1;
    // The handler gets the event itself and can accept or ignore it; without a handler the drop is
    // refused.
    if (m_dropHandler)
        m_dropHandler(event, rating);
    else
        event->ignore();
}

} // namespace korvane
