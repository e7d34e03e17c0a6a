#include "importer/StripModel.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace korvane {

TStripGroupDataObj *TStripModel::AddGroup(std::unique_ptr<TStripGroupDataObj> group, bool search, bool ascending)
{
    auto node = std::make_unique<GroupNode>();
    node->Data = std::move(group);
    TStripGroupDataObj *data = node->Data.get();
    auto place = ascending ? m_groups.end() : m_groups.begin();
    // Series groups arrive in time order, each beyond all before it; the
    // bounds answer "no group matches" for them without a pass over every
    // group, which would make grouping a large card quadratic.
    const bool beyondAll = ascending ? m_greatestMinTime < data->MaxTime : m_leastMaxTime > data->MinTime;
    if (search && beyondAll) {
        place = m_groups.end();
    } else if (search) {
        // Newest first mirrors oldest first: the group goes before the first
        // one that lies wholly on its far side, else at the end. (Going
        // before the first newer group would put an older folder at the top.)
        const auto match = std::find_if(m_groups.begin(), m_groups.end(), [&](const auto &other) {
            const TStripGroupDataObj &o = *other->Data;
            return ascending ? o.MinTime >= data->MaxTime : o.MaxTime <= data->MinTime;
        });
        place = match;
    }
    m_nodes[data] = node.get();
    m_groups.insert(place, std::move(node));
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
    GroupNode *node = NodeOf(group);
    if (!node)
        throw std::invalid_argument("TStripModel::AddItem: the group is not in this strip");
    auto place = node->Items.end();
    if (sorted)
        place = std::find_if(node->Items.begin(), node->Items.end(),
                             [&](const Entry &e) { return e.Data->Date > item->Date; });
    item->Group = group;
    TStripItemDataObj *data = item.get();
    node->Items.insert(place, Entry{std::move(item), !m_ignoreMarks});
    return data;
}

void TStripModel::UpdateGroupTimes(TStripGroupDataObj *group)
{
    const GroupNode *node = NodeOf(group);
    if (!node || node->Items.empty())
        return;
    const auto [lo, hi] =
        std::minmax_element(node->Items.begin(), node->Items.end(),
                            [](const Entry &a, const Entry &b) { return a.Data->Date < b.Data->Date; });
    SetGroupTimes(group, lo->Data->Date, hi->Data->Date);
}

void TStripModel::SetGroupTimes(TStripGroupDataObj *group, TDateTime minTime, TDateTime maxTime)
{
    group->MinTime = minTime;
    group->MaxTime = maxTime;
    WidenBounds(*group);
}

void TStripModel::WidenBounds(const TStripGroupDataObj &group)
{
    m_greatestMinTime = std::max(m_greatestMinTime, group.MinTime);
    m_leastMaxTime = std::min(m_leastMaxTime, group.MaxTime);
}

void TStripModel::RecomputeBounds()
{
    m_greatestMinTime = -std::numeric_limits<TDateTime>::infinity();
    m_leastMaxTime = std::numeric_limits<TDateTime>::infinity();
    for (const auto &node : m_groups)
        WidenBounds(*node->Data);
}

void TStripModel::ClearItems()
{
    m_nodes.clear();
    m_groups.clear();
    RecomputeBounds();
}

bool TStripModel::RemoveItemByFile(const QString &path)
{
    for (const auto &node : m_groups) {
        const auto it =
            std::find_if(node->Items.begin(), node->Items.end(), [&](const Entry &e) { return e.Data->Path == path; });
        if (it != node->Items.end()) {
            if (m_removalListener)
                m_removalListener(it->Data.get());
            node->Items.erase(it);
            return true;
        }
    }
    return false;
}

void TStripModel::RemoveGroup(TStripGroupDataObj *group)
{
    const auto it =
        std::find_if(m_groups.begin(), m_groups.end(), [&](const auto &node) { return node->Data.get() == group; });
    if (it == m_groups.end())
        return;
    m_nodes.erase(group);
    m_groups.erase(it);
}

void TStripModel::RemoveEmptyGroups()
{
    for (const auto &node : m_groups)
        if (node->Items.empty())
            m_nodes.erase(node->Data.get());
    std::erase_if(m_groups, [](const auto &node) { return node->Items.empty(); });
}

int TStripModel::IndexOfGroup(const TStripGroupDataObj *group) const
{
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i]->Data.get() == group)
            return static_cast<int>(i);
    return -1;
}

std::vector<TStripItemDataObj *> TStripModel::GroupItems(const TStripGroupDataObj *group) const
{
    std::vector<TStripItemDataObj *> result;
    if (const GroupNode *node = NodeOf(group))
        for (const Entry &e : node->Items)
            result.push_back(e.Data.get());
    return result;
}

std::vector<TStripItemDataObj *> TStripModel::Items() const
{
    std::vector<TStripItemDataObj *> result;
    for (const auto &node : m_groups)
        for (const Entry &e : node->Items)
            result.push_back(e.Data.get());
    return result;
}

int TStripModel::ItemCount() const
{
    size_t count = 0;
    for (const auto &node : m_groups)
        count += node->Items.size();
    return static_cast<int>(count);
}

TStripItemDataObj *TStripModel::FindItem(const QString &path) const
{
    for (const auto &node : m_groups)
        for (const Entry &e : node->Items)
            if (e.Data->Path == path)
                return e.Data.get();
    return nullptr;
}

bool TStripModel::IsChecked(const TStripItemDataObj *item) const
{
    const Entry *entry = EntryOf(item);
    return entry && entry->Checked;
}

void TStripModel::SetChecked(const TStripItemDataObj *item, bool checked)
{
    if (Entry *entry = EntryOf(item))
        entry->Checked = checked;
}

TStripModel::GroupNode *TStripModel::NodeOf(const TStripGroupDataObj *group) const
{
    const auto it = m_nodes.find(group);
    return it == m_nodes.end() ? nullptr : it->second;
}

TStripModel::Entry *TStripModel::EntryOf(const TStripItemDataObj *item) const
{
    if (!item)
        return nullptr;
    GroupNode *node = NodeOf(item->Group);
    if (!node)
        return nullptr;
    const auto it =
        std::find_if(node->Items.begin(), node->Items.end(), [&](const Entry &e) { return e.Data.get() == item; });
    return it == node->Items.end() ? nullptr : &*it;
}

} // namespace korvane
