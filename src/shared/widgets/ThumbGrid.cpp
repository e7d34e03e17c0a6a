/*
 * Shows captioned items in foldable groups inside a scrolling viewport. The model holds the items,
 * layout, selection and hot item; this widget hands it the viewport size and pointer positions,
 * paints what it returns and passes its signals on. The model works in content coordinates, so
 * positions go in with Offset added and rectangles come back with it taken off. Painting and input
 * reach the model through Laid, which first updates the size. Scrolling arrives in
 * scrollContentsBy, which reports its start and, after a pause, its end.
 */
#include "shared/widgets/ThumbGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

constexpr int k_BandThickness = 6;

} // namespace

TThumbGrid::TThumbGrid(QWidget *parent) : TThumbGrid(std::make_unique<TThumbGridModel>(), parent) {}

// The model must not be null: it is used from the first connection on, and the widget owns it.
TThumbGrid::TThumbGrid(std::unique_ptr<TThumbGridModel> model, QWidget *parent)
    : QAbstractScrollArea(parent), m_model(std::move(model))
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    // Nothing clears the viewport before a paint, so paintEvent fills the clip itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setBackgroundRole(QPalette::Base);
    m_bandColor = palette().color(QPalette::Mid);
    // Each scroll restarts this timer, so it fires once no scroll has come for 200 ms.
    m_scrollIdle.setSingleShot(true);
    m_scrollIdle.setInterval(200);
    connect(&m_scrollIdle, &QTimer::timeout, this, [this] {
        m_scrolling = false;
        emit ScrollEnded();
    });
    TThumbGridModel *m = m_model.get();
    connect(m, &TThumbGridModel::Changed, viewport(), qOverload<>(&QWidget::update));
    connect(m, &TThumbGridModel::LayoutChanged, this, &TThumbGrid::UpdateScrollBar);
    connect(m, &TThumbGridModel::SelectionChanged, this, &TThumbGrid::SelectionChanged);
    connect(m, &TThumbGridModel::ItemChecked, this, &TThumbGrid::ItemChecked);
    connect(m, &TThumbGridModel::HotItemChanged, this, &TThumbGrid::HotItemChanged);
    connect(m, &TThumbGridModel::ItemFreeing, this, &TThumbGrid::ItemFreeing);
    connect(m, &TThumbGridModel::GroupFreeing, this, &TThumbGrid::GroupFreeing);
    m->ChangesShown(); // what the model said before the view listened was said to no one
    UpdateFonts();
}

// The model goes with the widget and frees its items without a word: owners
// free their own data with the data objects' destructors.
TThumbGrid::~TThumbGrid() = default;

// Layout answers depend on the viewport size, so the present size is passed on here before the
// model is asked, whether or not a resize event came first.
TThumbGridModel &TThumbGrid::Laid()
{
    m_model->SetViewportSize(viewport()->size());
    return *m_model;
}

// Pixels scrolled off the top: viewport y 20 at offset 300 is content y 320.
int TThumbGrid::Offset() const
{
    return verticalScrollBar()->value();
}

// ---------------------------------------------------------------- the model's operations

TGridGroup *TThumbGrid::AddGroup(const QString &caption, std::unique_ptr<TGridData> data, int position)
{
    return m_model->AddGroup(caption, std::move(data), position);
}

void TThumbGrid::DeleteGroup(TGridGroup *group)
{
    m_model->DeleteGroup(group);
}

void TThumbGrid::SetGroupCaption(TGridGroup *group, const QString &caption)
{
    m_model->SetGroupCaption(group, caption);
}

TGridGroup *TThumbGrid::Group(int index)
{
    return m_model->Group(index);
}

TGridItem *TThumbGrid::AddItem(TGridGroup *group, const QString &caption, std::unique_ptr<TGridData> data, int position)
{
    return m_model->AddItem(group, caption, std::move(data), position);
}

void TThumbGrid::DeleteItem(TGridItem *item)
{
    m_model->DeleteItem(item);
}

