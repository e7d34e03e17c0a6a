#include "shared/widgets/ThumbGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionButton>

#include <algorithm>
#include <climits>

namespace korvane {

namespace {

constexpr int k_LayoutClean = INT_MAX;
constexpr int k_BandThickness = 6;
constexpr int k_CheckBoxSize = 16;

} // namespace

TThumbGrid::TThumbGrid(QWidget *parent) : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setBackgroundRole(QPalette::Base);
    m_bandColor = palette().color(QPalette::Mid);
    m_scrollIdle.setSingleShot(true);
    m_scrollIdle.setInterval(200);
    connect(&m_scrollIdle, &QTimer::timeout, this, [this] {
        m_scrolling = false;
        emit ScrollEnded();
    });
    UpdateFonts();
}

TThumbGrid::~TThumbGrid()
{
    // No signals from a half-destroyed grid: owners free their own data with
    // the data objects' destructors.
    blockSignals(true);
    for (TGridGroup *group : m_groups) {
        for (TGridItem *item : group->m_items)
            delete item;
        delete group;
    }
}

// ---------------------------------------------------------------- groups

TGridGroup *TThumbGrid::AddGroup(const QString &caption, std::unique_ptr<TGridData> data, int position)
{
    auto *group = new TGridGroup;
    group->m_caption = caption;
    group->m_data = std::move(data);
    if (m_groupCompare || position < 0 || position >= static_cast<int>(m_groups.size())) {
        m_groups.push_back(group);
        if (!m_groupCompare) {
            group->m_index = static_cast<int>(m_groups.size()) - 1;
            m_groupsSorted = m_groups.size();
            InvalidateLayoutFrom(group->m_index);
        }
    } else {
        m_groups.insert(m_groups.begin() + position, group);
        m_groupsSorted = m_groups.size();
        m_groupOrderDirty = true;
    }
    Changed();
    return group;
}

void TThumbGrid::FreeGroup(TGridGroup *group)
{
    for (TGridItem *item : group->m_items) {
        ForgetItem(item);
        emit ItemFreeing(item);
        delete item;
    }
    m_itemCount -= static_cast<int>(group->m_items.size());
    group->m_items.clear();
    emit GroupFreeing(group);
    delete group;
}

void TThumbGrid::DeleteGroup(TGridGroup *group)
{
    if (!group)
        return;
    const auto it = std::find(m_groups.begin(), m_groups.end(), group);
    if (it == m_groups.end())
        return;
    const size_t index = static_cast<size_t>(it - m_groups.begin());
    m_groups.erase(it);
    if (index < m_groupsSorted)
        --m_groupsSorted;
    m_groupOrderDirty = true;
    const int selectedBefore = m_selectedCount;
    FreeGroup(group);
    if (selectedBefore != m_selectedCount)
        emit SelectionChanged();
    Changed();
}

void TThumbGrid::SetGroupCaption(TGridGroup *group, const QString &caption)
{
    group->m_caption = caption;
    group->m_elidedWidth = -1;
    if (m_groupCompare) {
        // The caption may decide the order: let the group be placed again.
        const auto it = std::find(m_groups.begin(), m_groups.end(), group);
        if (static_cast<size_t>(it - m_groups.begin()) < m_groupsSorted) {
            m_groups.erase(it);
            m_groups.push_back(group);
            --m_groupsSorted;
            m_groupOrderDirty = true;
        }
    }
    Changed();
}

TGridGroup *TThumbGrid::Group(int index)
{
    EnsureGroupOrder();
    return index >= 0 && index < static_cast<int>(m_groups.size()) ? m_groups[index] : nullptr;
}

// ---------------------------------------------------------------- items

TGridItem *TThumbGrid::AddItem(TGridGroup *group, const QString &caption, std::unique_ptr<TGridData> data, int position)
{
    auto *item = new TGridItem;
    item->m_group = group;
    item->m_caption = caption;
    item->m_data = std::move(data);
    auto &items = group->m_items;
    if (m_itemCompare || position < 0 || position >= static_cast<int>(items.size())) {
        items.push_back(item);
        if (!m_itemCompare) {
            group->m_sortedCount = items.size();
            if (!group->m_numbersDirty) {
                item->m_pos = static_cast<int>(items.size()) - 1;
                if (group->m_hidden == 0)
                    item->m_shownPos = item->m_pos;
                else
                    group->m_shownDirty = true;
            }
        }
    } else {
        items.insert(items.begin() + position, item);
        group->m_sortedCount = items.size();
        group->m_numbersDirty = true;
        group->m_shownDirty = true;
    }
    if (m_itemCompare) {
        group->m_numbersDirty = true;
        group->m_shownDirty = true;
    }
    ++m_itemCount;
    if (RowsFor(group->VisibleCount()) != group->m_rows)
        InvalidateLayoutFrom(group->m_index);
    Changed();
    return item;
}

