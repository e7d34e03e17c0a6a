#pragma once

#include <QString>

#include <vector>

namespace korvane {

// A small keyed list of (id, name, value, flag) entries in insertion order;
// look-ups take the first match. The open-safe list keeps safe id, password,
// method and recovery flag in it.
class TIntegerList
{
public:
    void Add(int id, const QString &name, int value, bool flag);
    void Clear();
    int Count() const { return static_cast<int>(m_ids.size()); }
    void Delete(int index);

    int GetId(int index) const { return m_ids.at(static_cast<size_t>(index)); }
    int GetValue(int index) const { return m_values.at(static_cast<size_t>(index)); }
    QString GetName(int index) const { return m_names.at(static_cast<size_t>(index)); }
    bool GetFlag(int index) const { return m_flags.at(static_cast<size_t>(index)); }

    int IndexOfId(int id) const;
    int IndexOfName(const QString &name) const;
    int IdByName(const QString &name) const;
    int ValueById(int id) const;
    bool FlagById(int id) const;
    QString NameById(int id) const;

private:
    std::vector<int> m_ids;
    std::vector<QString> m_names;
    std::vector<int> m_values;
    std::vector<bool> m_flags;
};

} // namespace korvane