void TThumbGrid::Clear()
{
    m_model->Clear();
    verticalScrollBar()->setValue(0);
}

TGridItem *TThumbGrid::GroupItem(TGridGroup *group, int index)
{
    return m_model->GroupItem(group, index);
}

void TThumbGrid::SetItemCaption(TGridItem *item, const QString &caption)
{
    m_model->SetItemCaption(item, caption);
}

void TThumbGrid::SetItemVisible(TGridItem *item, bool visible)
{
    m_model->SetItemVisible(item, visible);
}

void TThumbGrid::SetGroupCollapsed(TGridGroup *group, bool collapsed)
{
    // A call that changes nothing ends here, so GroupExpanded comes only when a folded group
    // opens, after the model has been told.
    if (!group || group->Collapsed() == collapsed)
        return;
    m_model->SetGroupCollapsed(group, collapsed);
    if (!collapsed)
        emit GroupExpanded(group);
}

void TThumbGrid::SetAllGroupsCollapsed(bool collapsed)
{
    BeginUpdate();
    for (int i = 0; i < GroupCount(); ++i)
        SetGroupCollapsed(Group(i), collapsed);
    EndUpdate();
}

QRect TThumbGrid::FoldMarkRect(const QRect &header) const
{
    // A square as high as the header allows above its band, at least 8: a header of 30 gives 30 -
    // 6 - 10 = 14, placed 5 below the top. Painting and the click test both use this rectangle, so
    // the mark reacts where it is drawn.
    const int side = std::max(8, header.height() - k_BandThickness - 10);
    return QRect(header.right() - m_model->Margin() - side - 2,
                 header.top() + (header.height() - k_BandThickness - side) / 2, side, side);
}

void TThumbGrid::ItemChanged(TGridItem *item)
{
    m_model->ItemChanged(item);
}

void TThumbGrid::Regroup(const std::function<TGridGroup *(TGridItem *)> &groupOf)
{
    m_model->Regroup(groupOf);
}

void TThumbGrid::ForEachItem(const std::function<void(TGridItem *)> &visit)
{
    m_model->ForEachItem(visit);
}

void TThumbGrid::SetItemCompare(TItemCompare compare)
{
    m_model->SetItemCompare(std::move(compare));
}

void TThumbGrid::SetGroupCompare(TGroupCompare compare)
{
    m_model->SetGroupCompare(std::move(compare));
}

void TThumbGrid::Resort()
{
    m_model->Resort();
}

QList<TGridItem *> TThumbGrid::SelectedItems()
{
    return m_model->SelectedItems();
}

void TThumbGrid::SetSelected(TGridItem *item, bool selected)
{
    m_model->SetSelected(item, selected);
}

void TThumbGrid::ClearSelection()
{
    m_model->ClearSelection();
}

void TThumbGrid::SelectAll()
{
    m_model->SelectAll();
}

void TThumbGrid::InvertSelection()
{
    m_model->InvertSelection();
}

void TThumbGrid::SetChecked(TGridItem *item, bool checked)
{
    m_model->SetChecked(item, checked);
}

void TThumbGrid::SetFocusedItem(TGridItem *item)
{
    m_model->SetFocusedItem(item);
}

bool TThumbGrid::ItemBefore(TGridItem *a, TGridItem *b)
{
    return m_model->ItemBefore(a, b);
}

// ---------------------------------------------------------------- geometry

void TThumbGrid::SetCellSize(const QSize &size)
{
    m_model->SetCellSize(size);
}

void TThumbGrid::SetItemBorder(int border)
{
    // The caption starts three pixels below the picture area, inside the lower border; a border
    // under 3 would push its top past the cell height.
    m_itemBorder = std::max(3, border);
    viewport()->update();
}

void TThumbGrid::SetCheckBoxes(bool on)
{
    m_model->SetCheckBoxes(on);
    viewport()->update();
}

void TThumbGrid::SetGroupBandColor(const QColor &color)
{
    m_bandColor = color;
    viewport()->update();
}