void TThumbGrid::RemoveFromGroup(TGridItem *item)
{
    TGridGroup *group = item->m_group;
    auto &items = group->m_items;
    size_t index;
    if (!group->m_numbersDirty && item->m_pos >= 0 && item->m_pos < static_cast<int>(items.size()) &&
        items[item->m_pos] == item)
        index = static_cast<size_t>(item->m_pos);
    else
        index = static_cast<size_t>(std::find(items.begin(), items.end(), item) - items.begin());
    if (index >= items.size())
        return;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    if (index < group->m_sortedCount)
        --group->m_sortedCount;
    if (!item->m_visible)
        --group->m_hidden;
    group->m_numbersDirty = true;
    group->m_shownDirty = true;
    if (RowsFor(group->VisibleCount()) != group->m_rows)
        InvalidateLayoutFrom(group->m_index);
}

void TThumbGrid::ForgetItem(TGridItem *item)
{
    if (item->m_selected)
        --m_selectedCount;
    if (item->m_checked)
        --m_checkedCount;
    if (m_focused == item)
        m_focused = nullptr;
    if (m_anchor == item)
        m_anchor = nullptr;
    if (m_hot == item)
        m_hot = nullptr;
    if (m_pressedItem == item)
        m_pressedItem = nullptr;
    m_bandSelected.erase(std::remove(m_bandSelected.begin(), m_bandSelected.end(), item), m_bandSelected.end());
}

void TThumbGrid::DeleteItem(TGridItem *item)
{
    if (!item)
        return;
    RemoveFromGroup(item);
    const bool wasSelected = item->m_selected;
    ForgetItem(item);
    --m_itemCount;
    emit ItemFreeing(item);
    delete item;
    if (wasSelected)
        emit SelectionChanged();
    Changed();
}

void TThumbGrid::Clear()
{
    const bool hadSelection = m_selectedCount > 0;
    std::vector<TGridGroup *> groups;
    groups.swap(m_groups);
    m_groupsSorted = 0;
    for (TGridGroup *group : groups)
        FreeGroup(group);
    m_itemCount = 0;
    m_selectedCount = 0;
    m_checkedCount = 0;
    m_layoutFrom = 0;
    m_groupOrderDirty = false;
    verticalScrollBar()->setValue(0);
    if (hadSelection)
        emit SelectionChanged();
    Changed();
}

TGridItem *TThumbGrid::GroupItem(TGridGroup *group, int index)
{
    ResolveItems(group);
    return index >= 0 && index < group->Count() ? group->m_items[index] : nullptr;
}

void TThumbGrid::SetItemCaption(TGridItem *item, const QString &caption)
{
    item->m_caption = caption;
    Changed();
}

void TThumbGrid::SetItemVisible(TGridItem *item, bool visible)
{
    if (item->m_visible == visible)
        return;
    TGridGroup *group = item->m_group;
    item->m_visible = visible;
    group->m_hidden += visible ? -1 : 1;
    group->m_shownDirty = true;
    group->m_numbersDirty = true;
    if (!visible && item->m_selected) {
        // A hidden item cannot be acted on, so it leaves the selection.
        item->m_selected = false;
        --m_selectedCount;
        emit SelectionChanged();
    }
    if (RowsFor(group->VisibleCount()) != group->m_rows)
        InvalidateLayoutFrom(group->m_index);
    Changed();
}

void TThumbGrid::ItemChanged(TGridItem *item)
{
    if (m_itemCompare) {
        TGridGroup *group = item->m_group;
        const bool visible = item->m_visible;
        RemoveFromGroup(item);
        group->m_items.push_back(item);
        if (!visible)
            ++group->m_hidden;
        group->m_numbersDirty = true;
        group->m_shownDirty = true;
    }
    Changed();
}

void TThumbGrid::Regroup(const std::function<TGridGroup *(TGridItem *)> &groupOf)
{
    std::vector<TGridItem *> all;
    all.reserve(static_cast<size_t>(m_itemCount));
    ForEachItem([&](TGridItem *item) { all.push_back(item); });
    std::vector<TGridGroup *> oldGroups;
    oldGroups.swap(m_groups);
    m_groupsSorted = 0;
    for (TGridGroup *group : oldGroups) {
        group->m_items.clear();
        group->m_hidden = 0;
        group->m_sortedCount = 0;
    }
    // Old groups stay alive while the function runs: it may hand one back.
    // Groups it makes meanwhile are appended to m_groups by AddGroup.
    for (TGridItem *item : all) {
        TGridGroup *target = groupOf(item);
        if (!target)
            target = oldGroups.empty() ? AddGroup(QString()) : oldGroups.front();
        item->m_group = target;
        target->m_items.push_back(item);
        if (!item->m_visible)
            ++target->m_hidden;
        target->m_numbersDirty = true;
        target->m_shownDirty = true;
    }
    for (TGridGroup *group : oldGroups)
        m_groups.push_back(group);
    std::vector<TGridGroup *> kept;
    std::vector<TGridGroup *> dropped;
    kept.reserve(m_groups.size());
    for (TGridGroup *group : m_groups)
        (group->m_items.empty() ? dropped : kept).push_back(group);
    m_groups.swap(kept);
    m_groupsSorted = m_groupCompare ? 0 : m_groups.size();
    m_groupOrderDirty = true;
    for (TGridGroup *group : dropped) {
        emit GroupFreeing(group);
        delete group;
    }
    m_groupsSorted = m_groupCompare ? 0 : m_groups.size();
    m_groupOrderDirty = true;
    m_layoutFrom = 0;
    Resort();
}

