/*
 * Holds items in groups, lays them out as rows of equal cells under group headers, and turns mouse
 * and key input into selection, check and focus changes. Edits mostly mark state as stale, and the
 * next query catches up: EnsureGroupOrder sorts and numbers the groups, EnsureLayout places them,
 * and ResolveItems sorts and numbers the items of one group. Read m_index, m_top, m_pos or
 * m_shownPos only after the matching call. Points and rectangles are in content coordinates, with
 * no scroll offset taken off. The model owns the groups and deletes the items with them.
 */
#include "shared/ThumbGridModel.h"

#include <algorithm>
#include <climits>

namespace korvane {

namespace {

// Value of m_layoutFrom when no group waits to be placed. As the largest int it loses to any real
// index in the std::min of InvalidateLayoutFrom.
constexpr int k_LayoutClean = INT_MAX;
constexpr int k_CheckBoxSize = 16;

} // namespace

TThumbGridModel::TThumbGridModel(QObject *parent) : QObject(parent) {}

// Deletes without ItemFreeing or GroupFreeing, unlike Clear, so listeners hear nothing of the
// items still present here.
TThumbGridModel::~TThumbGridModel()
{
    for (TGridGroup *group : m_groups) {
        for (TGridItem *item : group->m_items)
            delete item;
        delete group;
    }
}

// ---------------------------------------------------------------- groups

TGridGroup *TThumbGridModel::AddGroup(const QString &caption, std::unique_ptr<TGridData> data, int position)
{
    auto *group = new TGridGroup;
    group->m_caption = caption;
    group->m_data = std::move(data);
    // With a compare function the position is ignored: the group joins the unsorted tail past
    // m_groupsSorted, and EnsureGroupOrder merges it in later. Without one, an appended group has
    // its final index at once, and only the layout from there on is stale.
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
        // The groups after the new one have moved up by one, so their m_index values must be
        // written again.
        m_groupOrderDirty = true;
    }
    NoteChange();
    return group;
}

// The caller must have taken the group out of m_groups first, as DeleteGroup and Clear do. Each
// item is forgotten before its signal, so a handler no longer finds it as focus, anchor or hot
// item.
void TThumbGridModel::FreeGroup(TGridGroup *group)
{
    for (TGridItem *item : group->m_items) {
        ForgetItem(item);
        emit ItemFreeing(item);
        delete item;
    }
    // Has to come before the clear, which would make the size 0.
    m_itemCount -= static_cast<int>(group->m_items.size());
    group->m_items.clear();
    emit GroupFreeing(group);
    delete group;
}

void TThumbGridModel::DeleteGroup(TGridGroup *group)
{
    if (!group)
        return;
    const auto it = std::find(m_groups.begin(), m_groups.end(), group);
    if (it == m_groups.end())
        return;
    const size_t index = static_cast<size_t>(it - m_groups.begin());
    m_groups.erase(it);
    // m_groupsSorted counts the ordered groups at the front, so it shrinks only if the deleted one
    // was among them.
    if (index < m_groupsSorted)
        --m_groupsSorted;
    m_groupOrderDirty = true;
    // FreeGroup lowers the count for each selected item it deletes; comparing afterwards gives one
    // signal for the whole group.
    const int selectedBefore = m_selectedCount;
    FreeGroup(group);
    if (selectedBefore != m_selectedCount)
        emit SelectionChanged();
    NoteChange();
}

void TThumbGridModel::SetGroupCaption(TGridGroup *group, const QString &caption)
{
    group->m_caption = caption;
    group->m_elidedWidth = -1;
    if (m_groupCompare) {
        // The caption may decide the order: let the group be placed again.
        const auto it = std::find(m_groups.begin(), m_groups.end(), group);
        // A group in the unsorted tail gets sorted anyway. One in the ordered part must leave it,
        // because the merge relies on that part being in order: renaming the second of 5 sorted
        // groups leaves 4 sorted and 1 to merge.
        if (static_cast<size_t>(it - m_groups.begin()) < m_groupsSorted) {
            m_groups.erase(it);
            m_groups.push_back(group);
            --m_groupsSorted;
            m_groupOrderDirty = true;
        }
    }
    NoteChange();
}

TGridGroup *TThumbGridModel::Group(int index)
{
    // Sorting first makes the index count groups in display order.
    EnsureGroupOrder();
    return index >= 0 && index < static_cast<int>(m_groups.size()) ? m_groups[index] : nullptr;
}

// ---------------------------------------------------------------- items

