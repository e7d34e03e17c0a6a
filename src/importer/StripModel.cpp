/*
 * Keeps the importer strip's pictures and groups as records that the thumbnail grid itself owns.
 * Callers hand records in by unique_ptr and go on working with raw pointers; two hashes lead from
 * a group record or a file path back to the grid's object, and the freeing signals take the
 * entries out again. Two time bounds over the groups let AddGroup skip its scan. Names edited on a
 * record reach the grid only through RefreshCaptions, and time changes must go through
 * SetGroupTimes, or the bounds miss them.
 */
#include "importer/StripModel.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace korvane {

// What the grid hangs on an item and a group: the records themselves, freed
// with them.
class TStripModel::TItemRecord : public TGridData
{
public:
    explicit TItemRecord(std::unique_ptr<TStripItemDataObj> data) : Data(std::move(data)) {}
    std::unique_ptr<TStripItemDataObj> Data;
};

class TStripModel::TGroupRecord : public TGridData
{
public:
    explicit TGroupRecord(std::unique_ptr<TStripGroupDataObj> data) : Data(std::move(data)) {}
    std::unique_ptr<TStripGroupDataObj> Data;
};

TStripModel::TStripModel(QObject *parent) : TThumbGridModel(parent)
{
    // Both handlers read the record off the grid object, so they rely on the signal coming while
    // the record is still attached.
    connect(this, &TThumbGridModel::GroupFreeing, this,
            [this](TGridGroup *group) { m_gridGroups.remove(GroupData(group)); });
    connect(this, &TThumbGridModel::ItemFreeing, this, [this](TGridItem *item) {
        // With two items of one path, the entry names the one added last. Freeing the earlier one
        // must leave that entry alone, hence the comparison with the item itself.
        if (const TStripItemDataObj *data = ItemData(item))
            if (const auto it = m_byPath.constFind(data->Path); it != m_byPath.cend() && *it == item)
                m_byPath.erase(it);
    });
}

TStripItemDataObj *TStripModel::ItemData(const TGridItem *item)
{
    // A null item, or one carrying other data, ends as null here, so callers test the result
    // instead of the item.
    const auto *record = item ? dynamic_cast<const TItemRecord *>(item->Data()) : nullptr;
    return record ? record->Data.get() : nullptr;
}

TStripGroupDataObj *TStripModel::GroupData(const TGridGroup *group)
{
    const auto *record = group ? dynamic_cast<const TGroupRecord *>(group->Data()) : nullptr;
    return record ? record->Data.get() : nullptr;
}

TGridGroup *TStripModel::GridGroup(const TStripGroupDataObj *group) const
{
    // The pointer is only a hash key here and is not followed; an unknown group gives null.
    return group ? m_gridGroups.value(group) : nullptr;
}

// Reads Path and Group from the record, so unlike GridGroup it needs a record that is still alive.
TGridItem *TStripModel::GridItem(const TStripItemDataObj *item) const
{
    if (!item)
        return nullptr;
    // The path finds it at once; only a copy of a record (or a second item
    // of one file) is looked for along its group.
    if (TGridItem *byPath = m_byPath.value(item->Path); byPath && ItemData(byPath) == item)
        return byPath;
    TGridGroup *group = GridGroup(item->Group);
    if (!group)
        return nullptr;
    for (int i = 0; i < group->Count(); ++i) {
        TGridItem *gridItem = Grid().GroupItem(group, i);
        if (ItemData(gridItem) == item)
            return gridItem;
    }
    return nullptr;
}

