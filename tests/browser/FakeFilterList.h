/*
 * Keeps items and groups in memory behind the list interface that an item filter drives, so a test
 * can read back what was shown or hidden. Add links both sides: the item stores its group number
 * and the group stores the item's index. The visible flags of items and of groups are separate,
 * and nothing here updates one from the other.
 */
#pragma once

#include "browser/FilterList.h"

#include <QStringList>

#include <string>
#include <vector>

namespace korvane::test {

// A list of items in groups, as a thumbnail view holds them.
class TFakeList : public TFilterList
{
public:
    struct TEntry
    {
        TItemStruct Values;
        int Group = -1;
        bool Visible = true;
    };

    int Add(const TItemStruct &values, int group = -1)
    {
        m_items.push_back({values, group, true});
        // Group -1 leaves the item ungrouped. A number past the end grows the list, so a first
        // item in group 2 also creates groups 0 and 1, empty and visible.
        if (group >= 0) {
            if (group >= static_cast<int>(m_groups.size()))
                m_groups.resize(group + 1);
            m_groups[group].Items.push_back(static_cast<int>(m_items.size()) - 1);
        }
        return static_cast<int>(m_items.size()) - 1;
    }
    void HideGroup(int group) { m_groups[group].Visible = false; }
    void HideItem(int item) { m_items[item].Visible = false; }

    int FilterItemCount() const override { return static_cast<int>(m_items.size()); }
    TItemStruct FilterItemValues(int item) const override { return m_items.at(item).Values; }
    bool FilterItemVisible(int item) const override { return m_items.at(item).Visible; }
    void SetFilterItemVisible(int item, bool visible) override { m_items.at(item).Visible = visible; }
    int FilterItemGroup(int item) const override { return m_items.at(item).Group; }
    int FilterGroupItemCount(int group) const override { return static_cast<int>(m_groups.at(group).Items.size()); }
    // Counts item flags only, so a hidden group can still report visible items.
    int FilterGroupVisibleCount(int group) const override
    {
        int count = 0;
        for (int item : m_groups.at(group).Items)
            count += m_items.at(item).Visible ? 1 : 0;
        return count;
    }
    bool FilterGroupVisible(int group) const override { return m_groups.at(group).Visible; }
    void SetFilterGroupVisible(int group, bool visible) override { m_groups.at(group).Visible = visible; }
    // Depth is back at 0 when each begin has had its end; Batches counts the ends.
    void BeginFilterUpdate() override { ++Depth; }
    void EndFilterUpdate() override
    {
        --Depth;
        ++Batches;
    }
    void FilterApplied() override {}

    // The visible items' names, in list order.
    std::string Shown() const
    {
        QStringList names;
        for (const TEntry &entry : m_items)
            if (entry.Visible)
                names << entry.Values.FileName;
        return names.join(QLatin1Char(' ')).toStdString();
    }

    int Depth = 0;
    int Batches = 0;

private:
    struct TGroup
    {
        std::vector<int> Items;
        bool Visible = true;
    };
    std::vector<TEntry> m_items;
    std::vector<TGroup> m_groups;
};

// Takes the name after the last slash, so "/sea/a.jpg" gives "a.jpg".
inline TItemStruct Item(const QString &fullPath)
{
    TItemStruct item;
    item.FullPath = fullPath;
    item.FileName = fullPath.section(QLatin1Char('/'), -1);
    return item;
}

} // namespace korvane::test