TGridItem *TThumbGridModel::AddItem(TGridGroup *group, const QString &caption, std::unique_ptr<TGridData> data,
                                    int position)
{
    auto *item = new TGridItem;
    item->m_group = group;
    item->m_caption = caption;
    item->m_data = std::move(data);
    auto &items = group->m_items;
    // As with groups, a compare function overrides the position: the item waits in the tail past
    // m_sortedCount until ResolveItems merges it.
    if (m_itemCompare || position < 0 || position >= static_cast<int>(items.size())) {
        items.push_back(item);
        if (!m_itemCompare) {
            group->m_sortedCount = items.size();
            // If the numbers are current, an appended item can be numbered here without walking
            // the group. With nothing hidden its shown position is the same; otherwise m_shown has
            // to be rebuilt.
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
    // The layout changes only when the group needs another row. With 4 columns the fifth item
    // takes it from 1 row to 2, while the sixth to eighth fit in the second row and move nothing.
    if (ShownRows(group) != group->m_rows)
        InvalidateLayoutFrom(group->m_index);
    NoteChange();
    return item;
}

// Takes the item out of its group's list and counters but neither frees it nor touches m_itemCount
// or m_group, so ItemChanged can put it straight back.
void TThumbGridModel::RemoveFromGroup(TGridItem *item)
{
    TGridGroup *group = item->m_group;
    auto &items = group->m_items;
    size_t index;
    // m_pos gives the place without a search, but only while the numbers are current; the list
    // entry is compared as well before it is used.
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
    // m_hidden counts the invisible items still in the list, and ShownRows below depends on it.
    if (!item->m_visible)
        --group->m_hidden;
    group->m_numbersDirty = true;
    group->m_shownDirty = true;
    if (ShownRows(group) != group->m_rows)
        InvalidateLayoutFrom(group->m_index);
}

// Removes each pointer and count the model keeps for an item about to be deleted. The item's own
// flags stay set, so calling this twice would lower the counts twice.
void TThumbGridModel::ForgetItem(TGridItem *item)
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
    // MoveBand reads the items in this list again, so a deleted one must not stay in it.
    m_bandSelected.erase(std::remove(m_bandSelected.begin(), m_bandSelected.end(), item), m_bandSelected.end());
}

void TThumbGridModel::DeleteItem(TGridItem *item)
{
    if (!item)
        return;
    RemoveFromGroup(item);
    // Read now because the item is gone by the time the signal is sent.
    const bool wasSelected = item->m_selected;
    ForgetItem(item);
    --m_itemCount;
    emit ItemFreeing(item);
    delete item;
    if (wasSelected)
        emit SelectionChanged();
    NoteChange();
}

void TThumbGridModel::Clear()
{
    const bool hadSelection = m_selectedCount > 0;
    std::vector<TGridGroup *> groups;
    // Handlers of the freeing signals already see a model without groups.
    groups.swap(m_groups);
    m_groupsSorted = 0;
    for (TGridGroup *group : groups)
        FreeGroup(group);
    m_itemCount = 0;
    m_selectedCount = 0;
    m_checkedCount = 0;
    // With no groups left, 0 still differs from k_LayoutClean, so the next EnsureLayout emits
    // LayoutChanged and the scroll range can drop.
    m_layoutFrom = 0;
    m_groupOrderDirty = false;
    if (hadSelection)
        emit SelectionChanged();
    NoteChange();
}

// The index runs over all items of the group in sorted order, hidden ones included. Out of range
// gives null.
TGridItem *TThumbGridModel::GroupItem(TGridGroup *group, int index)
{
    ResolveItems(group);
    return index >= 0 && index < group->Count() ? group->m_items[index] : nullptr;
}

void TThumbGridModel::SetItemCaption(TGridItem *item, const QString &caption)
{
    item->m_caption = caption;
    item->m_elidedWidth = -1;
    NoteChange();
}

void TThumbGridModel::SetItemVisible(TGridItem *item, bool visible)
{
    if (item->m_visible == visible)
        return;
    TGridGroup *group = item->m_group;
    item->m_visible = visible;
    group->m_hidden += visible ? -1 : 1;
    group->m_shownDirty = true;
    // Needed as well as m_shownDirty: once nothing is hidden, only the numbering pass restores
    // m_shownPos. Hide item 2 of five and item 3 gets shown position 2; when item 2 returns, item
    // 3 must go back to 3.
    group->m_numbersDirty = true;
    if (!visible && item->m_selected) {
        // A hidden item cannot be acted on, so it leaves the selection.
        item->m_selected = false;
        --m_selectedCount;
        NoteSelectionChange();
    }
    if (ShownRows(group) != group->m_rows)
        InvalidateLayoutFrom(group->m_index);
    NoteChange();
}

void TThumbGridModel::SetGroupVisible(TGridGroup *group, bool visible)
{
    if (!group || group->m_visible == visible)
        return;
    group->m_visible = visible;
    // Items in a hidden group cannot be reached, so they drop out of the selection; their checks
    // stay.
    if (!visible)
        Unselect(group);
    InvalidateLayoutFrom(group->m_index);
    NoteChange();
}

void TThumbGridModel::SetGroupCollapsed(TGridGroup *group, bool collapsed)
{
    if (!group || group->m_collapsed == collapsed)
        return;
    group->m_collapsed = collapsed;
    if (collapsed)
        Unselect(group);
    InvalidateLayoutFrom(group->m_index);
    NoteChange();
}

// Inside the update, the groups that lose selected items only set m_selectionPending, so EndUpdate
// emits SelectionChanged at most once.
void TThumbGridModel::SetAllGroupsCollapsed(bool collapsed)
{
    BeginUpdate();
    for (TGridGroup *group : m_groups)
        SetGroupCollapsed(group, collapsed);
    EndUpdate();
}

void TThumbGridModel::Unselect(TGridGroup *group)
{
    int dropped = 0;
    for (TGridItem *item : group->m_items)
        if (item->m_selected) {
            item->m_selected = false;
            ++dropped;
        }
    if (dropped == 0)
        return;
    m_selectedCount -= dropped;
    NoteSelectionChange();
}

// Call after changing data the compare function reads. The item moves from its old place to the
// unsorted tail, so the next ResolveItems places just that one: in a group of 1000, 999 stay
// sorted and 1 is merged.
void TThumbGridModel::ItemChanged(TGridItem *item)
{
    if (m_itemCompare) {
        TGridGroup *group = item->m_group;
        const bool visible = item->m_visible;
        RemoveFromGroup(item);
        group->m_items.push_back(item);
        // RemoveFromGroup took the hidden item off the count, so it is added again here.
        if (!visible)
            ++group->m_hidden;
        group->m_numbersDirty = true;
        group->m_shownDirty = true;
    }
    NoteChange();
}

// Asks groupOf for the new group of each item and moves them all. Items are neither created nor
// deleted, so the focus, anchor and hot pointers remain valid.
void TThumbGridModel::Regroup(const std::function<TGridGroup *(TGridItem *)> &groupOf)
{
    std::vector<TGridItem *> all;
    all.reserve(static_cast<size_t>(m_itemCount));
    // Collected before the groups are emptied, in display order, which is also the order in which
    // groupOf is asked.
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
        // An item for which groupOf names no group goes to the first old group.
        if (!target)
            target = oldGroups.empty() ? AddGroup(QString()) : oldGroups.front();
        item->m_group = target;
        target->m_items.push_back(item);
        if (!item->m_visible)
            ++target->m_hidden;
        target->m_numbersDirty = true;
        target->m_shownDirty = true;
    }
    // Groups made by groupOf come first, old ones after them; a group compare function may reorder
    // them later.
    for (TGridGroup *group : oldGroups)
        m_groups.push_back(group);
    std::vector<TGridGroup *> kept;
    std::vector<TGridGroup *> dropped;
    kept.reserve(m_groups.size());
    for (TGridGroup *group : m_groups)
        (group->m_items.empty() ? dropped : kept).push_back(group);
    // Swapped in before GroupFreeing is sent, so the list no longer holds the groups about to be
    // deleted. Those are empty, so no item goes with them.
    m_groups.swap(kept);
    // Groups are hidden only for having no visible item; the new grouping
    // keeps that true of each group, old or new.
    for (TGridGroup *group : m_groups)
        group->m_visible = group->VisibleCount() > 0;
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

// Visits in display order, including hidden items and those in collapsed groups. The visitor must
// not add or remove items or groups, as that would invalidate the loops.
void TThumbGridModel::ForEachItem(const std::function<void(TGridItem *)> &visit)
{
    EnsureGroupOrder();
    for (TGridGroup *group : m_groups) {
        ResolveItems(group);
        for (TGridItem *item : group->m_items)
            visit(item);
    }
}

// Compares group index first, then position, after bringing both up to date. An item is not before
// itself.
bool TThumbGridModel::ItemBefore(TGridItem *a, TGridItem *b)
{
    EnsureGroupOrder();
    ResolveItems(a->m_group);
    ResolveItems(b->m_group);
    if (a->m_group != b->m_group)
        return a->m_group->m_index < b->m_group->m_index;
    return a->m_pos < b->m_pos;
}

// ---------------------------------------------------------------- order

void TThumbGridModel::SetItemCompare(TItemCompare compare)
{
    // Without a compare function, Resort counts each group as sorted, so the items keep their
    // present order.
    m_itemCompare = std::move(compare);
    Resort();
}

void TThumbGridModel::SetGroupCompare(TGroupCompare compare)
{
    m_groupCompare = std::move(compare);
    m_groupsSorted = m_groupCompare ? 0 : m_groups.size();
    m_groupOrderDirty = true;
    NoteChange();
}

// Only marks the order as stale; the sorting happens when a group is next read.
void TThumbGridModel::Resort()
{
    for (TGridGroup *group : m_groups) {
        group->m_sortedCount = m_itemCompare ? 0 : group->m_items.size();
        group->m_numbersDirty = true;
        group->m_shownDirty = true;
    }
    if (m_groupCompare)
        m_groupsSorted = 0;
    m_groupOrderDirty = true;
    NoteChange();
}

// Sorts only the groups past m_groupsSorted and merges them into the ordered front. With 6 groups
// and 4 sorted, the last two are sorted and then merged with the first four. Groups that compare
// equal keep their relative order.
void TThumbGridModel::EnsureGroupOrder()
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
        // Any group may have moved, so every top is computed again. This is also why
        // InvalidateLayoutFrom may be given a stale m_index while the order is dirty.
        m_layoutFrom = 0;
        m_groupOrderDirty = false;
    }
}