TStripGroupDataObj *TStripModel::AddGroup(std::unique_ptr<TStripGroupDataObj> group, bool search, bool ascending)
{
    // Taken before the move below empties group; the record keeps its address when the grid takes
    // it over.
    TStripGroupDataObj *data = group.get();
    int position = ascending ? -1 : 0;
    // Series groups arrive in time order, each beyond all before it; the
    // bounds answer "no group matches" for them without a pass over every
    // group, which would make grouping a large card quadratic.
    const bool beyondAll = ascending ? m_greatestMinTime < data->MaxTime : m_leastMaxTime > data->MinTime;
    if (search) {
        position = -1;
        // Newest first mirrors oldest first: the group goes before the first
        // one that lies wholly on its far side, else at the end. (Going
        // before the first newer group would put an older folder at the top.)
        for (int g = 0; !beyondAll && g < GroupCount(); ++g) {
            const TStripGroupDataObj &o = *Group(g);
            // Ascending, with groups 1-2 and 5-6 in place, a group 3-4 passes the first (1 >= 4
            // fails) and stops at the second (5 >= 4), so it lands at index 1. Newest first, with
            // 5-6 before 1-2, 6 <= 3 fails and 2 <= 3 holds: index 1 again. Ranges that merely
            // touch count as apart.
            if (ascending ? o.MinTime >= data->MaxTime : o.MaxTime <= data->MinTime) {
                position = g;
                break;
            }
        }
    }
    m_gridGroups.insert(
        data, TThumbGridModel::AddGroup(data->Caption, std::make_unique<TGroupRecord>(std::move(group)), position));
    WidenBounds(*data);
    return data;
}

TStripGroupDataObj *TStripModel::AddTimeGroup(const QString &caption, const QString &path, TDateTime a, TDateTime b,
                                              bool search, bool ascending)
{
    auto group = std::make_unique<TStripGroupDataObj>();
    group->Caption = caption;
    group->Path = path;
    group->MinTime = std::min(a, b);
    group->MaxTime = std::max(a, b);
    return AddGroup(std::move(group), search, ascending);
}

TStripItemDataObj *TStripModel::AddItem(TStripGroupDataObj *group, std::unique_ptr<TStripItemDataObj> item, bool sorted)
{
    TGridGroup *gridGroup = GridGroup(group);
    if (!gridGroup)
        throw std::invalid_argument("TStripModel::AddItem: the group is not in this strip");
    int position = -1;
    // The comparison is strict, so an item goes after those of the same date: 3 added to 1, 3, 5
    // lands at index 2. Stopping at the first later date gives a sorted group only if it was in
    // date order before.
    for (int i = 0; sorted && i < gridGroup->Count(); ++i)
        if (ItemData(GroupItem(gridGroup, i))->Date > item->Date) {
            position = i;
            break;
        }
    // Group and the raw pointer are set while item still holds the record, which the next
    // statement moves into the grid.
    item->Group = group;
    TStripItemDataObj *data = item.get();
    TGridItem *gridItem =
        TThumbGridModel::AddItem(gridGroup, data->DestName, std::make_unique<TItemRecord>(std::move(item)), position);
    // A second item of the same path takes over the entry; GridItem then finds the earlier one
    // along its group.
    m_byPath.insert(data->Path, gridItem);
    if (!m_ignoreMarks)
        TThumbGridModel::SetChecked(gridItem, true);
    return data;
}

void TStripModel::UpdateGroupTimes(TStripGroupDataObj *group)
{
    const std::vector<TStripItemDataObj *> items = GroupItems(group);
    // An empty group keeps the range it had.
    if (items.empty())
        return;
    // Finds both ends in one pass, whatever the item order: dates 4, 2, 7 make the range 2 to 7.
    const auto [lo, hi] =
        std::minmax_element(items.begin(), items.end(),
                            [](const TStripItemDataObj *a, const TStripItemDataObj *b) { return a->Date < b->Date; });
    SetGroupTimes(group, (*lo)->Date, (*hi)->Date);
}

void TStripModel::SetGroupTimes(TStripGroupDataObj *group, TDateTime minTime, TDateTime maxTime)
{
    group->MinTime = minTime;
    group->MaxTime = maxTime;
    // The bounds only widen, so after a range shrinks they may be looser than the groups. That can
    // cost AddGroup a needless scan but not a wrong place, since it skips the scan only when the
    // bound rules out a match.
    WidenBounds(*group);
}

