/*
 * Presents a view's items and groups to a filter as plain indices, so the filter can read values
 * and switch visibility without holding grid pointers. The outermost begin of a batch records item
 * and group pointers in parallel lists, and the indices passed afterwards refer to that snapshot.
 * The matching end drops it, so indices must not be kept beyond the batch. A single item can also
 * be tested on its own through a temporary list of one.
 */
#include "browser/widgets/PicaViewFilterList.h"

#include "browser/ItemFilter.h"
#include "shared/widgets/PicaView.h"

namespace korvane {

TPicaViewFilterList::TPicaViewFilterList(TCustomPicaView &view, std::function<void()> applied)
    : m_view(view), m_applied(std::move(applied))
{
}

bool TPicaViewFilterList::MatchOne(TItemFilter &filter, TGridItem *item)
{
    if (!item)
        return false;
    // A batch in progress keeps its snapshot; the item is tested on its own.
    std::vector<TGridItem *> items;
    std::vector<int> itemGroups;
    std::vector<TGridGroup *> groups;
    items.swap(m_items);
    itemGroups.swap(m_itemGroups);
    groups.swap(m_groups);
    Take(item);
    // Index 0 is the item just taken, the sole entry while the batch lists are parked in the
    // locals.
    const bool result = filter.Matches(*this, 0);
    m_items.swap(items);
    m_itemGroups.swap(itemGroups);
    m_groups.swap(groups);
    return result;
}

void TPicaViewFilterList::Take(TGridItem *item)
{
    // Compares with the last group only, so items must arrive group by group: A, A, B gives group
    // indices 0, 0, 1, but A, B, A would enter A twice.
    if (m_groups.empty() || m_groups.back() != item->Group())
        m_groups.push_back(item->Group());
    m_items.push_back(item);
    m_itemGroups.push_back(static_cast<int>(m_groups.size()) - 1);
}

void TPicaViewFilterList::Forget()
{
    m_items.clear();
    m_itemGroups.clear();
    m_groups.clear();
}

int TPicaViewFilterList::FilterItemCount() const
{
    return static_cast<int>(m_items.size());
}

TItemStruct TPicaViewFilterList::FilterItemValues(int item) const
{
    return m_view.ItemStructOf(m_items[static_cast<size_t>(item)]);
}

bool TPicaViewFilterList::FilterItemVisible(int item) const
{
    return m_items[static_cast<size_t>(item)]->Visible();
}

void TPicaViewFilterList::SetFilterItemVisible(int item, bool visible)
{
    m_view.SetItemVisible(m_items[static_cast<size_t>(item)], visible);
}

int TPicaViewFilterList::FilterItemGroup(int item) const
{
    return m_itemGroups[static_cast<size_t>(item)];
}

int TPicaViewFilterList::FilterGroupItemCount(int group) const
{
    // Asks the group itself, so a one-item test is not limited to its single snapshot entry here.
    return m_groups[static_cast<size_t>(group)]->Count();
}

int TPicaViewFilterList::FilterGroupVisibleCount(int group) const
{
    return m_groups[static_cast<size_t>(group)]->VisibleCount();
}

bool TPicaViewFilterList::FilterGroupVisible(int group) const
{
    return m_groups[static_cast<size_t>(group)]->Visible();
}

void TPicaViewFilterList::SetFilterGroupVisible(int group, bool visible)
{
    m_view.Model().SetGroupVisible(m_groups[static_cast<size_t>(group)], visible);
}

void TPicaViewFilterList::BeginFilterUpdate()
{
    // A nested begin keeps the existing snapshot, so indices already in use stay valid.
    if (m_depth++ == 0) {
        Forget();
        m_items.reserve(static_cast<size_t>(m_view.ItemCount()));
        m_itemGroups.reserve(static_cast<size_t>(m_view.ItemCount()));
        m_view.ForEachItem([this](TGridItem *item) { Take(item); });
    }
    m_view.BeginUpdate();
}

void TPicaViewFilterList::EndFilterUpdate()
{
    m_view.EndUpdate();
    if (m_depth > 0 && --m_depth == 0)
        Forget();
}

void TPicaViewFilterList::FilterApplied()
{
    if (m_applied)
        m_applied();
}

} // namespace korvane
