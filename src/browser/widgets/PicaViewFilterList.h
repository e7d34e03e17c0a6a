#pragma once

#include "browser/FilterList.h"

#include <functional>
#include <vector>

namespace korvane {

class TCustomPicaView;
class TGridGroup;
class TGridItem;
class TItemFilter;

// The thumbnail list as the item filter sees it. Positions name the items and
// groups of a snapshot taken when a batch begins, in display order, so that
// the order the list restores lazily cannot move an item under the filter.
// The groups count their visible items themselves, which keeps an
// application linear in the number of items.
class TPicaViewFilterList : public TFilterList
{
public:
    // applied runs after each application (the view's status line and hint).
    TPicaViewFilterList(TCustomPicaView &view, std::function<void()> applied);

    // Tests one item alone, as one that arrives while a criterion is active.
    bool MatchOne(TItemFilter &filter, TGridItem *item);

    int FilterItemCount() const override;
    TItemStruct FilterItemValues(int item) const override;
    bool FilterItemVisible(int item) const override;
    void SetFilterItemVisible(int item, bool visible) override;
    int FilterItemGroup(int item) const override;
    int FilterGroupItemCount(int group) const override;
    int FilterGroupVisibleCount(int group) const override;
    bool FilterGroupVisible(int group) const override;
    void SetFilterGroupVisible(int group, bool visible) override;
    void BeginFilterUpdate() override;
    void EndFilterUpdate() override;
    void FilterApplied() override;

private:
    void Take(TGridItem *item);
    void Forget();

    TCustomPicaView &m_view;
    std::function<void()> m_applied;
    std::vector<TGridItem *> m_items;
    std::vector<int> m_itemGroups;
    std::vector<TGridGroup *> m_groups;
    int m_depth = 0;
};

} // namespace korvane