void TThumbGrid::SetPlaceholder(const QPixmap &picture)
{
    m_placeholder = picture;
    viewport()->update();
}

int TThumbGrid::ContentHeight()
{
    return Laid().ContentHeight();
}

void TThumbGrid::UpdateScrollBar()
{
    QScrollBar *bar = verticalScrollBar();
    const int height = viewport()->height();
    // The last offset puts the end of the content at the bottom: 1000 of content in a viewport of
    // 400 gives 0 to 600. Content that fits gives 0 to 0, which hides the bar.
    bar->setRange(0, std::max(0, m_model->ContentHeight() - height));
    bar->setPageStep(std::max(1, height));
    bar->setSingleStep(std::max(1, m_model->RowHeight() / 4));
}

void TThumbGrid::UpdateFonts()
{
    const QFontMetrics metrics(font());
    m_model->SetTextHeight(metrics.height() + 4);
    m_headerFont = font();
    m_headerFont.setBold(true);
    m_model->SetHeaderHeight(QFontMetrics(m_headerFont).height() + 8 + k_BandThickness);
    for (int i = 0; i < m_model->GroupCount(); ++i) {
        TGridGroup *group = m_model->Group(i);
        // The elided texts are kept by width alone, so a new font would go unnoticed at the same
        // width. The -1 makes the next paint elide them again.
        group->m_elidedWidth = -1;
        for (TGridItem *item : group->m_items)
            item->m_elidedWidth = -1;
    }
}

void TThumbGrid::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        UpdateFonts();
        viewport()->update();
    }
    QAbstractScrollArea::changeEvent(event);
}

QRect TThumbGrid::CheckBoxRect(const QRect &cell) const
{
    return m_model->CheckBoxRect(cell);
}

QRect TThumbGrid::ItemRect(TGridItem *item)
{
    const QRect rect = Laid().ItemRect(item);
    // The model answers in content coordinates: a top of 500 at offset 300 becomes 200. An item
    // without a place stays a null rectangle.
    return rect.isNull() ? rect : rect.translated(0, -Offset());
}

TGridItem *TThumbGrid::ItemAt(const QPoint &viewportPos)
{
    return Laid().ItemAt(viewportPos + QPoint(0, Offset()));
}

TGridGroup *TThumbGrid::GroupHeaderAt(const QPoint &viewportPos)
{
    return Laid().GroupHeaderAt(viewportPos + QPoint(0, Offset()));
}

void TThumbGrid::ScrollToItem(TGridItem *item, bool toTop)
{
    QScrollBar *bar = verticalScrollBar();
    // The model picks the offset, starting from the present one. Moving the bar runs
    // scrollContentsBy, so this emits the scroll signals just as scrolling by hand does.
    const int offset = Laid().ScrollOffsetFor(item, bar->value(), toTop);
    if (offset != bar->value())
        bar->setValue(offset);
}

// ---------------------------------------------------------------- painting

