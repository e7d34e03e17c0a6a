#pragma once

#include <QString>
#include <QStringList>

namespace korvane {

// Keeps a list of strings (keyword histories, visible information rows,
// favourite folders) as the values Item1, Item2, ... ItemN of one section of
// an ini file, nothing else in the section. Loading stops at the first missing
// or empty value, so a list saved with an empty string loads back only the
// strings before it. The owner sets the file and the section, then fills and
// reads Strings() directly.
class TStrPersist
{
public:
    TStrPersist() = default;
    TStrPersist(const QString &fileName, const QString &section);

    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }
    QString Section() const { return m_section; }
    void SetSection(const QString &section) { m_section = section; }

    QStringList &Strings() { return m_strings; }
    const QStringList &Strings() const { return m_strings; }
    int GetCount() const { return static_cast<int>(m_strings.size()); }

    // A missing file loads an empty list.
    void Load();
    void Reload() { Load(); }
    // Replaces the section with the list in one update of the file (creating
    // it when missing), so the surplus items of a longer list go. A line break
    // inside a string is saved as a blank, since it would end the value.
    bool Save();
    bool Exists() const;

private:
    QString m_fileName;
    QString m_section;
    QStringList m_strings;
};

} // namespace korvane