// Brings one group up to date in a fixed sequence: sort, number, then build the shown list. Each
// step marks the next as stale when it changed something that step uses.
void TThumbGridModel::ResolveItems(TGridGroup *group)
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
            // With nothing hidden the two positions are equal. Otherwise -1 stands in until the
            // shown list is built below.
            items[i]->m_shownPos = group->m_hidden == 0 ? static_cast<int>(i) : -1;
        }
        group->m_numbersDirty = false;
        group->m_shownDirty = group->m_hidden > 0;
    }
    if (group->m_hidden == 0) {
        // m_items serves as the shown list here. Swapping with an empty vector gives the memory
        // back, which clear() would not.
        if (!group->m_shown.empty())
            std::vector<TGridItem *>().swap(group->m_shown);
        group->m_shownDirty = false;
    } else if (group->m_shownDirty) {
        group->m_shown.clear();
        for (TGridItem *item : items) {
            // Numbers only the visible items: for three items with the middle one hidden, the
            // shown positions are 0, -1 and 1.
            item->m_shownPos = item->m_visible ? static_cast<int>(group->m_shown.size()) : -1;
            if (item->m_visible)
                group->m_shown.push_back(item);
        }
        group->m_shownDirty = false;
    }
}

// The reference may point to either list, so do not keep it across a change to the group's items
// or their visibility.
const std::vector<TGridItem *> &TThumbGridModel::Shown(TGridGroup *group)
{
    ResolveItems(group);
    return group->m_hidden == 0 ? group->m_items : group->m_shown;
}

