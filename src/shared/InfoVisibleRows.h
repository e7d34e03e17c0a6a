#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace korvane {

// Which rows of the information frame's three lists the user keeps in view:
// per section ("MAIN_VISIBLE", "EXIF_VISIBLE", "IPTC_VISIBLE") a list of row
// keys, kept in "InfoRecs.ini". Rows outside a section are hidden while the
// section's toggle is up and shown greyed while it is down. Owned by the
// information frame, which loads it once and saves it when it goes.
class TInfoVisibleRows
{
public:
    // Sections are numbered 1 (file information), 2 (EXIF) and 3 (IPTC).
    static constexpr int k_SectionCount = 3;
    static QString SectionName(int section);
    // The rows a section gets when the file has none for it.
    static QStringList DefaultRows(int section);

    // For each section: the file's keys when the file has the section, else
    // the default rows added to what the section holds.
    void LoadVisibleRows(const QString &settingsPath);
    // Writes every section to the file given to LoadVisibleRows; false when
    // none was given or the file cannot be written.
    bool SaveVisibleRows() const;
    // Adds the default rows of a section (1 to 3); -1 does all three and saves.
    void SetDefaultVisibleRows(int section);
    const QString &SettingsPath() const { return m_path; }

    const QStringList &Keys(int section) const;
    // Compared without regard to case.
    bool Contains(int section, const QString &key) const;
    // Adds the key when it is not in the section, else removes it.
    void Toggle(int section, const QString &key);

    // The "key=value" rows of a list that show: all of them when showAll,
    // else those whose key is in the section.
    QStringList ShownRows(int section, const QStringList &rows, bool showAll) const;
    // True when a row of the list is outside the section: only then has
    // the section's toggle something to do.
    bool HasHiddenRows(int section, const QStringList &rows) const;

    // The caption of a row: the text of its key in the current language; an
    // EXIF key without a text shows the library's name for the row.
    static QString Caption(const QString &key, const std::function<QString(const QString &)> &translate);
    // The row's hint: the text of the key followed by "__DESC".
    static QString Hint(const QString &key, const std::function<QString(const QString &)> &translate);

private:
    static bool Valid(int section) { return section >= 1 && section <= k_SectionCount; }

    QString m_path;
    std::array<QStringList, k_SectionCount> m_keys;
};

} // namespace korvane
