#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace korvane {

class TGridGroup;
class TThumbGrid;
class TThumbGridModel;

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
    friend class TThumbGridModel;
    friend class TThumbGrid;
    TGridGroup *m_group = nullptr;
    std::unique_ptr<TGridData> m_data;
    QString m_caption;
    // Elided caption for one width, so that a repaint does not measure text.
    QString m_elided;
    int m_elidedWidth = -1;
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
    // A hidden group takes no room at all; a collapsed one shows only its header.
    bool Visible() const { return m_visible; }
    bool Collapsed() const { return m_collapsed; }

private:
    friend class TThumbGridModel;
    friend class TThumbGrid;
    std::unique_ptr<TGridData> m_data;
    QString m_caption;
    std::vector<TGridItem *> m_items; // owned by the model
    std::vector<TGridItem *> m_shown; // the visible items, only while some are hidden
    size_t m_sortedCount = 0;         // m_items[0, m_sortedCount) are in order
    int m_hidden = 0;
    bool m_visible = true;
    bool m_collapsed = false;
    bool m_shownDirty = false;
    bool m_numbersDirty = true;
    int m_index = -1; // place among the groups
    int m_top = 0;    // content y of the header
    int m_rows = 0;
    // Elided caption for one width, so that a repaint does not measure text.
    QString m_elided;
    int m_elidedWidth = -1;
};

// The data and the arithmetic of a grouped, virtual thumbnail grid, without
// any drawing: groups stacked from top to bottom, each a header band followed
// by rows of equal cells; order, selection, checks, hidden items, the focus,
// and where every cell lies. Coordinates are those of the whole content (y 0
// is the top of the first group's margin); a view subtracts its scroll offset.
//
// It is built for large catalogues: adding an item costs a vector insert, the
// order inside a group is restored by merging only what was added since the
// last look, group positions are recomputed only from the first group that
// changed, and a visit of a band of rows touches only those rows.
class TThumbGridModel : public QObject
{
    Q_OBJECT

public:
    // Negative, 0 or positive, like a three-way comparison.
    using TItemCompare = std::function<int(const TGridItem *, const TGridItem *)>;
    using TGroupCompare = std::function<int(const TGridGroup *, const TGridGroup *)>;

    explicit TThumbGridModel(QObject *parent = nullptr);
    // Frees every item and group without telling anyone: the owners' data
    // objects clean up after themselves.
    ~TThumbGridModel() override;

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
    void SetGroupVisible(TGridGroup *group, bool visible);
    // The items of a collapsed group cannot be reached: they leave the
    // selection, and keys, ranges and the band pass over them.
    void SetGroupCollapsed(TGridGroup *group, bool collapsed);
    void SetAllGroupsCollapsed(bool collapsed);
    // The item's data changed in a way that may move it within its group.
    void ItemChanged(TGridItem *item);
    // Moves every item to the group the function names (which may add
    // groups); groups left empty are deleted. Selection and checks stay.
    void Regroup(const std::function<TGridGroup *(TGridItem *)> &groupOf);
    // Every item, in display order.
    void ForEachItem(const std::function<void(TGridItem *)> &visit);
    // Whether a comes before b in display order.
    bool ItemBefore(TGridItem *a, TGridItem *b);

    // Orders; setting one re-sorts at once.
    void SetItemCompare(TItemCompare compare);
    void SetGroupCompare(TGroupCompare compare);
    // Makes the current orders apply again to every item and group.
    void Resort();

    // Batches of changes are announced once, at the end.
    void BeginUpdate() { ++m_updateDepth; }
    void EndUpdate();
    // The view has drawn what it was told: the next change is announced
    // again. Until then further changes are not, since one redraw shows them all.
    void ChangesShown() { m_changeAnnounced = false; }

    // Selection, checks, the focused and the hot item.
    int SelectedCount() const { return m_selectedCount; }
    QList<TGridItem *> SelectedItems();
    void SetSelected(TGridItem *item, bool selected);
    void ClearSelection();
    void SelectAll();
    void InvertSelection();
    int CheckedCount() const { return m_checkedCount; }
    void SetChecked(TGridItem *item, bool checked);
    TGridItem *FocusedItem() const { return m_focused; }
    // Also the anchor of the next range.
    void SetFocusedItem(TGridItem *item);
    TGridItem *HotItem() const { return m_hot; }
    // Answers whether the hot item changed (HotItemChanged tells who was).
    bool SetHotItem(TGridItem *item);