// ---------------------------------------------------------------- layout

void TThumbGridModel::NoteChange()
{
    // While m_changeAnnounced is set, further changes emit nothing, so a run of edits costs one
    // signal.
    if (m_updateDepth == 0 && !m_changeAnnounced) {
        m_changeAnnounced = true;
        emit Changed();
    }
}

void TThumbGridModel::EndUpdate()
{
    // Only the outermost EndUpdate reports, and one without a matching begin is ignored. The depth
    // must reach 0 before NoteChange, which stays silent above that.
    if (m_updateDepth > 0 && --m_updateDepth == 0) {
        if (m_selectionPending) {
            m_selectionPending = false;
            emit SelectionChanged();
        }
        NoteChange();
    }
}

void TThumbGridModel::NoteSelectionChange()
{
    // A filter hiding thousands of selected items tells the view once.
    if (m_updateDepth > 0)
        m_selectionPending = true;
    else
        emit SelectionChanged();
}

void TThumbGridModel::InvalidateLayoutFrom(int groupIndex)
{
    // Keeps the earliest stale group: after 5, a call with 2 gives 2, and a later 7 leaves it at
    // 2. A negative index counts as 0.
    m_layoutFrom = std::min(m_layoutFrom, std::max(groupIndex, 0));
}

int TThumbGridModel::RowsFor(int count) const
{
    // Rounds up, so 9 items in 4 columns take (9 + 3) / 4 = 3 rows.
    return count <= 0 ? 0 : (count + m_columns - 1) / m_columns;
}

int TThumbGridModel::GroupHeight(const TGridGroup *group) const
{
    // Uses the m_rows of the last layout, so EnsureLayout sets that first. A collapsed group has 0
    // rows but keeps its header and margin; a hidden one takes no height.
    return group->m_visible ? m_headerHeight + group->m_rows * RowHeight() + m_margin : 0;
}

// The rows the group needs now, while m_rows holds what was laid out. Callers compare the two to
// see whether the groups below must move.
int TThumbGridModel::ShownRows(const TGridGroup *group) const
{
    return group->m_visible && !group->m_collapsed ? RowsFor(group->VisibleCount()) : 0;
}

bool TThumbGridModel::Reachable(const TGridItem *item)
{
    return item->m_visible && item->m_group->m_visible && !item->m_group->m_collapsed;
}

int TThumbGridModel::ComputeColumns() const
{
    // A viewport 1000 wide with a margin of 10 and cells of 150 gives 980 / 150 = 6 columns. The
    // result is at least 1 even in a tiny viewport, because other methods divide by m_columns.
    return std::max(1, (m_viewport.width() - 2 * m_margin) / std::max(1, m_cell.width()));
}

