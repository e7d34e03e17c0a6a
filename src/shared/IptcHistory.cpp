/*
 * Keeps a list of preset texts for each IPTC field in memory and mirrors it to that field's
 * section of a settings file. SetFileName comes first: it reads the lists, and while the name is
 * empty Save returns false, although edits still change the lists in memory. SetPresets, Accept
 * and AddKeywords change a list and then go through Save. FindPresetRow and AddKeywordPreset work
 * just on the rows passed in and touch no stored state.
 */
#include "shared/IptcHistory.h"

#include "shared/ZqPersist.h"

namespace korvane {

namespace {

QStringList WithoutBlanks(const QStringList &list)
{
    // Trimming serves the test alone; a kept entry retains its outer blanks.
    QStringList kept;
    for (const QString &entry : list)
        if (!entry.trimmed().isEmpty())
            kept << entry;
    return kept;
}

} // namespace

QString TIptcHistory::SectionOf(TIptcEditField field)
{
    switch (field) {
    case efCreator:
        return QStringLiteral("Creator");
    case efCaption:
        return QStringLiteral("Caption");
    case efCopyright:
        return QStringLiteral("CopyRight");
    case efKeywords:
        return QStringLiteral("Keywords");
    case efTitle:
        return QStringLiteral("Title");
    case efLocation:
        return QStringLiteral("Location");
    }
    return QString();
}

void TIptcHistory::SetFileName(const QString &fileName)
{
    m_fileName = fileName;
    for (int field = 0; field < k_IptcEditFieldCount; ++field) {
        TStrPersist persist(m_fileName, SectionOf(static_cast<TIptcEditField>(field)));
        if (!m_fileName.isEmpty())
            persist.Load();
        m_lists.at(static_cast<size_t>(field)) = persist.Strings();
    }
}

const QStringList &TIptcHistory::Presets(TIptcEditField field) const
{
    return m_lists.at(static_cast<size_t>(field));
}

bool TIptcHistory::SetPresets(TIptcEditField field, const QStringList &presets)
{
    m_lists.at(static_cast<size_t>(field)) = WithoutBlanks(presets);
    return Save(field);
}

bool TIptcHistory::Accept(TIptcEditField field, const QString &text)
{
    const QString accepted = text.trimmed();
    // Nothing to record counts as success, so the caller does not report a failed write.
    if (accepted.isEmpty())
        return true;
    QStringList &list = m_lists.at(static_cast<size_t>(field));
    QStringList trimmed;
    bool held = false;
    for (const QString &entry : list) {
        const QString value = entry.trimmed();
        if (value == accepted) {
            // Later copies of the accepted text are dropped: {"Ann", " Bob", "Ann "} with "Ann"
            // accepted becomes {"Ann", "Bob"}. Repeats of other texts stay.
            if (held)
                continue;
            held = true;
        }
        trimmed << value;
    }
    if (!held)
        trimmed << accepted;
    list = WithoutBlanks(trimmed);
    return Save(field);
}

bool TIptcHistory::AddKeywords(const QStringList &lines)
{
    QStringList &list = m_lists.at(efKeywords);
    bool added = false;
    for (const QString &line : lines) {
        // Kept trimmed, so that the same keyword typed with a stray blank
        // does not come back as a second preset.
        const QString keyword = line.trimmed();
        // The list grows inside the loop, so a keyword repeated within the same lines is also
        // added once.
        if (keyword.isEmpty() || list.contains(keyword))
            continue;
        list << keyword;
        added = true;
    }
    // With nothing added the file is not written and the result is true.
    return !added || Save(efKeywords);
}

int TIptcHistory::FindPresetRow(const QStringList &rows, const QString &typed)
{
    for (int row = 0; row < rows.size(); ++row)
        if (rows.at(row).startsWith(typed, Qt::CaseSensitive))
            return row;
    return -1;
}

QStringList TIptcHistory::AddKeywordPreset(const QStringList &lines, const QString &preset)
{
    // The lines come back untouched here, empty last lines included.
    for (const QString &line : lines)
        if (line.trimmed() == preset.trimmed())
            return lines;
    QStringList result = lines;
    // A memo that ends with a line break holds an empty last line; the
    // preset takes its place rather than leaving a gap.
    while (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    result << preset;
    return result;
}

bool TIptcHistory::Save(TIptcEditField field)
{
    if (m_fileName.isEmpty())
        return false;
    TStrPersist persist(m_fileName, SectionOf(field));
    persist.Strings() = m_lists.at(static_cast<size_t>(field));
    return persist.Save();
}

} // namespace korvane