void TThumbGrid::paintEvent(QPaintEvent *event)
{
    TThumbGridModel &model = Laid();
    model.ChangesShown();
    QPainter painter(viewport());
    const QRect clip = event->rect();
    // A few scattered cells repainted (pictures arriving) are drawn alone,
    // not with every cell of the rectangle around them.
    const QRegion &region = event->region();
    painter.fillRect(clip, palette().brush(QPalette::Base));
    const int offset = Offset();
    const int cellHeight = model.CellSize().height();
    const int cellWidth = model.CellSize().width();
    const int textHeight = model.TextHeight();
    const bool active = hasFocus();
    TGridItem *hot = model.HotItem();
    TGridItem *focused = model.FocusedItem();
    painter.setFont(font());
    // The clip is turned into content rows: 0 to 99 at offset 300 asks for 300 to 399. Headers and
    // cells arrive through the two callbacks, which shift them back to the viewport.
    model.VisitRows(
        clip.top() + offset, clip.bottom() + offset,
        [&](TGridGroup *group, const QRect &rect) {
            const QRect header = rect.translated(0, -offset);
            if (region.intersects(header))
                PaintGroupHeader(painter, group, header);
        },
        [&](TGridItem *item, const QRect &cell) {
            TItemPaintInfo info;
            info.Cell = cell.translated(0, -offset);
            if (!region.intersects(info.Cell))
                return;
            // With a cell height of 120 and a border of 8 the picture covers rows 8 to 111 and the
            // text starts at row 115.
            info.Picture = QRect(info.Cell.left() + m_itemBorder, info.Cell.top() + m_itemBorder,
                                 cellWidth - 2 * m_itemBorder, cellHeight - 2 * m_itemBorder);
            info.Text =
                QRect(info.Cell.left() + 2, info.Cell.top() + cellHeight - m_itemBorder + 3, cellWidth - 4, textHeight);
            info.Selected = item->Selected();
            info.Hot = item == hot;
            info.Focused = item == focused;
            info.Active = active;
            PaintItem(painter, item, info);
        });
    if (model.Banding()) {
        const QRect band = model.BandRect().translated(0, -offset);
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlpha(60);
        painter.fillRect(band, fill);
        painter.setPen(palette().color(QPalette::Highlight));
        painter.drawRect(band.adjusted(0, 0, -1, -1));
    }
    emit Painted();
}

void TThumbGrid::PaintGroupHeader(QPainter &painter, TGridGroup *group, const QRect &rect)
{
    const int margin = m_model->Margin();
    const QRect mark = FoldMarkRect(rect);
    const int textWidth = mark.left() - rect.left() - margin - 8;
    if (group->m_elidedWidth != textWidth) {
        group->m_elided = QFontMetrics(m_headerFont).elidedText(group->Caption(), Qt::ElideMiddle, textWidth);
        group->m_elidedWidth = textWidth;
    }
    painter.setFont(m_headerFont);
    painter.setPen(palette().color(QPalette::Text));
    const QRect textRect(rect.left() + margin + 4, rect.top() + 2, textWidth, rect.height() - k_BandThickness - 4);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, group->m_elided);
    // The band leaves two rows free under it: in a header of 30 it covers rows 22 to 27.
    const QRect band(rect.left() + margin, rect.bottom() - k_BandThickness - 1, rect.width() - 2 * margin,
                     k_BandThickness);
    QLinearGradient gradient(band.topLeft(), band.topRight());
    gradient.setColorAt(0.0, m_bandColor);
    QColor end = m_bandColor;
    end.setAlpha(0);
    gradient.setColorAt(1.0, end);
    painter.fillRect(band, gradient);
    // The same painter goes on to draw items, which elide with its current font.
    painter.setFont(font());
    // Pointing down while the group is open, to the right while it is folded.
    const QPointF c = QRectF(mark).center();
    const double r = mark.width() / 2.0 - 1;
    // For a mark of 14, r is 6: the folded arrow is 6 wide and 12 high, the open one 12 wide and 6
    // high.
    const QPolygonF arrow = group->Collapsed()
                                ? QPolygonF({QPointF(c.x() - r / 2, c.y() - r), QPointF(c.x() + r / 2, c.y()),
                                             QPointF(c.x() - r / 2, c.y() + r)})
                                : QPolygonF({QPointF(c.x() - r, c.y() - r / 2), QPointF(c.x() + r, c.y() - r / 2),
                                             QPointF(c.x(), c.y() + r / 2)});
    // Without the restore the brush would fill the outlines that PaintItem draws with drawRect.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Text));
    painter.drawPolygon(arrow);
    painter.restore();
}