void TThumbGrid::ForEachItem(const std::function<void(TGridItem *)> &visit)
{
    EnsureGroupOrder();
    for (TGridGroup *group : m_groups) {
        ResolveItems(group);
        for (TGridItem *item : group->m_items)
            visit(item);
    }
}

// ---------------------------------------------------------------- order

void TThumbGrid::SetItemCompare(TItemCompare compare)
{
    m_itemCompare = std::move(compare);
    Resort();
}

void TThumbGrid::SetGroupCompare(TGroupCompare compare)
{
    m_groupCompare = std::move(compare);
    m_groupsSorted = m_groupCompare ? 0 : m_groups.size();
    m_groupOrderDirty = true;
    Changed();
}

void TThumbGrid::Resort()
{
    for (TGridGroup *group : m_groups) {
        group->m_sortedCount = m_itemCompare ? 0 : group->m_items.size();
        group->m_numbersDirty = true;
        group->m_shownDirty = true;
    }
    if (m_groupCompare)
        m_groupsSorted = 0;
    m_groupOrderDirty = true;
    Changed();
}

void TThumbGrid::EnsureGroupOrder()
{
    if (m_groupCompare && m_groupsSorted < m_groups.size()) {
        const auto less = [this](const TGridGroup *a, const TGridGroup *b) { return m_groupCompare(a, b) < 0; };
        const auto mid = m_groups.begin() + static_cast<std::ptrdiff_t>(m_groupsSorted);
        std::stable_sort(mid, m_groups.end(), less);
        std::inplace_merge(m_groups.begin(), mid, m_groups.end(), less);
        m_groupOrderDirty = true;
    }
    m_groupsSorted = m_groups.size();
    if (m_groupOrderDirty) {
        for (size_t i = 0; i < m_groups.size(); ++i)
            m_groups[i]->m_index = static_cast<int>(i);
        m_layoutFrom = 0;
        m_groupOrderDirty = false;
    }
}

void TThumbGrid::ResolveItems(TGridGroup *group)
{
    auto &items = group->m_items;
    if (m_itemCompare && group->m_sortedCount < items.size()) {
        // Only what arrived since the last pass is sorted; it is then merged
        // into the ordered part, which keeps a big group cheap to extend.
        const auto less = [this](const TGridItem *a, const TGridItem *b) { return m_itemCompare(a, b) < 0; };
        const auto mid = items.begin() + static_cast<std::ptrdiff_t>(group->m_sortedCount);
        std::stable_sort(mid, items.end(), less);
        std::inplace_merge(items.begin(), mid, items.end(), less);
        group->m_numbersDirty = true;
        group->m_shownDirty = true;
    }
    group->m_sortedCount = items.size();
    if (group->m_numbersDirty) {
        for (size_t i = 0; i < items.size(); ++i) {
            items[i]->m_pos = static_cast<int>(i);
            items[i]->m_shownPos = group->m_hidden == 0 ? static_cast<int>(i) : -1;
        }
        group->m_numbersDirty = false;
        group->m_shownDirty = group->m_hidden > 0;
    }
    if (group->m_hidden == 0) {
        if (!group->m_shown.empty())
            std::vector<TGridItem *>().swap(group->m_shown);
        group->m_shownDirty = false;
    } else if (group->m_shownDirty) {
        group->m_shown.clear();
        for (TGridItem *item : items) {
            item->m_shownPos = item->m_visible ? static_cast<int>(group->m_shown.size()) : -1;
            if (item->m_visible)
                group->m_shown.push_back(item);
        }
        group->m_shownDirty = false;
    }
}

const std::vector<TGridItem *> &TThumbGrid::Shown(TGridGroup *group)
{
    ResolveItems(group);
    return group->m_hidden == 0 ? group->m_items : group->m_shown;
}

// ---------------------------------------------------------------- layout

void TThumbGrid::Changed()
{
    if (m_updateDepth == 0)
        viewport()->update();
}

void TThumbGrid::EndUpdate()
{
    if (m_updateDepth > 0 && --m_updateDepth == 0)
        Changed();
}

void TThumbGrid::InvalidateLayoutFrom(int groupIndex)
{
    m_layoutFrom = std::min(m_layoutFrom, std::max(groupIndex, 0));
}

int TThumbGrid::RowsFor(int count) const
{
    return count <= 0 ? 0 : (count + m_columns - 1) / m_columns;
}

