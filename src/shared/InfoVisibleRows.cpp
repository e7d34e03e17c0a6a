/*
 * Keeps, for three numbered sections, the row keys that stay in view, and filters row lists
 * against them. LoadVisibleRows fills the lists and remembers the path that SaveVisibleRows writes
 * to, so a save before any load returns false. Toggle changes memory alone; its effect reaches the
 * file at the next save. Sections count from 1 and the array from 0, hence the "section - 1" at
 * each access.
 */
#include "shared/InfoVisibleRows.h"

#include "shared/ExifIptsObj.h"
#include "shared/ZqPersist.h"

namespace korvane {

QString TInfoVisibleRows::SectionName(int section)
{
    switch (section) {
    case 1:
        return QStringLiteral("MAIN_VISIBLE");
    case 2:
        return QStringLiteral("EXIF_VISIBLE");
    case 3:
        return QStringLiteral("IPTC_VISIBLE");
    default:
        return QString();
    }
}

QStringList TInfoVisibleRows::DefaultRows(int section)
{
    switch (section) {
    case 1:
        return TExifIptsObj::MainKeys();
    case 2: {
        QStringList keys;
        for (const QString &row : TExifIptsObj::PreferredExifRows())
            keys << QStringLiteral("EXIF_") + row;
        return keys;
    }
    case 3:
        return {"IPTC_ObjectName",  "IPTC_Keywords",        "IPTC_ByLine",
                "IPTC_SubLocation", "IPTC_CopyrightNotice", "IPTC_Caption_Abstract"};
    default:
        return {};
    }
}

void TInfoVisibleRows::LoadVisibleRows(const QString &settingsPath)
{
    m_path = settingsPath;
    for (int section = 1; section <= k_SectionCount; ++section) {
        TStrPersist persist(m_path, SectionName(section));
        if (persist.Exists()) {
            persist.Load();
            // A stored section replaces the list as it is and is not topped up with default rows.
            m_keys[section - 1] = persist.Strings();
        } else {
            SetDefaultVisibleRows(section);
        }
    }
}

bool TInfoVisibleRows::SaveVisibleRows() const
{
    if (m_path.isEmpty())
        return false;
    bool ok = true;
    for (int section = 1; section <= k_SectionCount; ++section) {
        TStrPersist persist(m_path, SectionName(section));
        persist.Strings() = m_keys[section - 1];
        // Save stands before "&& ok" so that it runs for each section; the other way round, a
        // failure in section 1 would skip sections 2 and 3.
        ok = persist.Save() && ok;
    }
    return ok;
}

void TInfoVisibleRows::SetDefaultVisibleRows(int section)
{
    if (section == -1) {
        for (int each = 1; each <= k_SectionCount; ++each)
            SetDefaultVisibleRows(each);
        SaveVisibleRows();
        return;
    }
    if (Valid(section))
        m_keys[section - 1] += DefaultRows(section);
}

const QStringList &TInfoVisibleRows::Keys(int section) const
{
    // Keys returns a reference, so an invalid section needs an empty list that outlives the call.
    static const QStringList none;
    return Valid(section) ? m_keys[section - 1] : none;
}

bool TInfoVisibleRows::Contains(int section, const QString &key) const
{
    return Keys(section).contains(key, Qt::CaseInsensitive);
}

void TInfoVisibleRows::Toggle(int section, const QString &key)
{
    if (!Valid(section))
        return;
    QStringList &keys = m_keys[section - 1];
    if (!Contains(section, key)) {
        keys << key;
        return;
    }
    // Default rows are appended without a check for duplicates, so a key can be present more than
    // once and all its copies must go. Running backwards keeps removeAt from shifting entries
    // still to be visited.
    for (qsizetype i = keys.size() - 1; i >= 0; --i)
        if (keys[i].compare(key, Qt::CaseInsensitive) == 0)
            keys.removeAt(i);
}

QStringList TInfoVisibleRows::ShownRows(int section, const QStringList &rows, bool showAll) const
{
    if (showAll)
        return rows;
    QStringList shown;
    for (const QString &row : rows)
        if (Contains(section, RowKey(row)))
            shown << row;
    return shown;
}

bool TInfoVisibleRows::HasHiddenRows(int section, const QStringList &rows) const
{
    for (const QString &row : rows)
        if (!Contains(section, RowKey(row)))
            return true;
    return false;
}

QString TInfoVisibleRows::Caption(const QString &key, const std::function<QString(const QString &)> &translate)
{
    const QString text = translate ? translate(key) : key;
    // A translator that gives back the key counts as having no text. "EXIF_Model" then shows as
    // "Model", the prefix being 5 characters long, while an untranslated key of another section is
    // shown whole.
    if ((text.isEmpty() || text == key) && key.startsWith(QLatin1String("EXIF_")))
        return key.mid(5);
    return text.isEmpty() ? key : text;
}

QString TInfoVisibleRows::Hint(const QString &key, const std::function<QString(const QString &)> &translate)
{
    const QString descKey = key + QStringLiteral("__DESC");
    const QString text = translate ? translate(descKey) : QString();
    return text == descKey ? QString() : text;
}

} // namespace korvane
