/*
 * Connects the thumbnail grid to a TPicaViewModel, which the constructor creates and hands to the
 * base grid. Item, group and mode calls pass straight on to that model, so the rules for grouping,
 * ordering and lookup live there and not here. The view itself adds showing the list when an item
 * arrives, announcing that item with a signal, and taking the keyboard when the mouse enters.
 */
#include "shared/widgets/PicaView.h"

namespace korvane {

// PicaModel() and PicaModelOf() cast Model() statically, so the model handed over here must stay a
// TPicaViewModel.
TCustomPicaView::TCustomPicaView(QWidget *parent) : TThumbGrid(std::make_unique<TPicaViewModel>(), parent) {}

TItemDataObj *TCustomPicaView::ItemData(const TGridItem *item)
{
    return TPicaViewModel::ItemData(item);
}

TGroupeDataObj *TCustomPicaView::GroupData(const TGridGroup *group)
{
    return TPicaViewModel::GroupData(group);
}

TItemStruct TCustomPicaView::ItemStructOf(const TGridItem *item) const
{
    return TPicaViewModel::ItemStructOf(item);
}

void TCustomPicaView::SetGroupMode(int mode)
{
    PicaModel().SetGroupMode(mode);
}

void TCustomPicaView::SetSortMode(int mode)
{
    PicaModel().SetSortMode(mode);
}

TGridGroup *TCustomPicaView::AddGroup(const TGroupeStruct &group)
{
    return PicaModel().AddGroup(group);
}

TGridGroup *TCustomPicaView::FindOrAddGroup(const TItemStruct &item, bool reuse)
{
    return PicaModel().FindOrAddGroup(item, reuse);
}

TGridItem *TCustomPicaView::AddItem(const TItemStruct &item)
{
    // isHidden() reports the list's own hidden state; a hidden parent alone does not lead to
    // show().
    if (isHidden())
        show();
    TGridItem *added = PicaModel().AddItem(item);
    emit ItemAdded(added);
    return added;
}

void TCustomPicaView::UpdateItem(TGridItem *item, const TItemStruct &values)
{
    PicaModel().UpdateItem(item, values);
}

TGridGroup *TCustomPicaView::FindGroupById(int id) const
{
    return PicaModelOf().FindGroupById(id);
}

TGridGroup *TCustomPicaView::FindGroupByKey(const QString &key) const
{
    // The cast reaches the non-const PicaModel(), which a const method cannot call directly.
    return const_cast<TCustomPicaView *>(this)->PicaModel().FindGroupByKey(key);
}

TGridItem *TCustomPicaView::FindGroupItemById(TGridGroup *group, int id)
{
    return PicaModel().FindGroupItemById(group, id);
}

TGridItem *TCustomPicaView::FindItemById(int id)
{
    return PicaModel().FindItemById(id);
}

TGridItem *TCustomPicaView::FindItemByFileName(const QString &fileName)
{
    return PicaModel().FindItemByFileName(fileName);
}

bool TCustomPicaView::DeleteItemById(int id)
{
    return PicaModel().DeleteItemById(id);
}

void TCustomPicaView::DeleteGroup(const QString &key, int id)
{
    PicaModel().DeleteGroup(key, id);
}

void TCustomPicaView::enterEvent(QEnterEvent *event)
{
    // The list takes the keyboard as soon as the mouse is over it, so the
    // wheel and the keys act on what the user looks at.
    setFocus(Qt::MouseFocusReason);
    TThumbGrid::enterEvent(event);
}

} // namespace korvane
