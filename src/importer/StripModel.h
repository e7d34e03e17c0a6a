#pragma once

#include "importer/StripItemData.h"

#include <QString>

#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace korvane {

// The items and groups of the importer's strip without any widget: groups in
// the order the strip shows them, each with its items in order, and a check
// mark per item. It owns every item and group record; the strip view draws
// from it, the scan and the series grouping fill it.
class TStripModel
{
public:
    TStripModel() = default;
    TStripModel(const TStripModel &) = delete;
    TStripModel &operator=(const TStripModel &) = delete;

    // New items are left unchecked while this is on (the regroup turns it on
    // and puts the remembered marks back itself).
    void SetIgnoreMarks(bool ignore) { m_ignoreMarks = ignore; }
    bool IgnoreMarks() const { return m_ignoreMarks; }

    // With search, the group goes before the first group that lies wholly at
    // or after it (ascending) or wholly at or before it (newest first), else
    // at the end. Without search it goes to the end when ascending, else to
    // the front.
    TStripGroupDataObj *AddGroup(std::unique_ptr<TStripGroupDataObj> group, bool search, bool ascending);
    // A group spanning the two dates (in either order), added as above.
    TStripGroupDataObj *AddTimeGroup(const QString &caption, const QString &path, TDateTime a, TDateTime b, bool search,
                                     bool ascending);
    // Appends the item to the group, or when sorted puts it before the
    // group's first item with a later date. The item's group reference
    // becomes the group; it is checked unless marks are ignored.
    TStripItemDataObj *AddItem(TStripGroupDataObj *group, std::unique_ptr<TStripItemDataObj> item, bool sorted);
    // The group's time range becomes that of its items' dates.
    void UpdateGroupTimes(TStripGroupDataObj *group);
    // Group times are changed here, not on the record, so that the placing
    // of later groups sees them.
    void SetGroupTimes(TStripGroupDataObj *group, TDateTime minTime, TDateTime maxTime);

    void ClearItems();
    // Removes the item with exactly this path; false when there is none.
    bool RemoveItemByFile(const QString &path);
    // Told of each item that RemoveItemByFile is about to free, so that the
    // view showing the model drops its references first: the copy run removes
    // deleted sources straight from the model while the window still handles
    // events (progress, folder watch, painting).
    void SetRemovalListener(std::function<void(TStripItemDataObj *)> listener)
    {
        m_removalListener = std::move(listener);
    }
    // Removes a group with its items.
    void RemoveGroup(TStripGroupDataObj *group);
    void RemoveEmptyGroups();

    int GroupCount() const { return static_cast<int>(m_groups.size()); }
    TStripGroupDataObj *Group(int index) const { return m_groups.at(static_cast<size_t>(index))->Data.get(); }
    int IndexOfGroup(const TStripGroupDataObj *group) const;
    // The group's items in their order in the strip.
    std::vector<TStripItemDataObj *> GroupItems(const TStripGroupDataObj *group) const;
    // Every item, group by group, in the order the strip shows them.
    std::vector<TStripItemDataObj *> Items() const;
    int ItemCount() const;
    bool IsEmpty() const { return ItemCount() == 0; }
    TStripItemDataObj *FindItem(const QString &path) const;

    bool IsChecked(const TStripItemDataObj *item) const;
    void SetChecked(const TStripItemDataObj *item, bool checked);

private:
    struct Entry
    {
        std::unique_ptr<TStripItemDataObj> Data;
        bool Checked = false;
    };
    struct GroupNode
    {
        std::unique_ptr<TStripGroupDataObj> Data;
        std::vector<Entry> Items;
    };

    GroupNode *NodeOf(const TStripGroupDataObj *group) const;
    void WidenBounds(const TStripGroupDataObj &group);
    void RecomputeBounds();
    Entry *EntryOf(const TStripItemDataObj *item) const;

    // A deque: newest-first series groups all go to the front.
    std::deque<std::unique_ptr<GroupNode>> m_groups;
    std::unordered_map<const TStripGroupDataObj *, GroupNode *> m_nodes;
    bool m_ignoreMarks = false;
    // Bounds over all groups (never tighter than the truth): no group starts
    // after the first, none ends before the second.
    TDateTime m_greatestMinTime = -std::numeric_limits<TDateTime>::infinity();
    TDateTime m_leastMaxTime = std::numeric_limits<TDateTime>::infinity();
    std::function<void(TStripItemDataObj *)> m_removalListener;
};

} // namespace korvane