int TThumbGrid::GroupHeight(const TGridGroup *group) const
{
    return m_headerHeight + group->m_rows * (m_cell.height() + m_textHeight) + m_margin;
}

int TThumbGrid::ComputeColumns() const
{
    return std::max(1, (viewport()->width() - 2 * m_margin) / std::max(1, m_cell.width()));
}

void TThumbGrid::EnsureLayout()
{
    EnsureGroupOrder();
    const int columns = ComputeColumns();
    if (columns != m_columns) {
        m_columns = columns;
        m_layoutFrom = 0;
    }
    const int count = static_cast<int>(m_groups.size());
    if (m_layoutFrom >= count) {
        // Nothing left to place, but the scroll range may still be that of
        // groups that have gone.
        if (m_layoutFrom != k_LayoutClean)
            UpdateScrollBar();
        m_layoutFrom = k_LayoutClean;
        return;
    }
    int y = m_margin;
    if (m_layoutFrom > 0) {
        const TGridGroup *previous = m_groups[m_layoutFrom - 1];
        y = previous->m_top + GroupHeight(previous);
    }
    for (int i = m_layoutFrom; i < count; ++i) {
        TGridGroup *group = m_groups[i];
        group->m_rows = RowsFor(group->VisibleCount());
        group->m_top = y;
        y += GroupHeight(group);
    }
    m_layoutFrom = k_LayoutClean;
    UpdateScrollBar();
}

int TThumbGrid::ContentHeight()
{
    EnsureLayout();
    if (m_groups.empty())
        return 0;
    const TGridGroup *last = m_groups.back();
    return last->m_top + GroupHeight(last) + m_margin;
}

void TThumbGrid::UpdateScrollBar()
{
    const int content = m_groups.empty() ? 0 : m_groups.back()->m_top + GroupHeight(m_groups.back()) + m_margin;
    QScrollBar *bar = verticalScrollBar();
    bar->setRange(0, std::max(0, content - viewport()->height()));
    bar->setPageStep(std::max(1, viewport()->height()));
    bar->setSingleStep(std::max(1, (m_cell.height() + m_textHeight) / 4));
}

int TThumbGrid::FirstGroupAt(int contentY)
{
    const auto it = std::upper_bound(m_groups.begin(), m_groups.end(), contentY,
                                     [](int y, const TGridGroup *g) { return y < g->m_top; });
    return it == m_groups.begin() ? 0 : static_cast<int>(it - m_groups.begin()) - 1;
}

void TThumbGrid::SetCellSize(const QSize &size)
{
    if (size == m_cell || size.isEmpty())
        return;
    m_cell = size;
    m_layoutFrom = 0;
    Changed();
}

void TThumbGrid::SetItemBorder(int border)
{
    m_itemBorder = std::max(3, border);
    Changed();
}

void TThumbGrid::SetCheckBoxes(bool on)
{
    m_checkBoxes = on;
    Changed();
}

void TThumbGrid::SetGroupBandColor(const QColor &color)
{
    m_bandColor = color;
    Changed();
}

void TThumbGrid::SetPlaceholder(const QPixmap &picture)
{
    m_placeholder = picture;
    Changed();
}

void TThumbGrid::UpdateFonts()
{
    const QFontMetrics metrics(font());
    m_textHeight = metrics.height() + 4;
    m_headerFont = font();
    m_headerFont.setBold(true);
    m_headerHeight = QFontMetrics(m_headerFont).height() + 8 + k_BandThickness;
    for (TGridGroup *group : m_groups)
        group->m_elidedWidth = -1;
    m_layoutFrom = 0;
}

void TThumbGrid::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        UpdateFonts();
        Changed();
    }
    QAbstractScrollArea::changeEvent(event);
}

QRect TThumbGrid::FitRect(const QSize &picture, const QRect &room)
{
    if (picture.isEmpty() || room.isEmpty())
        return QRect(room.center(), QSize(0, 0));
    const double scale = std::min({1.0, static_cast<double>(room.width()) / picture.width(),
                                   static_cast<double>(room.height()) / picture.height()});
    const int w = std::max(1, static_cast<int>(picture.width() * scale + 0.5));
    const int h = std::max(1, static_cast<int>(picture.height() * scale + 0.5));
    return QRect(room.left() + (room.width() - w) / 2, room.top() + (room.height() - h) / 2, w, h);
}

QRect TThumbGrid::CheckBoxRect(const QRect &cell) const
{
    return QRect(cell.left() + 3, cell.top() + 3, k_CheckBoxSize, k_CheckBoxSize);
}

QRect TThumbGrid::ItemRect(TGridItem *item)
{
    if (!item || !item->m_visible)
        return {};
    EnsureLayout();
    TGridGroup *group = item->m_group;
    ResolveItems(group);
    const int pos = item->m_shownPos;
    const int cellHeight = m_cell.height() + m_textHeight;
    const int x = m_margin + (pos % m_columns) * m_cell.width();
    const int y = group->m_top + m_headerHeight + (pos / m_columns) * cellHeight - verticalScrollBar()->value();
    return QRect(x, y, m_cell.width(), cellHeight);
}

