/*
 * Keeps the thumbnail list's items and groups in step with catalogue records, on top of the
 * general grid model. A record becomes an item in the group that the current group mode yields for
 * it, and that group is made on first need. Two hashes lead from ids to the grid's objects; they
 * own nothing, so the freeing signals connected in the constructor must take entries out before
 * the pointers go stale. Group ids are unique only within one mode, while an item id may occur
 * several times.
 */
#include "shared/PicaViewModel.h"

namespace korvane {

TPicaViewModel::TPicaViewModel(QObject *parent) : TThumbGridModel(parent)
{
    SetGroupCompare([](const TGridGroup *a, const TGridGroup *b) {
        return CompareTextAsciiCase(GroupData(a)->Key, GroupData(b)->Key);
    });
    // The mode is read at each comparison, so SetSortMode only stores the new one and sorts again.
    SetItemCompare([this](const TGridItem *a, const TGridItem *b) {
        return CompareItemsBy(*ItemData(a), *ItemData(b), m_sortMode);
    });
    connect(this, &TThumbGridModel::ItemFreeing, this, &TPicaViewModel::OnItemFreeing);
    connect(this, &TThumbGridModel::GroupFreeing, this, &TPicaViewModel::OnGroupFreeing);
    connect(this, &TThumbGridModel::HotItemChanged, this, [](TGridItem *previous, TGridItem *current) {
        if (previous)
            ItemData(previous)->Hot = false;
        if (current)
            ItemData(current)->Hot = true;
    });
}

// The cast is unchecked: an item added through the inherited AddItem must carry a TItemDataObj
// too, or null.
TItemDataObj *TPicaViewModel::ItemData(const TGridItem *item)
{
    return item ? static_cast<TItemDataObj *>(item->Data()) : nullptr;
}

TGroupeDataObj *TPicaViewModel::GroupData(const TGridGroup *group)
{
    return group ? static_cast<TGroupeDataObj *>(group->Data()) : nullptr;
}

TItemStruct TPicaViewModel::ItemStructOf(const TGridItem *item)
{
    TItemStruct result;
    if (const TItemDataObj *data = ItemData(item)) {
        ItemDataToItemStruct(*data, result);
        // The folder keeps its closing slash: "/a/b/c.jpg" gives "/a/b/"; a path without a slash
        // gives an empty folder.
        const qsizetype slash = data->FullPath.lastIndexOf(QLatin1Char('/'));
        result.FolderName = slash >= 0 ? data->FullPath.left(slash + 1) : QString();
    }
    return result;
}

void TPicaViewModel::SetGroupMode(int mode)
{
    m_groupMode = mode;
    // Ids of different modes overlap (folder 3, rating 3): the groups of the
    // old mode are not candidates for reuse; those left empty go in Regroup.
    m_groupsById.clear();
    // With the hash empty, the first item of each id adds a group and registers it, and later
    // items of that id find it there. The new mode must be stored by then, since GetGroupForItem
    // reads it.
    Regroup([this](TGridItem *item) { return FindOrAddGroup(ItemStructOf(item), true); });
}

void TPicaViewModel::SetSortMode(int mode)
{
    m_sortMode = mode;
    Resort();
}

TGridGroup *TPicaViewModel::AddGroup(const TGroupeStruct &group)
{
    auto data = std::make_unique<TGroupeDataObj>();
    data->Caption = group.Caption;
    data->Key = group.Key;
    data->Id = group.Id;
    BeginUpdate();
    const QString shown = m_captionFormatter ? m_captionFormatter(group) : group.Caption;
    TGridGroup *result = TThumbGridModel::AddGroup(shown, std::move(data));
    EndUpdate();
    // The first group of an id keeps the entry; a later one added without reuse is not found by id
    // until the first is freed.
    if (!m_groupsById.contains(group.Id))
        m_groupsById.insert(group.Id, result);
    return result;
}

TGridGroup *TPicaViewModel::FindOrAddGroup(const TItemStruct &item, bool reuse)
{
    const TGroupeStruct group = GetGroupForItem(item);
    if (reuse) {
        if (TGridGroup *found = m_groupsById.value(group.Id))
            return found;
    }
    return AddGroup(group);
}

TGridItem *TPicaViewModel::AddItem(const TItemStruct &item)
{
    TGridGroup *group = FindOrAddGroup(item, true);
    TGridItem *added = TThumbGridModel::AddItem(group, item.FileName, ItemStructToItemData(item));
    m_itemsById.insert(item.Id, added);
    emit ItemAdded(added);
    return added;
}

void TPicaViewModel::UpdateItem(TGridItem *item, const TItemStruct &values)
{
    TItemDataObj *data = ItemData(item);
    if (!data)
        return;
    const bool hot = data->Hot;
    // Done while data still holds the old id, which is the key of the entry to remove.
    // OnItemFreeing later removes by the id in the data, so hash and data must agree.
    if (data->Id != values.Id) {
        m_itemsById.remove(data->Id, item);
        m_itemsById.insert(values.Id, item);
    }
    *data = *ItemStructToItemData(values);
    // The assignment replaced the whole record, and the mouse may still be over this item.
    data->Hot = hot;
    SetItemCaption(item, values.FileName);
    TGridGroup *target = FindOrAddGroup(values, true);
    // Regroup asks for a group for every item; all but the changed one answer with the group they
    // are in.
    if (target != item->Group())
        Regroup([&](TGridItem *each) { return each == item ? target : each->Group(); });
    else
        ItemChanged(item);
}

TGridGroup *TPicaViewModel::FindGroupById(int id) const
{
    return m_groupsById.value(id);
}

TGridGroup *TPicaViewModel::FindGroupByKey(const QString &key)
{
    // In display order, so that of several groups with one key (equal folder
    // paths, different ids) the first answers every time.
    for (int i = 0; i < GroupCount(); ++i)
        if (CompareTextAsciiCase(GroupData(Group(i))->Key, key) == 0)
            return Group(i);
    return nullptr;
}

TGridItem *TPicaViewModel::FindGroupItemById(TGridGroup *group, int id)
{
    for (TGridItem *item : m_itemsById.values(id))
        if (item->Group() == group)
            return item;
    return nullptr;
}

TGridItem *TPicaViewModel::FindItemById(int id)
{
    // With several items of one id (an image in two categories) the first in
    // display order answers, as a walk over all groups would find it.
    TGridItem *first = nullptr;
    for (auto it = m_itemsById.find(id); it != m_itemsById.end() && it.key() == id; ++it)
        if (!first || ItemBefore(it.value(), first))
            first = it.value();
    return first;
}

TGridItem *TPicaViewModel::FindItemByFileName(const QString &fileName)
{
    // The callback cannot stop the walk, so the null check keeps the first match and skips the
    // remaining comparisons.
    TGridItem *found = nullptr;
    ForEachItem([&](TGridItem *item) {
        if (!found && ItemData(item)->FileName == fileName)
            found = item;
    });
    return found;
}

bool TPicaViewModel::DeleteItemById(int id)
{
    TGridItem *item = FindItemById(id);
    if (!item)
        return false;
    // Fetched before the deletion, after which the item can no longer be asked. A group left empty
    // goes within the same update.
    TGridGroup *group = item->Group();
    BeginUpdate();
    DeleteItem(item);
    if (group->Count() == 0)
        TThumbGridModel::DeleteGroup(group);
    EndUpdate();
    return true;
}

void TPicaViewModel::DeleteGroup(const QString &key, int id)
{
    TGridGroup *group = id == -1 ? FindGroupByKey(key) : FindGroupById(id);
    if (!group)
        return;
    BeginUpdate();
    TThumbGridModel::DeleteGroup(group);
    EndUpdate();
}

void TPicaViewModel::OnItemFreeing(TGridItem *item)
{
    if (const TItemDataObj *data = ItemData(item))
        m_itemsById.remove(data->Id, item);
}

void TPicaViewModel::OnGroupFreeing(TGridGroup *group)
{
    const TGroupeDataObj *data = GroupData(group);
    // A group that does not hold its id's entry leaves the hash alone. After a change from folders
    // to ratings, freeing the old folder group 3 must not remove rating group 3.
    if (!data || m_groupsById.value(data->Id) != group)
        return;
    m_groupsById.remove(data->Id);
    // Another group of the same id (added without reuse) takes its place.
    for (int i = 0; i < GroupCount(); ++i) {
        TGridGroup *other = Group(i);
        if (other != group && GroupData(other)->Id == data->Id) {
            m_groupsById.insert(data->Id, other);
            break;
        }
    }
}

} // namespace korvane
