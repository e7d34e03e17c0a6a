#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace korvane {

class TGridGroup;
class TThumbGrid;

// What an owner hangs on an item or a group. The grid frees it together with
// the item or group, after it has told the owner (ItemFreeing, GroupFreeing).
class TGridData
{
public:
    virtual ~TGridData() = default;
};

// One cell of the grid.
class TGridItem
{
public:
    TGridGroup *Group() const { return m_group; }
    TGridData *Data() const { return m_data.get(); }
    const QString &Caption() const { return m_caption; }
    bool Selected() const { return m_selected; }
    bool Checked() const { return m_checked; }
    bool Visible() const { return m_visible; }

private:
    friend class TThumbGrid;
    TGridGroup *m_group = nullptr;
    std::unique_ptr<TGridData> m_data;
    QString m_caption;
    int m_pos = -1;      // index among the group's items, valid while the group's numbers are
    int m_shownPos = -1; // index among the group's shown items, the same way
    bool m_selected = false;
    bool m_checked = false;
    bool m_visible = true;
};

// A captioned run of items. Its items are kept in the grid's order; the order
// and the layout are brought up to date lazily, just before they are needed.
class TGridGroup
{
public:
    TGridData *Data() const { return m_data.get(); }
    const QString &Caption() const { return m_caption; }
    int Count() const { return static_cast<int>(m_items.size()); }
    int VisibleCount() const { return Count() - m_hidden; }
    int Index() const { return m_index; }

private:
    friend class TThumbGrid;
    std::unique_ptr<TGridData> m_data;
    QString m_caption;
    std::vector<TGridItem *> m_items; // owned by the grid
    std::vector<TGridItem *> m_shown; // the visible items, only while some are hidden
    size_t m_sortedCount = 0;         // m_items[0, m_sortedCount) are in order
    int m_hidden = 0;
    bool m_shownDirty = false;
    bool m_numbersDirty = true;
    int m_index = -1; // place among the groups
    int m_top = 0;    // content y of the header
    int m_rows = 0;
    // Elided caption for one width, so that a repaint does not measure text.
    QString m_elided;
    int m_elidedWidth = -1;
};

// Where and how one item is drawn; handed to the owner's thumbnail painter.
struct TItemPaintInfo
{
    QRect Cell;    // the whole cell
    QRect Picture; // the room for the thumbnail
    QRect Text;    // the caption line
    bool Selected = false;
    bool Hot = false;
    bool Focused = false;
    bool Active = false; // the grid has the keyboard input
};

// A grouped, virtual thumbnail grid. Groups are stacked from top to bottom,
// each a header band followed by rows of equal cells. It is built for large
// catalogues: adding an item costs a vector insert, the order inside a group
// is restored by merging only what was added since the last paint, group
// positions are recomputed only from the first group that changed, and a
// paint visits only the rows that are on screen.
class TThumbGrid : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Negative, 0 or positive, like a three-way comparison.
    using TItemCompare = std::function<int(const TGridItem *, const TGridItem *)>;
    using TGroupCompare = std::function<int(const TGridGroup *, const TGridGroup *)>;
    using TThumbnailProvider = std::function<QPixmap(const TGridItem *)>;
    using TThumbnailPainter = std::function<void(QPainter &, const TGridItem *, const TItemPaintInfo &)>;

    explicit TThumbGrid(QWidget *parent = nullptr);
    ~TThumbGrid() override;

    // Groups. Without a group order a group goes where position says (-1: at
    // the end); with one, position is ignored.
    TGridGroup *AddGroup(const QString &caption, std::unique_ptr<TGridData> data = {}, int position = -1);
    void DeleteGroup(TGridGroup *group);
    void SetGroupCaption(TGridGroup *group, const QString &caption);
    int GroupCount() const { return static_cast<int>(m_groups.size()); }
    TGridGroup *Group(int index); // in display order

    // Items. Without an item order an item goes where position says within
    // its group (-1: at the end); with one, position is ignored.
    TGridItem *AddItem(TGridGroup *group, const QString &caption, std::unique_ptr<TGridData> data = {},
                       int position = -1);
    void DeleteItem(TGridItem *item);
    void Clear();
    int ItemCount() const { return m_itemCount; }
    TGridItem *GroupItem(TGridGroup *group, int index); // in display order, hidden ones included
    void SetItemCaption(TGridItem *item, const QString &caption);
    void SetItemVisible(TGridItem *item, bool visible);
    // The item's data changed in a way that may move it within its group.
    void ItemChanged(TGridItem *item);
    // Moves every item to the group the function names (which may add
    // groups); groups left empty are deleted. Selection and checks stay.
    void Regroup(const std::function<TGridGroup *(TGridItem *)> &groupOf);
    // Every item, in display order.
    void ForEachItem(const std::function<void(TGridItem *)> &visit);

    // Orders; setting one re-sorts at once.
    void SetItemCompare(TItemCompare compare);
    void SetGroupCompare(TGroupCompare compare);
    // Makes the current orders apply again to every item and group.
    void Resort();

    // Batches of changes repaint once, at the end.
    void BeginUpdate() { ++m_updateDepth; }
    void EndUpdate();

    // Selection, checks and the focused item.
    int SelectedCount() const { return m_selectedCount; }
    QList<TGridItem *> SelectedItems();
    void SetSelected(TGridItem *item, bool selected);
    void ClearSelection();
    void SelectAll();
    void InvertSelection();
    int CheckedCount() const { return m_checkedCount; }
    void SetChecked(TGridItem *item, bool checked);
    TGridItem *FocusedItem() const { return m_focused; }
    void SetFocusedItem(TGridItem *item);
    TGridItem *HotItem() const { return m_hot; }

    // Geometry.
    void SetCellSize(const QSize &size);
    QSize CellSize() const { return m_cell; }
    void SetItemBorder(int border);
    int ItemBorder() const { return m_itemBorder; }
    void SetCheckBoxes(bool on);
    bool CheckBoxes() const { return m_checkBoxes; }
    void SetGroupBandColor(const QColor &color);
    QColor GroupBandColor() const { return m_bandColor; }
    // Item under a point of the viewport, or none.
    TGridItem *ItemAt(const QPoint &viewportPos);
    // Group whose header lies under a point of the viewport, or none.
    TGridGroup *GroupHeaderAt(const QPoint &viewportPos);
    // The cell of an item in viewport coordinates (empty for a hidden one).
    QRect ItemRect(TGridItem *item);
    QRect CheckBoxRect(const QRect &cell) const;
    void ScrollToItem(TGridItem *item, bool toTop = false);
    // Whether a comes before b in display order.
    bool ItemBefore(TGridItem *a, TGridItem *b);
    int ContentHeight();

    // Pictures: the provider answers a picture for an item (null: none yet,
    // the placeholder is drawn); a painter, when set, draws the picture part
    // itself and the provider is not asked.
    void SetThumbnailProvider(TThumbnailProvider provider) { m_provider = std::move(provider); }
    void SetThumbnailPainter(TThumbnailPainter painter) { m_painter = std::move(painter); }
    void SetPlaceholder(const QPixmap &picture);
    // Fits a picture into a rectangle keeping its proportions, never enlarged, centred.
    static QRect FitRect(const QSize &picture, const QRect &room);

