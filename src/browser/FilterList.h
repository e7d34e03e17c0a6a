#pragma once

#include "shared/ItemStruct.h"

namespace korvane {

// What the item filter needs of a thumbnail list: its items in list order
// with their catalogue values, the group of each item, and the visibility of
// items and groups. The thumbnail view implements it over its grid; items and
// groups are named by their positions, which stay put while the filter runs,
// since it never yields to the event loop.
class TFilterList
{
public:
    virtual ~TFilterList() = default;

    virtual int FilterItemCount() const = 0;
    virtual TItemStruct FilterItemValues(int item) const = 0;
    virtual bool FilterItemVisible(int item) const = 0;
    virtual void SetFilterItemVisible(int item, bool visible) = 0;
    // The item's group, or -1 when the list is not grouped.
    virtual int FilterItemGroup(int item) const = 0;

    virtual int FilterGroupItemCount(int group) const = 0;
    // Kept by the list as items change: a scan of the group per hidden item
    // would make filtering a large group quadratic.
    virtual int FilterGroupVisibleCount(int group) const = 0;
    virtual bool FilterGroupVisible(int group) const = 0;
    virtual void SetFilterGroupVisible(int group, bool visible) = 0;

    // A batch of visibility changes is drawn once, at its end.
    virtual void BeginFilterUpdate() = 0;
    virtual void EndFilterUpdate() = 0;
    // After an application: the view shows the number of visible items in
    // its status line and its empty-view hint when nothing is visible.
    virtual void FilterApplied() = 0;
};

} // namespace korvane