void TThumbGridModel::EnsureLayout()
{
    // Comes first because a new group order sets m_layoutFrom to 0.
    EnsureGroupOrder();
    const int columns = ComputeColumns();
    if (columns != m_columns) {
        m_columns = columns;
        // Another column count can change the rows of every group.
        m_layoutFrom = 0;
    }
    const int count = static_cast<int>(m_groups.size());
    if (m_layoutFrom >= count) {
        // Nothing left to place, but the scroll range may still be that of
        // groups that have gone.
        const bool moved = m_layoutFrom != k_LayoutClean;
        m_layoutFrom = k_LayoutClean;
        if (moved)
            emit LayoutChanged();
        return;
    }
    int y = m_margin;
    // Tops before m_layoutFrom are still right, so placing resumes at the end of the group before
    // it.
    if (m_layoutFrom > 0) {
        const TGridGroup *previous = m_groups[m_layoutFrom - 1];
        y = previous->m_top + GroupHeight(previous);
    }
    for (int i = m_layoutFrom; i < count; ++i) {
        TGridGroup *group = m_groups[i];
        group->m_rows = ShownRows(group);
        group->m_top = y;
        y += GroupHeight(group);
    }
    // Marked clean before the signal, so a handler that asks for the content height finds the
    // layout done and does not start it again.
    m_layoutFrom = k_LayoutClean;
    emit LayoutChanged();
}

int TThumbGridModel::Columns()
{
    EnsureLayout();
    return m_columns;
}

int TThumbGridModel::ContentHeight()
{
    EnsureLayout();
    if (m_groups.empty())
        return 0;
    const TGridGroup *last = m_groups.back();
    // With margin 8, header 24 and two rows of 100, a single group starts at 8 and is 24 + 200 + 8
    // = 232 high, so the content is 8 + 232 + 8 = 248.
    return last->m_top + GroupHeight(last) + m_margin;
}

int TThumbGridModel::ScrollRange()
{
    return std::max(0, ContentHeight() - m_viewport.height());
}

// Binary search for the last group whose top is at or above contentY; needs a current layout. A
// hidden group has no height and shares its top with the next one, so the search lands on the
// later of the two. A point above the first group gives 0.
int TThumbGridModel::FirstGroupAt(int contentY)
{
    const auto it = std::upper_bound(m_groups.begin(), m_groups.end(), contentY,
                                     [](int y, const TGridGroup *g) { return y < g->m_top; });
    return it == m_groups.begin() ? 0 : static_cast<int>(it - m_groups.begin()) - 1;
}

void TThumbGridModel::SetViewportSize(const QSize &size)
{
    if (size == m_viewport)
        return;
    // Tops and columns do not depend on the height, only the scroll range does. A new width goes
    // through EnsureLayout, which emits LayoutChanged only if there was something to place.
    const bool heightOnly = size.width() == m_viewport.width();
    m_viewport = size;
    if (heightOnly)
        emit LayoutChanged(); // the scroll range
    else
        EnsureLayout();
}

void TThumbGridModel::SetCellSize(const QSize &size)
{
    // An empty size is refused because ItemAt divides by the cell width.
    if (size == m_cell || size.isEmpty())
        return;
    m_cell = size;
    m_layoutFrom = 0;
    NoteChange();
}

void TThumbGridModel::SetTextHeight(int height)
{
    if (height == m_textHeight)
        return;
    m_textHeight = height;
    m_layoutFrom = 0;
}

void TThumbGridModel::SetHeaderHeight(int height)
{
    if (height == m_headerHeight)
        return;
    m_headerHeight = height;
    m_layoutFrom = 0;
}

QRect TThumbGridModel::CheckBoxRect(const QRect &cell) const
{
    return QRect(cell.left() + 3, cell.top() + 3, k_CheckBoxSize, k_CheckBoxSize);
}

QRect TThumbGridModel::ItemRect(TGridItem *item)
{
    // A hidden item has shown position -1, which would give a meaningless place, so it gets a null
    // rectangle instead.
    if (!item || !Reachable(item))
        return {};
    EnsureLayout();
    TGridGroup *group = item->m_group;
    ResolveItems(group);
    const int pos = item->m_shownPos;
    // In 4 columns, shown position 9 is column 9 % 4 = 1 in row 9 / 4 = 2.
    const int x = m_margin + (pos % m_columns) * m_cell.width();
    const int y = group->m_top + m_headerHeight + (pos / m_columns) * RowHeight();
    return QRect(x, y, m_cell.width(), RowHeight());
}

int TThumbGridModel::GroupTop(TGridGroup *group)
{
    EnsureLayout();
    return group->m_top;
}