signals:
    void ItemClicked(korvane::TGridItem *item, Qt::MouseButton button);
    void ItemDoubleClicked(korvane::TGridItem *item);
    void ItemChecked(korvane::TGridItem *item);
    void GroupClicked(korvane::TGridGroup *group, Qt::MouseButton button);
    void SelectionChanged();
    void HotItemChanged(korvane::TGridItem *previous, korvane::TGridItem *current);
    void MouseDownNotify(const QPoint &viewportPos, Qt::MouseButton button);
    void ScrollStarted();
    void ScrollEnded();
    void ItemFreeing(korvane::TGridItem *item);
    void GroupFreeing(korvane::TGridGroup *group);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

    // Drawing of one item and one group header; descendants may draw their own.
    virtual void PaintItem(QPainter &painter, TGridItem *item, const TItemPaintInfo &info);
    virtual void PaintGroupHeader(QPainter &painter, TGridGroup *group, const QRect &rect);
    int HeaderHeight() const { return m_headerHeight; }

private:
    void Changed(); // repaint unless inside BeginUpdate
    void InvalidateLayoutFrom(int groupIndex);
    void EnsureGroupOrder();
    void EnsureLayout();
    void ResolveItems(TGridGroup *group);
    const std::vector<TGridItem *> &Shown(TGridGroup *group);
    int GroupHeight(const TGridGroup *group) const;
    int RowsFor(int count) const;
    int Columns() const { return m_columns; }
    int ComputeColumns() const;
    int FirstGroupAt(int contentY);
    void UpdateScrollBar();
    void RemoveFromGroup(TGridItem *item);
    void ForgetItem(TGridItem *item);
    void FreeGroup(TGridGroup *group);
    void UpdateFonts();
    // Display order helpers for keys and ranges.
    TGridItem *Step(TGridItem *from, int key);
    void SelectRange(TGridItem *from, TGridItem *to);
    void SetHot(TGridItem *item);
    void UpdateBand(const QPoint &current);
    void NoteScroll();

    std::vector<TGridGroup *> m_groups; // owned
    size_t m_groupsSorted = 0;
    bool m_groupOrderDirty = false;
    int m_layoutFrom = 0; // groups from here on need their positions again
    int m_itemCount = 0;
    int m_selectedCount = 0;
    int m_checkedCount = 0;
    int m_updateDepth = 0;
    TItemCompare m_itemCompare;
    TGroupCompare m_groupCompare;
    TThumbnailProvider m_provider;
    TThumbnailPainter m_painter;
    QPixmap m_placeholder;

    QSize m_cell{120, 120};
    int m_itemBorder = 8;
    int m_columns = 1;
    int m_margin = 6;
    int m_headerHeight = 24;
    int m_textHeight = 14;
    bool m_checkBoxes = false;
    QColor m_bandColor;
    QFont m_headerFont;

    TGridItem *m_focused = nullptr;
    TGridItem *m_anchor = nullptr;
    TGridItem *m_hot = nullptr;
    TGridItem *m_pressedItem = nullptr;
    bool m_deferSingleSelect = false;
    // Drag selection (rubber band) in content coordinates.
    bool m_banding = false;
    QPoint m_bandStart;
    QRect m_bandRect;
    std::vector<TGridItem *> m_bandSelected;
    QTimer m_scrollIdle;
    bool m_scrolling = false;
};

} // namespace korvane