TGridItem *TThumbGrid::ItemAt(const QPoint &viewportPos)
{
    EnsureLayout();
    if (m_groups.empty())
        return nullptr;
    const int y = viewportPos.y() + verticalScrollBar()->value();
    TGridGroup *group = m_groups[FirstGroupAt(y)];
    const int inItems = y - group->m_top - m_headerHeight;
    const int column = (viewportPos.x() - m_margin) / m_cell.width();
    if (inItems < 0 || viewportPos.x() < m_margin || column >= m_columns)
        return nullptr;
    const int row = inItems / (m_cell.height() + m_textHeight);
    if (row >= group->m_rows)
        return nullptr;
    const auto &shown = Shown(group);
    const size_t index = static_cast<size_t>(row * m_columns + column);
    return index < shown.size() ? shown[index] : nullptr;
}

TGridGroup *TThumbGrid::GroupHeaderAt(const QPoint &viewportPos)
{
    EnsureLayout();
    if (m_groups.empty())
        return nullptr;
    const int y = viewportPos.y() + verticalScrollBar()->value();
    TGridGroup *group = m_groups[FirstGroupAt(y)];
    return y >= group->m_top && y < group->m_top + m_headerHeight ? group : nullptr;
}

void TThumbGrid::ScrollToItem(TGridItem *item, bool toTop)
{
    const QRect rect = ItemRect(item);
    if (rect.isNull())
        return;
    QScrollBar *bar = verticalScrollBar();
    if (toTop)
        bar->setValue(bar->value() + rect.top());
    else if (rect.top() < 0)
        bar->setValue(bar->value() + rect.top());
    else if (rect.bottom() >= viewport()->height())
        bar->setValue(bar->value() + rect.bottom() - viewport()->height() + 1);
}

// ---------------------------------------------------------------- painting

void TThumbGrid::paintEvent(QPaintEvent *event)
{
    EnsureLayout();
    QPainter painter(viewport());
    const QRect clip = event->rect();
    painter.fillRect(clip, palette().brush(QPalette::Base));
    if (m_groups.empty())
        return;
    const int offset = verticalScrollBar()->value();
    const int top = clip.top() + offset;
    const int bottom = clip.bottom() + offset;
    const int cellHeight = m_cell.height() + m_textHeight;
    const bool active = hasFocus();
    painter.setFont(font());
    for (int gi = FirstGroupAt(top); gi < static_cast<int>(m_groups.size()); ++gi) {
        TGridGroup *group = m_groups[gi];
        if (group->m_top > bottom)
            break;
        const QRect header(0, group->m_top - offset, viewport()->width(), m_headerHeight);
        if (header.intersects(clip))
            PaintGroupHeader(painter, group, header);
        if (group->m_rows == 0)
            continue;
        const int itemsTop = group->m_top + m_headerHeight;
        const int firstRow = std::max(0, (top - itemsTop) / cellHeight);
        const int lastRow = std::min(group->m_rows - 1, (bottom - itemsTop) / cellHeight);
        if (lastRow < firstRow)
            continue;
        const auto &shown = Shown(group);
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = 0; column < m_columns; ++column) {
                const size_t index = static_cast<size_t>(row * m_columns + column);
                if (index >= shown.size())
                    break;
                TGridItem *item = shown[index];
                TItemPaintInfo info;
                info.Cell = QRect(m_margin + column * m_cell.width(), itemsTop + row * cellHeight - offset,
                                  m_cell.width(), cellHeight);
                if (!info.Cell.intersects(clip))
                    continue;
                info.Picture = QRect(info.Cell.left() + m_itemBorder, info.Cell.top() + m_itemBorder,
                                     m_cell.width() - 2 * m_itemBorder, m_cell.height() - 2 * m_itemBorder);
                info.Text = QRect(info.Cell.left() + 2, info.Cell.top() + m_cell.height() - m_itemBorder + 3,
                                  m_cell.width() - 4, m_textHeight);
                info.Selected = item->m_selected;
                info.Hot = item == m_hot;
                info.Focused = item == m_focused;
                info.Active = active;
                PaintItem(painter, item, info);
            }
        }
    }
    if (m_banding) {
        const QRect band = m_bandRect.translated(0, -offset);
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlpha(60);
        painter.fillRect(band, fill);
        painter.setPen(palette().color(QPalette::Highlight));
        painter.drawRect(band.adjusted(0, 0, -1, -1));
    }
}

