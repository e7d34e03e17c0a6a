#include "shared/widgets/PicaView.h"

namespace korvane {

TCustomPicaView::TCustomPicaView(QWidget *parent) : TThumbGrid(parent)
{
    SetGroupCompare([](const TGridGroup *a, const TGridGroup *b) {
        return CompareTextAsciiCase(GroupData(a)->Key, GroupData(b)->Key);
    });
    SetItemCompare([this](const TGridItem *a, const TGridItem *b) {
        return CompareItemsBy(*ItemData(a), *ItemData(b), m_sortMode);
    });
    connect(this, &TThumbGrid::ItemFreeing, this, &TCustomPicaView::OnItemFreeing);
    connect(this, &TThumbGrid::GroupFreeing, this, &TCustomPicaView::OnGroupFreeing);
    connect(this, &TThumbGrid::HotItemChanged, this, [](TGridItem *previous, TGridItem *current) {
        if (previous)
            ItemData(previous)->Hot = false;
        if (current)
            ItemData(current)->Hot = true;
    });
}

TItemDataObj *TCustomPicaView::ItemData(const TGridItem *item)
{
    return item ? static_cast<TItemDataObj *>(item->Data()) : nullptr;
}

TGroupeDataObj *TCustomPicaView::GroupData(const TGridGroup *group)
{
    return group ? static_cast<TGroupeDataObj *>(group->Data()) : nullptr;
}

TItemStruct TCustomPicaView::ItemStructOf(const TGridItem *item) const
{
    TItemStruct result;
    if (const TItemDataObj *data = ItemData(item)) {
        ItemDataToItemStruct(*data, result);
        const qsizetype slash = data->FullPath.lastIndexOf(QLatin1Char('/'));
        result.FolderName = slash >= 0 ? data->FullPath.left(slash + 1) : QString();
    }
    return result;
}

void TCustomPicaView::SetGroupMode(int mode)
{
    m_groupMode = mode;
    // Ids of different modes overlap (folder 3, rating 3): the groups of the
    // old mode are not candidates for reuse; those left empty go in Regroup.
    m_groupsById.clear();
    Regroup([this](TGridItem *item) { return FindOrAddGroup(ItemStructOf(item), true); });
}

void TCustomPicaView::SetSortMode(int mode)
{
    m_sortMode = mode;
    Resort();
}

TGridGroup *TCustomPicaView::AddGroup(const TGroupeStruct &group)
{
    auto data = std::make_unique<TGroupeDataObj>();
    data->Caption = group.Caption;
    data->Key = group.Key;
    data->Id = group.Id;
    BeginUpdate();
    TGridGroup *result = TThumbGrid::AddGroup(group.Caption, std::move(data));
    EndUpdate();
    if (!m_groupsById.contains(group.Id))
        m_groupsById.insert(group.Id, result);
    return result;
}

TGridGroup *TCustomPicaView::FindOrAddGroup(const TItemStruct &item, bool reuse)
{
    const TGroupeStruct group = GetGroupForItem(item);
    if (reuse) {
        if (TGridGroup *found = m_groupsById.value(group.Id))
            return found;
    }
    return AddGroup(group);
}

TGridItem *TCustomPicaView::AddItem(const TItemStruct &item)
{
    if (isHidden())
        show();
    TGridGroup *group = FindOrAddGroup(item, true);
    TGridItem *added = TThumbGrid::AddItem(group, item.FileName, ItemStructToItemData(item));
    m_itemsById.insert(item.Id, added);
    emit ItemAdded(added);
    return added;
}

void TCustomPicaView::UpdateItem(TGridItem *item, const TItemStruct &values)
{
    TItemDataObj *data = ItemData(item);
    if (!data)
        return;
    const bool hot = data->Hot;
    if (data->Id != values.Id) {
        m_itemsById.remove(data->Id, item);
        m_itemsById.insert(values.Id, item);
    }
    *data = *ItemStructToItemData(values);
    data->Hot = hot;
    SetItemCaption(item, values.FileName);
    TGridGroup *target = FindOrAddGroup(values, true);
    if (target != item->Group())
        Regroup([&](TGridItem *each) { return each == item ? target : each->Group(); });
    else
        ItemChanged(item);
}

TGridGroup *TCustomPicaView::FindGroupById(int id) const
{
    return m_groupsById.value(id);
}

TGridGroup *TCustomPicaView::FindGroupByKey(const QString &key) const
{
    // In display order, so that of several groups with one key (equal folder
    // paths, different ids) the first answers every time.
    auto *self = const_cast<TCustomPicaView *>(this);
    for (int i = 0; i < self->GroupCount(); ++i)
        if (CompareTextAsciiCase(GroupData(self->Group(i))->Key, key) == 0)
            return self->Group(i);
    return nullptr;
}

TGridItem *TCustomPicaView::FindGroupItemById(TGridGroup *group, int id)
{
    for (TGridItem *item : m_itemsById.values(id))
        if (item->Group() == group)
            return item;
    return nullptr;
}

TGridItem *TCustomPicaView::FindItemById(int id)
{
    // With several items of one id (an image in two categories) the first in
    // display order answers, as a walk over all groups would find it.
    TGridItem *first = nullptr;
    for (auto it = m_itemsById.find(id); it != m_itemsById.end() && it.key() == id; ++it)
        if (!first || ItemBefore(it.value(), first))
            first = it.value();
    return first;
}

TGridItem *TCustomPicaView::FindItemByFileName(const QString &fileName)
{
    TGridItem *found = nullptr;
    ForEachItem([&](TGridItem *item) {
        if (!found && ItemData(item)->FileName == fileName)
            found = item;
    });
    return found;
}

bool TCustomPicaView::DeleteItemById(int id)
{
    TGridItem *item = FindItemById(id);
    if (!item)
        return false;
    TGridGroup *group = item->Group();
    BeginUpdate();
    DeleteItem(item);
    if (group->Count() == 0)
        TThumbGrid::DeleteGroup(group);
    EndUpdate();
    return true;
}

void TCustomPicaView::DeleteGroup(const QString &key, int id)
{
    TGridGroup *group = id == -1 ? FindGroupByKey(key) : FindGroupById(id);
    if (!group)
        return;
    BeginUpdate();
    TThumbGrid::DeleteGroup(group);
    EndUpdate();
}

void TCustomPicaView::OnItemFreeing(TGridItem *item)
{
    if (const TItemDataObj *data = ItemData(item))
        m_itemsById.remove(data->Id, item);
}

void TCustomPicaView::OnGroupFreeing(TGridGroup *group)
{
    const TGroupeDataObj *data = GroupData(group);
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

void TCustomPicaView::enterEvent(QEnterEvent *event)
{
    // The list takes the keyboard as soon as the mouse is over it, so the
    // wheel and the keys act on what the user looks at.
    setFocus(Qt::MouseFocusReason);
    TThumbGrid::enterEvent(event);
}

} // namespace korvane