TGridItem *TThumbGridModel::ItemAt(const QPoint &contentPos)
{
    EnsureLayout();
    if (m_groups.empty())
        return nullptr;
    TGridGroup *group = m_groups[FirstGroupAt(contentPos.y())];
    const int inItems = contentPos.y() - group->m_top - m_headerHeight;
    const int column = (contentPos.x() - m_margin) / m_cell.width();
    // The left margin needs its own test because integer division rounds toward zero: x = 3 with
    // margin 8 and cells of 100 gives -5 / 100 = 0, a valid column.
    if (inItems < 0 || contentPos.x() < m_margin || column >= m_columns)
        return nullptr;
    const int row = inItems / RowHeight();
    // True in the margin below the last row, and at once in a collapsed group, which has 0 rows.
    if (row >= group->m_rows)
        return nullptr;
    const auto &shown = Shown(group);
    const size_t index = static_cast<size_t>(row) * static_cast<size_t>(m_columns) + static_cast<size_t>(column);
    // The last row may be partly empty: with 6 items in 4 columns, row 1, column 3 is index 7 and
    // has no item.
    return index < shown.size() ? shown[index] : nullptr;
}

TGridGroup *TThumbGridModel::GroupHeaderAt(const QPoint &contentPos)
{
    EnsureLayout();
    if (m_groups.empty())
        return nullptr;
    const int y = contentPos.y();
    TGridGroup *group = m_groups[FirstGroupAt(y)];
    return group->m_visible && y >= group->m_top && y < group->m_top + m_headerHeight ? group : nullptr;
}

// Returns the offset that brings the item into view with the least scrolling, or puts it at the
// top on request. An item without a rectangle leaves the offset as it was.
int TThumbGridModel::ScrollOffsetFor(TGridItem *item, int offset, bool toTop)
{
    const QRect rect = ItemRect(item);
    if (rect.isNull())
        return offset;
    if (toTop || rect.top() < offset)
        return rect.top();
    if (rect.bottom() >= offset + m_viewport.height())
        return rect.bottom() - m_viewport.height() + 1;
    return offset;
}

// Calls header and then cell for what lies between top and bottom, group by group in display
// order. Rounding can let in a row just outside the band, so a caller that needs exact hits tests
// the rectangle, as MoveBand does. The callbacks must not change the items or groups.
void TThumbGridModel::VisitRows(int top, int bottom, const std::function<void(TGridGroup *, const QRect &)> &header,
                                const std::function<void(TGridItem *, const QRect &)> &cell)
{
    EnsureLayout();
    if (m_groups.empty())
        return;
    const int rowHeight = RowHeight();
    for (int gi = FirstGroupAt(top); gi < static_cast<int>(m_groups.size()); ++gi) {
        TGridGroup *group = m_groups[gi];
        // Tops never decrease from group to group, so nothing further down can be in the band.
        if (group->m_top > bottom)
            break;
        if (group->m_visible && group->m_top + m_headerHeight > top)
            header(group, QRect(0, group->m_top, m_viewport.width(), m_headerHeight));
        if (group->m_rows == 0)
            continue;
        const int itemsTop = group->m_top + m_headerHeight;
        // With itemsTop 32 and rows of 100, a band from 150 to 420 covers rows 118 / 100 = 1 to
        // 388 / 100 = 3.
        const int firstRow = std::max(0, (top - itemsTop) / rowHeight);
        const int lastRow = std::min(group->m_rows - 1, (bottom - itemsTop) / rowHeight);
        if (lastRow < firstRow)
            continue;
        const auto &shown = Shown(group);
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = 0; column < m_columns; ++column) {
                const size_t index =
                    static_cast<size_t>(row) * static_cast<size_t>(m_columns) + static_cast<size_t>(column);
                if (index >= shown.size())
                    break;
                cell(shown[index],
                     QRect(m_margin + column * m_cell.width(), itemsTop + row * rowHeight, m_cell.width(), rowHeight));
            }
        }
    }
}

// ---------------------------------------------------------------- selection

QList<TGridItem *> TThumbGridModel::SelectedItems()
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

void TThumbGridModel::SetSelected(TGridItem *item, bool selected)
{
    // Selecting needs a reachable item; unselecting is allowed for any.
    if (!item || item->m_selected == selected || (selected && !Reachable(item)))
        return;
    item->m_selected = selected;
    m_selectedCount += selected ? 1 : -1;
    emit SelectionChanged();
    NoteChange();
}

// Emits nothing: the callers signal once they have set the new selection, so no empty state is
// announced in between.
void TThumbGridModel::UnselectAll()
{
    for (TGridGroup *group : m_groups)
        for (TGridItem *item : group->m_items)
            item->m_selected = false;
    m_selectedCount = 0;
}

void TThumbGridModel::ClearSelection()
{
    if (m_selectedCount == 0)
        return;
    UnselectAll();
    emit SelectionChanged();
    NoteChange();
}

void TThumbGridModel::SelectAll()
{
    int count = 0;
    for (TGridGroup *group : m_groups)
        for (TGridItem *item : group->m_items) {
            // Overwrites the flag of every item, so unreachable ones end up unselected and the
            // count is built from zero.
            item->m_selected = Reachable(item);
            count += item->m_selected ? 1 : 0;
        }
    if (count != m_selectedCount) {
        m_selectedCount = count;
        emit SelectionChanged();
    }
    NoteChange();
}