void TStripModel::RefreshCaptions()
{
    BeginUpdate();
    for (int g = 0; g < GroupCount(); ++g) {
        TGridGroup *group = TThumbGridModel::Group(g);
        if (const TStripGroupDataObj *data = GroupData(group); data && group->Caption() != data->Caption)
            SetGroupCaption(group, data->Caption);
        for (int i = 0; i < group->Count(); ++i) {
            TGridItem *item = GroupItem(group, i);
            if (const TStripItemDataObj *data = ItemData(item); data && item->Caption() != data->DestName)
                SetItemCaption(item, data->DestName);
        }
    }
    EndUpdate();
}

void TStripModel::WidenBounds(const TStripGroupDataObj &group)
{
    m_greatestMinTime = std::max(m_greatestMinTime, group.MinTime);
    m_leastMaxTime = std::min(m_leastMaxTime, group.MaxTime);
}

void TStripModel::RecomputeBounds()
{
    // With no groups the bounds stay infinite, and AddGroup takes a group with finite times as
    // beyond all.
    m_greatestMinTime = -std::numeric_limits<TDateTime>::infinity();
    m_leastMaxTime = std::numeric_limits<TDateTime>::infinity();
    for (int g = 0; g < GroupCount(); ++g)
        WidenBounds(*Group(g));
}

void TStripModel::ClearItems()
{
    Clear();
    RecomputeBounds();
}

bool TStripModel::RemoveItemByFile(const QString &path)
{
    TGridItem *item = m_byPath.value(path);
    if (!item)
        return false;
    // The ItemFreeing handler drops the m_byPath entry, so it is not erased here.
    DeleteItem(item);
    return true;
}

void TStripModel::RemoveGroup(TStripGroupDataObj *group)
{
    if (TGridGroup *gridGroup = GridGroup(group))
        DeleteGroup(gridGroup);
}

void TStripModel::RemoveEmptyGroups()
{
    // Collected first, because deleting during the walk would shift the indexes still to come.
    std::vector<TGridGroup *> empty;
    for (int g = 0; g < GroupCount(); ++g)
        if (TGridGroup *group = TThumbGridModel::Group(g); group->Count() == 0)
            empty.push_back(group);
    for (TGridGroup *group : empty)
        DeleteGroup(group);
}

TStripGroupDataObj *TStripModel::Group(int index)
{
    return GroupData(TThumbGridModel::Group(index));
}

TStripGroupDataObj *TStripModel::Group(int index) const
{
    return GroupData(Grid().Group(index));
}

int TStripModel::IndexOfGroup(const TStripGroupDataObj *group) const
{
    for (int g = 0; g < GroupCount(); ++g)
        if (Group(g) == group)
            return g;
    return -1;
}

std::vector<TStripItemDataObj *> TStripModel::GroupItems(const TStripGroupDataObj *group) const
{
    // Stays empty for a group outside the strip, which makes UpdateGroupTimes do nothing for it.
    std::vector<TStripItemDataObj *> result;
    if (TGridGroup *gridGroup = GridGroup(group))
        for (int i = 0; i < gridGroup->Count(); ++i)
            result.push_back(ItemData(Grid().GroupItem(gridGroup, i)));
    return result;
}

std::vector<TStripItemDataObj *> TStripModel::Items() const
{
    std::vector<TStripItemDataObj *> result;
    result.reserve(static_cast<size_t>(ItemCount()));
    Grid().ForEachItem([&](TGridItem *item) { result.push_back(ItemData(item)); });
    return result;
}

TStripItemDataObj *TStripModel::FindItem(const QString &path) const
{
    return ItemData(m_byPath.value(path));
}

bool TStripModel::IsChecked(const TStripItemDataObj *item) const
{
    const TGridItem *gridItem = GridItem(item);
    return gridItem && gridItem->Checked();
}

void TStripModel::SetChecked(const TStripItemDataObj *item, bool checked)
{
    if (TGridItem *gridItem = GridItem(item))
        TThumbGridModel::SetChecked(gridItem, checked);
}

} // namespace korvane