// Paints from back to front: highlight, picture, caption, check box, focus outline. A custom
// painter replaces only the picture layer and must leave the painter's font and brush as it found
// them, since the later layers use them.
void TThumbGrid::PaintItem(QPainter &painter, TGridItem *item, const TItemPaintInfo &info)
{
    const QPalette &pal = palette();
    if (info.Selected || info.Hot) {
        QColor fill = pal.color(QPalette::Highlight);
        fill.setAlpha(info.Selected ? (info.Active ? 110 : 60) : 35);
        const QRect frame = info.Cell.adjusted(2, 2, -2, -2);
        painter.fillRect(frame, fill);
        painter.setPen(pal.color(QPalette::Highlight));
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
    }
    if (m_painter) {
        m_painter(painter, item, info);
    } else {
        // The provider is asked at every paint of the cell, so a picture that arrives later needs
        // only a repaint. Until then the placeholder is drawn, or a dashed frame if there is none.
        const QPixmap picture = m_provider ? m_provider(item) : QPixmap();
        if (!picture.isNull()) {
            // Sizes are compared in logical pixels: 400 device pixels at a ratio of 2 count as
            // 200.
            const QRect target = FitRect(picture.size() / picture.devicePixelRatio(), info.Picture);
            painter.drawPixmap(target, picture);
            painter.setPen(pal.color(QPalette::Mid));
            painter.drawRect(target.adjusted(-1, -1, 0, 0));
        } else if (!m_placeholder.isNull()) {
            painter.drawPixmap(FitRect(m_placeholder.size() / m_placeholder.devicePixelRatio(), info.Picture),
                               m_placeholder);
        } else {
            const QRect target = info.Picture.adjusted(info.Picture.width() / 6, info.Picture.height() / 6,
                                                       -info.Picture.width() / 6, -info.Picture.height() / 6);
            painter.setPen(QPen(pal.color(QPalette::Mid), 1, Qt::DashLine));
            painter.drawRect(target);
        }
    }
    if (!item->Caption().isEmpty()) {
        painter.setPen(pal.color(QPalette::Text));
        if (item->m_elidedWidth != info.Text.width()) {
            item->m_elided = painter.fontMetrics().elidedText(item->Caption(), Qt::ElideMiddle, info.Text.width());
            item->m_elidedWidth = info.Text.width();
        }
        painter.drawText(info.Text, Qt::AlignHCenter | Qt::AlignTop, item->m_elided);
    }
    if (m_model->CheckBoxes()) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = CheckBoxRect(info.Cell);
        // This replaces the state taken from the grid, so the grid's own focus or hover does not
        // show on each box.
        option.state = QStyle::State_Enabled | (item->Checked() ? QStyle::State_On : QStyle::State_Off);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
    }
    if (info.Focused && info.Active) {
        painter.setPen(QPen(pal.color(QPalette::Text), 1, Qt::DotLine));
        painter.drawRect(info.Cell.adjusted(1, 1, -2, -2));
    }
}

// Scales down to fit, never up, and centres: 400 x 300 in 100 x 100 gives a scale of 0.25, so 100
// x 75 placed 12 down. An empty picture or room gives a rectangle of no size at the centre.
QRect TThumbGrid::FitRect(const QSize &picture, const QRect &room)
{
    if (picture.isEmpty() || room.isEmpty())
        return QRect(room.center(), QSize(0, 0));
    const double scale = std::min({1.0, static_cast<double>(room.width()) / picture.width(),
                                   static_cast<double>(room.height()) / picture.height()});
    const int w = std::max(1, static_cast<int>(std::lround(picture.width() * scale)));
    // A very flat picture would round to nothing: 1000 x 2 in 100 x 100 gives a height of 0.2,
    // which is kept at 1.
    const int h = std::max(1, static_cast<int>(std::lround(picture.height() * scale)));
    return QRect(room.left() + (room.width() - w) / 2, room.top() + (room.height() - h) / 2, w, h);
}

void TThumbGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // UpdateScrollBar reads the model directly, so the new size must be passed on first.
    Laid().ContentHeight();
    UpdateScrollBar();
}

void TThumbGrid::scrollContentsBy(int, int)
{
    NoteScroll();
    // The offset is applied while painting, so no pixels are moved here and the whole viewport is
    // drawn anew.
    viewport()->update();
}