void TThumbGridModel::InvertSelection()
{
    int count = 0;
    for (TGridGroup *group : m_groups)
        for (TGridItem *item : group->m_items) {
            item->m_selected = Reachable(item) && !item->m_selected;
            count += item->m_selected ? 1 : 0;
        }
    m_selectedCount = count;
    emit SelectionChanged();
    NoteChange();
}

// Checks are independent of the selection, and hidden or collapsed items can have them too.
void TThumbGridModel::SetChecked(TGridItem *item, bool checked)
{
    if (!item || item->m_checked == checked)
        return;
    item->m_checked = checked;
    m_checkedCount += checked ? 1 : -1;
    emit ItemChecked(item);
    NoteChange();
}

void TThumbGridModel::SetFocusedItem(TGridItem *item)
{
    m_focused = item;
    // The anchor moves along, so the next Shift range starts here. The selection is left alone.
    m_anchor = item;
    NoteChange();
}

// Returns true only if the hot item changed. Either item in the signal may be null.
bool TThumbGridModel::SetHotItem(TGridItem *item)
{
    if (item == m_hot)
        return false;
    TGridItem *previous = m_hot;
    m_hot = item;
    emit HotItemChanged(previous, item);
    return true;
}

// Adds the reachable items between the two to the selection, in either order and across groups.
// Callers clear the old selection first and emit the signal afterwards. Neither end may be null.
void TThumbGridModel::SelectRange(TGridItem *from, TGridItem *to)
{
    if (ItemBefore(to, from))
        std::swap(from, to);
    const int firstGroup = from->m_group->m_index;
    const int lastGroup = to->m_group->m_index;
    for (int gi = firstGroup; gi <= lastGroup; ++gi) {
        TGridGroup *group = m_groups[gi];
        ResolveItems(group);
        // Uses m_pos and not m_shownPos, because the anchor may have been hidden since it was set
        // and would then have no shown position.
        const int begin = gi == firstGroup ? from->m_pos : 0;
        const int end = gi == lastGroup ? to->m_pos : group->Count() - 1;
        for (int i = begin; i <= end; ++i) {
            TGridItem *item = group->m_items[i];
            if (Reachable(item) && !item->m_selected) {
                item->m_selected = true;
                ++m_selectedCount;
            }
        }
    }
}

// Finds the item a key leads to without changing focus or selection. At the edge of the grid it
// returns from itself; null comes back only if there is no start and nothing is shown.
TGridItem *TThumbGridModel::Step(TGridItem *from, int key)
{
    EnsureLayout();
    const int groupCount = static_cast<int>(m_groups.size());
    // Looks from group gi in direction dir for the nearest one with rows on display, so front()
    // and back() of its shown list exist.
    auto firstIn = [&](int gi, int dir) -> TGridGroup * {
        for (; gi >= 0 && gi < groupCount; gi += dir)
            if (m_groups[gi]->VisibleCount() > 0 && ShownRows(m_groups[gi]) > 0)
                return m_groups[gi];
        return nullptr;
    };
    if (!from || !Reachable(from)) {
        TGridGroup *group = firstIn(0, 1);
        return group ? Shown(group).front() : nullptr;
    }
    TGridGroup *group = from->m_group;
    // Shown also renumbers the group, so it must run before m_shownPos is read.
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
            // Up enters the previous group at its last row, in the same column if there is one.
            // With 4 columns and 6 items the row starts at 4, so from column 3 the target 7 is cut
            // to 5.
            const int lastRowStart = ((n - 1) / m_columns) * m_columns;
            return items[std::min(n - 1, lastRowStart + column)];
        }
        return from;
    case Qt::Key_Down:
        if (pos + m_columns < count)
            return shown[pos + m_columns];
        // The row below exists but is too short: from position 3 with 4 columns and 6 items, 7 is
        // past the end, so the last item, 5, is taken.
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
        // A page is as many Up or Down steps as full rows fit in the viewport, at least one; 650
        // with rows of 200 gives 3.
        const int rows = std::max(1, m_viewport.height() / RowHeight());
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

TGridItem *TThumbGridModel::PressAt(const QPoint &contentPos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    TGridItem *item = ItemAt(contentPos);
    m_pressedItem = item;
    m_deferSingleSelect = false;
    if (!item)
        return nullptr;
    // A click on the box changes only the check, not selection or focus. Clearing m_pressedItem
    // keeps ReleaseAt from reporting it as a click on the item.
    if (m_checkBoxes && button == Qt::LeftButton && CheckBoxRect(ItemRect(item)).contains(contentPos)) {
        SetChecked(item, !item->m_checked);
        m_pressedItem = nullptr;
        return item;
    }
    if (modifiers & Qt::ControlModifier) {
        if (button == Qt::LeftButton) {
            item->m_selected = !item->m_selected;
            m_selectedCount += item->m_selected ? 1 : -1;
        }
        m_anchor = item;
    } else if ((modifiers & Qt::ShiftModifier) && m_anchor) {
        UnselectAll();
        SelectRange(m_anchor, item);
    } else if (item->m_selected) {
        // Pressing an item that is already selected keeps the whole selection for now. ReleaseAt
        // reduces it to this item if the left button comes up on it.
        m_deferSingleSelect = button == Qt::LeftButton;
        m_anchor = item;
    } else {
        UnselectAll();
        item->m_selected = true;
        m_selectedCount = 1;
        m_anchor = item;
    }
    m_focused = item;
    emit SelectionChanged();
    NoteChange();
    return item;
}

