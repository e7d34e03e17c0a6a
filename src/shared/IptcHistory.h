#pragma once

#include "shared/IptcEditFields.h"

#include <QString>
#include <QStringList>

#include <array>

namespace korvane {

// The presets of the IPTC editor's six fields, kept in a settings file that
// the caller names ("InfoRecs.ini" in the main program, "importer.ini" in the
// importer). Each field is one section of Item1..ItemN values: "Creator",
// "Caption", "CopyRight", "Keywords", "Title", "Location". The lists are read
// when the file is set and each is written back whole when it changes. Owned
// by one editor dialog; used from the main thread.
class TIptcHistory
{
public:
    TIptcHistory() = default;

    // Sets the file and reads every list from it; a missing file gives empty lists.
    void SetFileName(const QString &fileName);
    QString FileName() const { return m_fileName; }

    static QString SectionOf(TIptcEditField field);

    const QStringList &Presets(TIptcEditField field) const;
    // Replaces a field's list and writes it (blank entries are dropped, since
    // the file's list ends at the first empty item). False when the file could
    // not be written.
    bool SetPresets(TIptcEditField field, const QStringList &presets);
    // Records a text accepted in one of the five one-line fields: every entry
    // is trimmed and the text is held once. A text already there keeps its
    // row and a new one goes to the end, so the rows on screen do not move
    // under the user's pointer. A blank text records nothing.
    bool Accept(TIptcEditField field, const QString &text);
    // Adds each keyword line whose trimmed text is not in the keyword list yet.
    bool AddKeywords(const QStringList &lines);

    // The first row that begins with the typed text (case-sensitive), or -1.
    static int FindPresetRow(const QStringList &rows, const QString &typed);
    // The memo's lines after a keyword preset is clicked: the preset is added
    // as a new line unless a line equal to it after trimming is there already.
    static QStringList AddKeywordPreset(const QStringList &lines, const QString &preset);

private:
    bool Save(TIptcEditField field);

    QString m_fileName;
    std::array<QStringList, k_IptcEditFieldCount> m_lists;
};

} // namespace korvane
