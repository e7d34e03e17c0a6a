/*
 * Holds its entries in four parallel vectors, where one index stands for one entry; Add, Clear and
 * Delete change all four alike to keep that true. Add accepts duplicates, and look-ups scan from
 * the front, so a later duplicate stays hidden until the earlier one is deleted.
 */
#include "shared/IntegerList.h"

namespace korvane {

void TIntegerList::Add(int id, const QString &name, int value, bool flag)
{
    m_ids.push_back(id);
    m_names.push_back(name);
    m_values.push_back(value);
    m_flags.push_back(flag);
}

void TIntegerList::Clear()
{
    m_ids.clear();
    m_names.clear();
    m_values.clear();
    m_flags.clear();
}

void TIntegerList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    const auto at = static_cast<std::ptrdiff_t>(index);
    // Later entries move down by one: after Delete(1), the former entry 2 is entry 1. A loop that
    // deletes should run backwards.
    m_ids.erase(m_ids.begin() + at);
    m_names.erase(m_names.begin() + at);
    m_values.erase(m_values.begin() + at);
    m_flags.erase(m_flags.begin() + at);
}

int TIntegerList::IndexOfId(int id) const
{
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id)
            return static_cast<int>(i);
    return -1;
}

int TIntegerList::IndexOfName(const QString &name) const
{
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == name)
            return static_cast<int>(i);
    return -1;
}

int TIntegerList::IdByName(const QString &name) const
{
    const int index = IndexOfName(name);
    return index < 0 ? -1 : GetId(index);
}

int TIntegerList::ValueById(int id) const
{
    const int index = IndexOfId(id);
    // A stored value of -1 looks the same as a missing id; IndexOfId tells them apart.
    return index < 0 ? -1 : GetValue(index);
}

bool TIntegerList::FlagById(int id) const
{
    const int index = IndexOfId(id);
    return index >= 0 && GetFlag(index);
}

QString TIntegerList::NameById(int id) const
{
    const int index = IndexOfId(id);
    return index < 0 ? QString() : GetName(index);
}

} // namespace korvane