TGridItem *TThumbGridModel::ReleaseAt(const QPoint &contentPos)
{
    TGridItem *item = ItemAt(contentPos);
    // The null test matters: pressing and releasing on empty space would otherwise compare equal.
    const bool click = item && item == m_pressedItem;
    if (click && m_deferSingleSelect) {
        UnselectAll();
        item->m_selected = true;
        m_selectedCount = 1;
        emit SelectionChanged();
        NoteChange();
    }
    m_pressedItem = nullptr;
    m_deferSingleSelect = false;
    return click ? item : nullptr;
}

TGridItem *TThumbGridModel::DoubleClickAt(const QPoint &contentPos)
{
    TGridItem *item = ItemAt(contentPos);
    if (item && !(m_checkBoxes && CheckBoxRect(ItemRect(item)).contains(contentPos)))
        return item;
    // A second press that arrives here instead of at PressAt must still toggle the box. Null tells
    // the caller that no item was double-clicked.
    if (item)
        SetChecked(item, !item->m_checked);
    return nullptr;
}

void TThumbGridModel::ToggleFocused(Qt::KeyboardModifiers modifiers)
{
    // A hidden item keeps the focus but may not be acted on.
    if (!m_focused || !Reachable(m_focused))
        return;
    // With check boxes on, Ctrl is needed to reach the selection; without them any modifiers
    // toggle it.
    if (m_checkBoxes && !(modifiers & Qt::ControlModifier)) {
        SetChecked(m_focused, !m_focused->m_checked);
        return;
    }
    m_focused->m_selected = !m_focused->m_selected;
    m_selectedCount += m_focused->m_selected ? 1 : -1;
    emit SelectionChanged();
    NoteChange();
}

bool TThumbGridModel::IsNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

TGridItem *TThumbGridModel::MoveFocus(int key, Qt::KeyboardModifiers modifiers)
{
    if (!IsNavigationKey(key))
        return nullptr;
    // Without a focused item, or with one that is out of reach, Step gives the first shown item
    // whatever the key.
    TGridItem *target = Step(m_focused, key);
    if (!target)
        return nullptr;
    if (modifiers & Qt::ShiftModifier) {
        if (!m_anchor)
            m_anchor = target;
        UnselectAll();
        SelectRange(m_anchor, target);
        emit SelectionChanged();
    } else if (!(modifiers & Qt::ControlModifier)) {
        // With Ctrl alone this branch is skipped, so the focus moves and the selection and anchor
        // stay. Shift is tested first and wins when both are held.
        UnselectAll();
        target->m_selected = true;
        m_selectedCount = 1;
        m_anchor = target;
        emit SelectionChanged();
    }
    m_focused = target;
    NoteChange();
    return target;
}

void TThumbGridModel::StartBand(const QPoint &contentPos, Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & Qt::ControlModifier))
        ClearSelection();
    m_banding = true;
    m_bandStart = contentPos;
    m_bandRect = QRect(m_bandStart, QSize(1, 1));
    // This list holds only what the band itself selects, not items that Ctrl kept selected from
    // before.
    m_bandSelected.clear();
}

void TThumbGridModel::MoveBand(const QPoint &contentPos)
{
    m_bandRect = QRect(m_bandStart, contentPos).normalized();
    // Undoes the band's own choices and selects afresh, so a shrinking band lets items go while
    // those selected earlier stay. The flag is tested because hiding an item during the drag has
    // already unselected it.
    for (TGridItem *item : m_bandSelected)
        if (item->m_selected) {
            item->m_selected = false;
            --m_selectedCount;
        }
    m_bandSelected.clear();
    VisitRows(
        m_bandRect.top(), m_bandRect.bottom(), [](TGridGroup *, const QRect &) {},
        [this](TGridItem *item, const QRect &cell) {
            // VisitRows passes whole rows, so the columns are filtered here. Items already
            // selected are not recorded, or the next move would unselect them.
            if (cell.intersects(m_bandRect) && !item->m_selected) {
                item->m_selected = true;
                ++m_selectedCount;
                m_bandSelected.push_back(item);
            }
        });
    emit SelectionChanged();
}

void TThumbGridModel::EndBand()
{
    m_banding = false;
    // The selection stays; dropping the list makes it permanent as far as later bands are
    // concerned.
    m_bandSelected.clear();
}

} // namespace korvane