// Scrolls at 0, 150 and 300 ms give one ScrollStarted at 0 and one ScrollEnded at about 500,
// because each of them restarts the timer.
void TThumbGrid::NoteScroll()
{
    if (!m_scrolling) {
        m_scrolling = true;
        emit ScrollStarted();
    }
    m_scrollIdle.start();
}

// ---------------------------------------------------------------- input

void TThumbGrid::SetHot(TGridItem *item)
{
    // Read before the model replaces it, as both cells need repainting: the old one loses its
    // highlight and the new one gains it.
    TGridItem *previous = m_model->HotItem();
    if (!m_model->SetHotItem(item))
        return;
    if (previous)
        viewport()->update(ItemRect(previous));
    if (item)
        viewport()->update(ItemRect(item));
}

void TThumbGrid::leaveEvent(QEvent *event)
{
    SetHot(nullptr);
    QAbstractScrollArea::leaveEvent(event);
}

void TThumbGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QPoint contentPos = pos + QPoint(0, Offset());
    emit MouseDownNotify(pos, event->button());
    setFocus(Qt::MouseFocusReason);
    // The model has first claim to a press. Only one it does not take can reach a group header,
    // and a left press that hits no header either starts a band.
    if (Laid().PressAt(contentPos, event->button(), event->modifiers()))
        return;
    if (TGridGroup *group = m_model->GroupHeaderAt(contentPos)) {
        // FoldMarkRect gets the header in viewport coordinates, because pos is in them. Only the
        // left button folds; another button on the mark counts as a click on the group.
        const QRect header(0, m_model->GroupTop(group) - Offset(), viewport()->width(), HeaderHeight());
        if (event->button() == Qt::LeftButton && FoldMarkRect(header).contains(pos)) {
            SetGroupCollapsed(group, !group->Collapsed());
            return;
        }
        emit GroupClicked(group, event->button());
        return;
    }
    if (event->button() == Qt::LeftButton)
        m_model->StartBand(contentPos, event->modifiers());
}

void TThumbGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_model->Banding() && (event->buttons() & Qt::LeftButton)) {
        // Dragging past an edge scrolls, so a band can reach beyond the screen.
        QScrollBar *bar = verticalScrollBar();
        // The overshoot sets the speed: y -12 scrolls up by 12, and y 405 in a height of 400
        // scrolls down by 6. The bar keeps the value within its range.
        if (pos.y() < 0)
            bar->setValue(bar->value() + pos.y());
        else if (pos.y() >= viewport()->height())
            bar->setValue(bar->value() + pos.y() - viewport()->height() + 1);
        // Offset is read after the scroll, so the band reaches the content that is now under the
        // pointer.
        Laid().MoveBand(pos + QPoint(0, Offset()));
        viewport()->update();
        return;
    }
    SetHot(ItemAt(pos));
    QAbstractScrollArea::mouseMoveEvent(event);
}

void TThumbGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_model->Banding()) {
        m_model->EndBand();
        viewport()->update();
        return;
    }
    if (TGridItem *item = Laid().ReleaseAt(event->position().toPoint() + QPoint(0, Offset())))
        emit ItemClicked(item, event->button());
}

void TThumbGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (TGridItem *item = Laid().DoubleClickAt(event->position().toPoint() + QPoint(0, Offset())))
        emit ItemDoubleClicked(item);
}

void TThumbGrid::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (key == Qt::Key_A && mods == Qt::ControlModifier) {
        SelectAll();
        return;
    }
    if (key == Qt::Key_Space && m_model->FocusedItem()) {
        m_model->ToggleFocused(mods);
        return;
    }
    // Navigation keys are kept from the base class, which would scroll by itself instead of moving
    // the focused item.
    if (!TThumbGridModel::IsNavigationKey(key)) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (TGridItem *target = Laid().MoveFocus(key, mods))
        ScrollToItem(target);
}

} // namespace korvane