void TThumbGrid::PaintGroupHeader(QPainter &painter, TGridGroup *group, const QRect &rect)
{
    const int textWidth = rect.width() - 2 * m_margin - 8;
    if (group->m_elidedWidth != textWidth) {
        group->m_elided = QFontMetrics(m_headerFont).elidedText(group->m_caption, Qt::ElideMiddle, textWidth);
        group->m_elidedWidth = textWidth;
    }
    painter.setFont(m_headerFont);
    painter.setPen(palette().color(QPalette::Text));
    const QRect textRect(rect.left() + m_margin + 4, rect.top() + 2, textWidth, rect.height() - k_BandThickness - 4);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, group->m_elided);
    const QRect band(rect.left() + m_margin, rect.bottom() - k_BandThickness - 1, rect.width() - 2 * m_margin,
                     k_BandThickness);
    QLinearGradient gradient(band.topLeft(), band.topRight());
    gradient.setColorAt(0.0, m_bandColor);
    QColor end = m_bandColor;
    end.setAlpha(0);
    gradient.setColorAt(1.0, end);
    painter.fillRect(band, gradient);
    painter.setFont(font());
}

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
        const QPixmap picture = m_provider ? m_provider(item) : QPixmap();
        if (!picture.isNull()) {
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
    if (!item->m_caption.isEmpty()) {
        painter.setPen(pal.color(info.Selected && info.Active ? QPalette::Text : QPalette::Text));
        const QString text = painter.fontMetrics().elidedText(item->m_caption, Qt::ElideMiddle, info.Text.width());
        painter.drawText(info.Text, Qt::AlignHCenter | Qt::AlignTop, text);
    }
    if (m_checkBoxes) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = CheckBoxRect(info.Cell);
        option.state = QStyle::State_Enabled | (item->m_checked ? QStyle::State_On : QStyle::State_Off);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
    }
    if (info.Focused && info.Active) {
        painter.setPen(QPen(pal.color(QPalette::Text), 1, Qt::DotLine));
        painter.drawRect(info.Cell.adjusted(1, 1, -2, -2));
    }
}

void TThumbGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    EnsureLayout();
    UpdateScrollBar();
}

void TThumbGrid::scrollContentsBy(int, int)
{
    NoteScroll();
    viewport()->update();
}

void TThumbGrid::NoteScroll()
{
    if (!m_scrolling) {
        m_scrolling = true;
        emit ScrollStarted();
    }
    m_scrollIdle.start();
}

// ---------------------------------------------------------------- selection

QList<TGridItem *> TThumbGrid::SelectedItems()
{
    QList<TGridItem *> result;
    if (m_selectedCount == 0)
        return result;
    result.reserve(m_selectedCount);
    ForEachItem([&](TGridItem *item) {
        if (item->m_selected)
            result.append(item);
    });
    return result;
}

void TThumbGrid::SetSelected(TGridItem *item, bool selected)
{
    if (!item || item->m_selected == selected || (selected && !item->m_visible))
        return;
    item->m_selected = selected;
    m_selectedCount += selected ? 1 : -1;
    emit SelectionChanged();
    Changed();
}

void TThumbGrid::ClearSelection()
{
    if (m_selectedCount == 0)
        return;
    for (TGridGroup *group : m_groups)
        for (TGridItem *item : group->m_items)
            item->m_selected = false;
    m_selectedCount = 0;
    emit SelectionChanged();
    Changed();
}

void TThumbGrid::SelectAll()
{
    int count = 0;
    for (TGridGroup *group : m_groups)
        for (TGridItem *item : group->m_items) {
            item->m_selected = item->m_visible;
            count += item->m_visible ? 1 : 0;
        }
    if (count != m_selectedCount) {
        m_selectedCount = count;
        emit SelectionChanged();
    }
    Changed();
}

void TThumbGrid::InvertSelection()
{
    int count = 0;
    for (TGridGroup *group : m_groups)
        for (TGridItem *item : group->m_items) {
            item->m_selected = item->m_visible && !item->m_selected;
            count += item->m_selected ? 1 : 0;
        }
    m_selectedCount = count;
    emit SelectionChanged();
    Changed();
}

void TThumbGrid::SetChecked(TGridItem *item, bool checked)
{
    if (!item || item->m_checked == checked)
        return;
    item->m_checked = checked;
    m_checkedCount += checked ? 1 : -1;
    emit ItemChecked(item);
    Changed();
}

void TThumbGrid::SetFocusedItem(TGridItem *item)
{
    m_focused = item;
    m_anchor = item;
    Changed();
}

bool TThumbGrid::ItemBefore(TGridItem *a, TGridItem *b)
{
    EnsureGroupOrder();
    ResolveItems(a->m_group);
    ResolveItems(b->m_group);
    if (a->m_group != b->m_group)
        return a->m_group->m_index < b->m_group->m_index;
    return a->m_pos < b->m_pos;
}

void TThumbGrid::SelectRange(TGridItem *from, TGridItem *to)
{
    if (ItemBefore(to, from))
        std::swap(from, to);
    const int firstGroup = from->m_group->m_index;
    const int lastGroup = to->m_group->m_index;
    for (int gi = firstGroup; gi <= lastGroup; ++gi) {
        TGridGroup *group = m_groups[gi];
        ResolveItems(group);
        const int begin = gi == firstGroup ? from->m_pos : 0;
        const int end = gi == lastGroup ? to->m_pos : group->Count() - 1;
        for (int i = begin; i <= end; ++i) {
            TGridItem *item = group->m_items[i];
            if (item->m_visible && !item->m_selected) {
                item->m_selected = true;
                ++m_selectedCount;
            }
        }
    }
}