    // What the user's input does, at a point of the content. A press on an
    // item's check box toggles the check; on the item, Ctrl toggles it, Shift
    // selects from the anchor, a press on a selected item waits for the
    // release (it may start a drag of the whole selection), any other press
    // selects the item alone. Answers the item under the point, or none.
    TGridItem *PressAt(const QPoint &contentPos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    // The release after a press: answers the item when it completes a click on it.
    TGridItem *ReleaseAt(const QPoint &contentPos);
    // A double click toggles the check when it hits the check box; otherwise
    // answers the item that was double-clicked, or none.
    TGridItem *DoubleClickAt(const QPoint &contentPos);
    // Space on the focused item: toggles its check (with check boxes and
    // without Ctrl) or its selection. A hidden item is left alone.
    void ToggleFocused(Qt::KeyboardModifiers modifiers);
    // A navigation key (arrows, Home, End, Page Up/Down): answers the new
    // focused item, selected alone, or as a range with Shift, or unchanged
    // with Ctrl; none when the grid shows nothing. Other keys answer none.
    TGridItem *MoveFocus(int key, Qt::KeyboardModifiers modifiers);
    static bool IsNavigationKey(int key);
    // The item a navigation key leads to from another (from none or a hidden
    // one: the first shown item).
    TGridItem *Step(TGridItem *from, int key);

    // Drag selection (rubber band), in content coordinates: the items under
    // the band join the selection that was there when it started (without
    // Ctrl, the selection is cleared first).
    void StartBand(const QPoint &contentPos, Qt::KeyboardModifiers modifiers);
    void MoveBand(const QPoint &contentPos);
    void EndBand();
    bool Banding() const { return m_banding; }
    QRect BandRect() const { return m_bandRect; }

    // Geometry. The viewport size decides the columns and the scroll range.
    void SetViewportSize(const QSize &size);
    QSize ViewportSize() const { return m_viewport; }
    void SetCellSize(const QSize &size);
    QSize CellSize() const { return m_cell; }
    // The caption line below each cell's picture and the header band of each
    // group; the view measures them from its fonts.
    void SetTextHeight(int height);
    int TextHeight() const { return m_textHeight; }
    void SetHeaderHeight(int height);
    int HeaderHeight() const { return m_headerHeight; }
    int Margin() const { return m_margin; }
    bool CheckBoxes() const { return m_checkBoxes; }
    void SetCheckBoxes(bool on) { m_checkBoxes = on; }
    int Columns();
    int RowHeight() const { return m_cell.height() + m_textHeight; }
    int ContentHeight();
    // The largest scroll offset: the content that does not fit the viewport.
    int ScrollRange();
    // The item whose cell holds a point, or none.
    TGridItem *ItemAt(const QPoint &contentPos);
    // The group whose header holds a point, or none.
    TGridGroup *GroupHeaderAt(const QPoint &contentPos);
    // The cell of an item (empty for a hidden one or none).
    QRect ItemRect(TGridItem *item);
    // The top of a group's header.
    int GroupTop(TGridGroup *group);
    QRect CheckBoxRect(const QRect &cell) const;
    // The scroll offset that brings an item into view from the given one:
    // unchanged when it is, else the least move (or its row on top).
    int ScrollOffsetFor(TGridItem *item, int offset, bool toTop);

    // Every group header and cell that meets the band of content rows
    // [top, bottom], in display order; for painting.
    void VisitRows(int top, int bottom, const std::function<void(TGridGroup *, const QRect &)> &header,
                   const std::function<void(TGridItem *, const QRect &)> &cell);

signals:
    // Something shown changed (announced once at the end of a batch, and
    // once until the view has drawn it).
    void Changed();
    // Group positions were computed again: the content height may differ.
    void LayoutChanged();
    void SelectionChanged();
    void ItemChecked(korvane::TGridItem *item);
    void HotItemChanged(korvane::TGridItem *previous, korvane::TGridItem *current);
    void ItemFreeing(korvane::TGridItem *item);
    void GroupFreeing(korvane::TGridGroup *group);

protected:
    void NoteChange(); // Changed unless inside BeginUpdate
    // SelectionChanged, once at the end of a batch.
    void NoteSelectionChange();

private:
    void InvalidateLayoutFrom(int groupIndex);
    void EnsureGroupOrder();
    void EnsureLayout();
    void ResolveItems(TGridGroup *group);
    const std::vector<TGridItem *> &Shown(TGridGroup *group);
    int GroupHeight(const TGridGroup *group) const;
    int RowsFor(int count) const;
    // The rows a group shows: none when it is hidden or collapsed.
    int ShownRows(const TGridGroup *group) const;
    // Shown on screen, so that the user can select it or move to it.
    static bool Reachable(const TGridItem *item);
    void Unselect(TGridGroup *group);
    int ComputeColumns() const;
    int FirstGroupAt(int contentY);
    void RemoveFromGroup(TGridItem *item);
    void ForgetItem(TGridItem *item);
    void FreeGroup(TGridGroup *group);
    void UnselectAll();
    void SelectRange(TGridItem *from, TGridItem *to);

    std::vector<TGridGroup *> m_groups; // owned
    size_t m_groupsSorted = 0;
    bool m_groupOrderDirty = false;
    int m_layoutFrom = 0; // groups from here on need their positions again
    int m_itemCount = 0;
    int m_selectedCount = 0;
    int m_checkedCount = 0;
    int m_updateDepth = 0;
    bool m_changeAnnounced = false;
    bool m_selectionPending = false;
    TItemCompare m_itemCompare;
    TGroupCompare m_groupCompare;

    QSize m_viewport{0, 0};
    QSize m_cell{120, 120};
    int m_columns = 1;
    int m_margin = 6;
    int m_headerHeight = 24;
    int m_textHeight = 14;
    bool m_checkBoxes = false;

    TGridItem *m_focused = nullptr;
    TGridItem *m_anchor = nullptr;
    TGridItem *m_hot = nullptr;
    TGridItem *m_pressedItem = nullptr;
    bool m_deferSingleSelect = false;
    bool m_banding = false;
    QPoint m_bandStart;
    QRect m_bandRect;
    std::vector<TGridItem *> m_bandSelected;
};

} // namespace korvane
