#pragma once

#include "shared/IptcEditFields.h"

#include <QString>

namespace korvane {

class TIPTCHandler;
class TImageInfo;
class TIptcWriteResult;

// How the editor's fields go into a file.
enum TIptcWriteMode : int {
    // One file: it gets exactly the dialog's values; an empty field clears
    // that field in the file.
    wmReplace,
    // Several files: only the fields the user changed from what the first
    // file showed are written, so that each file keeps its own caption,
    // title and the rest where the user left them alone. Changed keywords
    // are applied as the user's additions and removals, so each file keeps
    // the keywords of its own that the user never saw.
    wmChangedOnly,
    // The importer: a non-empty text replaces the file's value and an empty
    // one keeps it; the by-line is set when the file has none or the dialog
    // has one; the memo's keywords are added to the file's own.
    wmMerge,
};

// Puts the editor's fields into the IPTC records of files. Made once per
// run from what the dialog showed and what it holds now; a plain value.
class TIptcWritePlan
{
public:
    TIptcWritePlan(TIptcWriteMode mode, const TIptcEditFields &shown, const TIptcEditFields &edited);

    TIptcWriteMode Mode() const { return m_mode; }
    // Whether the user changed the field from what was shown.
    bool Changed(TIptcEditField field) const;
    bool HasChanges() const;

    // Changes one loaded record by the mode.
    void Apply(TIPTCHandler &iptc) const;
    // Loads the file into info, applies the fields and saves it; the file is
    // replaced only by a complete new copy. The outcome goes into result.
    // With several files and nothing changed, no file is touched.
    bool WriteFile(const QString &path, TImageInfo &info, TIptcWriteResult &result) const;

private:
    void ApplyReplace(TIPTCHandler &iptc) const;
    void ApplyChanged(TIPTCHandler &iptc) const;
    void ApplyMerge(TIPTCHandler &iptc) const;
    QStringList ChangedKeywords(const QStringList &fileKeywords) const;
    QStringList MergedKeywords(const QStringList &fileKeywords) const;
    void PutText(TIPTCHandler &iptc, TIptcEditField field, const QString &value) const;

    TIptcWriteMode m_mode;
    TIptcEditFields m_shown;
    TIptcEditFields m_edited;
};

} // namespace korvane
