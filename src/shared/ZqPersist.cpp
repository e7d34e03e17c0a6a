/*
 * Reads and writes a string list as numbered values of one ini section. Both directions build
 * their keys with ItemName, counting from 1, so Save closes any gaps in the numbering. Load
 * compares the keys in lower case.
 */
#include "shared/ZqPersist.h"

#include "platform/IniFile.h"

#include <QHash>

namespace korvane {

namespace {

QString ItemName(qsizetype n)
{
    return QStringLiteral("Item") + QString::number(n);
}

} // namespace

TStrPersist::TStrPersist(const QString &fileName, const QString &section) : m_fileName(fileName), m_section(section) {}

void TStrPersist::Load()
{
    m_strings.clear();
    // One read of the section: the values are looked up by name, as the items
    // need not stand in order in a file edited by hand.
    const QStringList lines = TIniFile(m_fileName).ReadSectionValues(m_section);
    QHash<QString, QString> values;
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = line.left(eq).toLower();
        // The first of several lines with the same key wins.
        if (!values.contains(key))
            values.insert(key, line.mid(eq + 1));
    }
    for (qsizetype n = 1;; ++n) {
        // A missing key yields an empty string, so this one test ends the loop at a gap as well as
        // at an empty value.
        const QString value = values.value(ItemName(n).toLower());
        if (value.isEmpty())
            break;
        m_strings.append(value);
    }
}

bool TStrPersist::Save()
{
    QList<QPair<QString, QString>> values;
    values.reserve(m_strings.size());
    for (qsizetype i = 0; i < m_strings.size(); ++i) {
        QString value = m_strings.at(i);
        // The pair goes first, or it would become two blanks. The list in memory keeps its line
        // breaks.
        value.replace(QLatin1String("\r\n"), QLatin1String(" "));
        value.replace(QLatin1Char('\r'), QLatin1Char(' '));
        value.replace(QLatin1Char('\n'), QLatin1Char(' '));
        values.append({ItemName(i + 1), value});
    }
    return TIniFile(m_fileName).ReplaceSection(m_section, values);
}

bool TStrPersist::Exists() const
{
    return TIniFile(m_fileName).SectionExists(m_section);
}

} // namespace korvane