TGridItem *TThumbGrid::Step(TGridItem *from, int key)
{
    EnsureLayout();
    const int groupCount = static_cast<int>(m_groups.size());
    auto firstIn = [&](int gi, int dir) -> TGridGroup * {
        for (; gi >= 0 && gi < groupCount; gi += dir)
            if (m_groups[gi]->VisibleCount() > 0)
                return m_groups[gi];
        return nullptr;
    };
    if (!from || !from->m_visible) {
        TGridGroup *group = firstIn(0, 1);
        return group ? Shown(group).front() : nullptr;
    }
    TGridGroup *group = from->m_group;
    const auto &shown = Shown(group);
    const int count = static_cast<int>(shown.size());
    const int pos = from->m_shownPos;
    const int column = pos % m_columns;
    switch (key) {
    case Qt::Key_Left:
        if (pos > 0)
            return shown[pos - 1];
        if (TGridGroup *previous = firstIn(group->m_index - 1, -1))
            return Shown(previous).back();
        return from;
    case Qt::Key_Right:
        if (pos + 1 < count)
            return shown[pos + 1];
        if (TGridGroup *next = firstIn(group->m_index + 1, 1))
            return Shown(next).front();
        return from;
    case Qt::Key_Up:
        if (pos >= m_columns)
            return shown[pos - m_columns];
        if (TGridGroup *previous = firstIn(group->m_index - 1, -1)) {
            const auto &items = Shown(previous);
            const int n = static_cast<int>(items.size());
            const int lastRowStart = ((n - 1) / m_columns) * m_columns;
            return items[std::min(n - 1, lastRowStart + column)];
        }
        return from;
    case Qt::Key_Down:
        if (pos + m_columns < count)
            return shown[pos + m_columns];
        if (pos / m_columns < (count - 1) / m_columns)
            return shown[count - 1];
        if (TGridGroup *next = firstIn(group->m_index + 1, 1)) {
            const auto &items = Shown(next);
            return items[std::min(static_cast<int>(items.size()) - 1, column)];
        }
        return from;
    case Qt::Key_Home:
        if (TGridGroup *first = firstIn(0, 1))
            return Shown(first).front();
        return from;
    case Qt::Key_End:
        if (TGridGroup *last = firstIn(groupCount - 1, -1))
            return Shown(last).back();
        return from;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int rows = std::max(1, viewport()->height() / (m_cell.height() + m_textHeight));
        TGridItem *item = from;
        for (int i = 0; i < rows; ++i)
            item = Step(item, key == Qt::Key_PageUp ? Qt::Key_Up : Qt::Key_Down);
        return item;
    }
    default:
        return from;
    }
}

// ---------------------------------------------------------------- input

void TThumbGrid::SetHot(TGridItem *item)
{
    if (item == m_hot)
        return;
    TGridItem *previous = m_hot;
    m_hot = item;
    emit HotItemChanged(previous, item);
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
    emit MouseDownNotify(pos, event->button());
    setFocus(Qt::MouseFocusReason);
    TGridItem *item = ItemAt(pos);
    m_pressedItem = item;
    m_deferSingleSelect = false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (item) {
        if (m_checkBoxes && event->button() == Qt::LeftButton && CheckBoxRect(ItemRect(item)).contains(pos)) {
            SetChecked(item, !item->m_checked);
            m_pressedItem = nullptr;
            return;
        }
        if (mods & Qt::ControlModifier) {
            if (event->button() == Qt::LeftButton) {
                item->m_selected = !item->m_selected;
                m_selectedCount += item->m_selected ? 1 : -1;
            }
            m_anchor = item;
        } else if ((mods & Qt::ShiftModifier) && m_anchor) {
            for (TGridGroup *group : m_groups)
                for (TGridItem *each : group->m_items)
                    each->m_selected = false;
            m_selectedCount = 0;
            SelectRange(m_anchor, item);
        } else if (item->m_selected) {
            // A press on a selected item may start a drag of the whole
            // selection; the single selection waits for the release.
            m_deferSingleSelect = event->button() == Qt::LeftButton;
            m_anchor = item;
        } else {
            for (TGridGroup *group : m_groups)
                for (TGridItem *each : group->m_items)
                    each->m_selected = false;
            item->m_selected = true;
            m_selectedCount = 1;
            m_anchor = item;
        }
        m_focused = item;
        emit SelectionChanged();
        Changed();
        return;
    }
    if (TGridGroup *group = GroupHeaderAt(pos)) {
        emit GroupClicked(group, event->button());
        return;
    }
    if (event->button() == Qt::LeftButton) {
        if (!(mods & Qt::ControlModifier))
            ClearSelection();
        m_banding = true;
        m_bandStart = QPoint(pos.x(), pos.y() + verticalScrollBar()->value());
        m_bandRect = QRect(m_bandStart, QSize(1, 1));
        m_bandSelected.clear();
    }
}

void TThumbGrid::UpdateBand(const QPoint &current)
{
    const int offset = verticalScrollBar()->value();
    m_bandRect = QRect(m_bandStart, QPoint(current.x(), current.y() + offset)).normalized();
    for (TGridItem *item : m_bandSelected)
        if (item->m_selected) {
            item->m_selected = false;
            --m_selectedCount;
        }
    m_bandSelected.clear();
    EnsureLayout();
    const int cellHeight = m_cell.height() + m_textHeight;
    for (int gi = FirstGroupAt(m_bandRect.top()); gi < static_cast<int>(m_groups.size()); ++gi) {
        TGridGroup *group = m_groups[gi];
        if (group->m_top > m_bandRect.bottom())
            break;
        const int itemsTop = group->m_top + m_headerHeight;
        const int firstRow = std::max(0, (m_bandRect.top() - itemsTop) / cellHeight);
        const int lastRow = std::min(group->m_rows - 1, (m_bandRect.bottom() - itemsTop) / cellHeight);
        const auto &shown = Shown(group);
        for (int row = firstRow; row <= lastRow; ++row)
            for (int column = 0; column < m_columns; ++column) {
                const size_t index = static_cast<size_t>(row * m_columns + column);
                if (index >= shown.size())
                    break;
                const QRect cell(m_margin + column * m_cell.width(), itemsTop + row * cellHeight, m_cell.width(),
                                 cellHeight);
                TGridItem *item = shown[index];
                if (cell.intersects(m_bandRect) && !item->m_selected) {
                    item->m_selected = true;
                    ++m_selectedCount;
                    m_bandSelected.push_back(item);
                }
            }
    }
    emit SelectionChanged();
}

void TThumbGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_banding && (event->buttons() & Qt::LeftButton)) {
        // Dragging past an edge scrolls, so a band can reach beyond the screen.
        QScrollBar *bar = verticalScrollBar();
        if (pos.y() < 0)
            bar->setValue(bar->value() + pos.y());
        else if (pos.y() >= viewport()->height())
            bar->setValue(bar->value() + pos.y() - viewport()->height() + 1);
        UpdateBand(pos);
        viewport()->update();
        return;
    }
    SetHot(ItemAt(pos));
    QAbstractScrollArea::mouseMoveEvent(event);
}

void TThumbGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_banding) {
        m_banding = false;
        m_bandSelected.clear();
        viewport()->update();
        return;
    }
    TGridItem *item = ItemAt(pos);
    if (item && item == m_pressedItem) {
        if (m_deferSingleSelect) {
            for (TGridGroup *group : m_groups)
                for (TGridItem *each : group->m_items)
                    each->m_selected = false;
            item->m_selected = true;
            m_selectedCount = 1;
            emit SelectionChanged();
            Changed();
        }
        emit ItemClicked(item, event->button());
    }
    m_pressedItem = nullptr;
    m_deferSingleSelect = false;
}

void TThumbGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    TGridItem *item = ItemAt(event->position().toPoint());
    if (item && !(m_checkBoxes && CheckBoxRect(ItemRect(item)).contains(event->position().toPoint())))
        emit ItemDoubleClicked(item);
    else if (item)
        SetChecked(item, !item->m_checked);
}

void TThumbGrid::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (key == Qt::Key_A && mods == Qt::ControlModifier) {
        SelectAll();
        return;
    }
    if (key == Qt::Key_Space && m_focused) {
        // A hidden item keeps the focus but may not be acted on.
        if (!m_focused->m_visible)
            return;
        if (m_checkBoxes && !(mods & Qt::ControlModifier)) {
            SetChecked(m_focused, !m_focused->m_checked);
        } else {
            m_focused->m_selected = !m_focused->m_selected;
            m_selectedCount += m_focused->m_selected ? 1 : -1;
            emit SelectionChanged();
            Changed();
        }
        return;
    }
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    TGridItem *target = Step(m_focused, key);
    if (!target)
        return;
    if (mods & Qt::ShiftModifier) {
        if (!m_anchor)
            m_anchor = target;
        for (TGridGroup *group : m_groups)
            for (TGridItem *each : group->m_items)
                each->m_selected = false;
        m_selectedCount = 0;
        SelectRange(m_anchor, target);
        emit SelectionChanged();
    } else if (!(mods & Qt::ControlModifier)) {
        for (TGridGroup *group : m_groups)
            for (TGridItem *each : group->m_items)
                each->m_selected = false;
        target->m_selected = true;
        m_selectedCount = 1;
        m_anchor = target;
        emit SelectionChanged();
    }
    m_focused = target;
    ScrollToItem(target);
    Changed();
}

} // namespace korvane
