/*
 * Puts the editor's values into a file's IPTC record in a way that depends on the mode. WriteFile
 * loads the file, Apply changes the loaded record in memory through one of the three mode methods,
 * and the save comes last; a failed load or save is recorded in the result with the path and a
 * reason. The plan holds its own copies of the shown and edited fields and does not change them,
 * so one plan can serve a whole run of files.
 */
#include "shared/IptcWritePlan.h"

#include "platform/image/Log.h"
#include "shared/ImageInfo.h"
#include "shared/IptcWriteResult.h"

namespace korvane {

namespace {

// Creator and keywords are absent because they go into the record as lists, through SetByLine and
// SetKeyword, which PutText does not call.
constexpr TIptcEditField k_TextFields[] = {efCaption, efCopyright, efTitle, efLocation};

bool ContainsTrimmed(const QStringList &list, const QString &value, Qt::CaseSensitivity cs)
{
    const QString wanted = value.trimmed();
    for (const QString &entry : list)
        if (entry.trimmed().compare(wanted, cs) == 0)
            return true;
    return false;
}

} // namespace

TIptcWritePlan::TIptcWritePlan(TIptcWriteMode mode, const TIptcEditFields &shown, const TIptcEditFields &edited)
    : m_mode(mode), m_shown(shown), m_edited(edited)
{
}

// The comparison is with what the dialog first showed, not with the file being written.
bool TIptcWritePlan::Changed(TIptcEditField field) const
{
    return !m_edited.SameField(field, m_shown);
}

bool TIptcWritePlan::HasChanges() const
{
    for (int field = 0; field < k_IptcEditFieldCount; ++field)
        if (Changed(static_cast<TIptcEditField>(field)))
            return true;
    return false;
}

void TIptcWritePlan::PutText(TIPTCHandler &iptc, TIptcEditField field, const QString &value) const
{
    switch (field) {
    case efCaption:
        iptc.SetCaption_Abstract(value);
        break;
    case efCopyright:
        iptc.SetCopyrightNotice(value);
        break;
    case efTitle:
        iptc.SetObjectName(value);
        break;
    case efLocation:
        iptc.SetSubLocation(value);
        break;
    case efCreator:
    case efKeywords:
        break;
    }
}

void TIptcWritePlan::Apply(TIPTCHandler &iptc) const
{
    switch (m_mode) {
    case wmReplace:
        ApplyReplace(iptc);
        break;
    case wmChangedOnly:
        ApplyChanged(iptc);
        break;
    case wmMerge:
        ApplyMerge(iptc);
        break;
    }
}

void TIptcWritePlan::ApplyReplace(TIPTCHandler &iptc) const
{
    // An untouched creator field gives back exactly the entries it showed,
    // so the file's by-line survives an OK however often it is repeated.
    iptc.SetByLine(TextToByLine(m_edited.Creator));
    for (const TIptcEditField field : k_TextFields)
        PutText(iptc, field, m_edited.Text(field));
    iptc.SetKeyword(m_edited.Keywords);
}

void TIptcWritePlan::ApplyChanged(TIPTCHandler &iptc) const
{
    if (Changed(efCreator))
        iptc.SetByLine(TextToByLine(m_edited.Creator));
    for (const TIptcEditField field : k_TextFields)
        if (Changed(field))
            PutText(iptc, field, m_edited.Text(field));
    // The record's own keywords are the starting point, so the record must be loaded before this
    // runs.
    if (Changed(efKeywords))
        iptc.SetKeyword(ChangedKeywords(iptc.Keyword()));
}

QStringList TIptcWritePlan::ChangedKeywords(const QStringList &fileKeywords) const
{
    QStringList result;
    // A file keyword stays if the user never saw it or still has it. With {a, b} shown, {a, c}
    // edited and {b, d} in the file, b goes, d stays and c is added below, giving {d, c}.
    for (const QString &keyword : fileKeywords)
        if (!ContainsTrimmed(m_shown.Keywords, keyword, Qt::CaseSensitive) ||
            ContainsTrimmed(m_edited.Keywords, keyword, Qt::CaseSensitive))
            result << keyword;
    // A keyword that was shown but is absent from this file, like a in that example, is not added.
    // Additions ignore case, so "Sea" is not put beside "sea".
    for (const QString &keyword : m_edited.Keywords)
        if (!ContainsTrimmed(m_shown.Keywords, keyword, Qt::CaseSensitive) &&
            !ContainsTrimmed(result, keyword, Qt::CaseInsensitive))
            result << keyword;
    return result;
}

void TIptcWritePlan::ApplyMerge(TIPTCHandler &iptc) const
{
    // Joining the entries first makes a by-line of nothing but blank entries count as none.
    const bool fileHasByLine = !iptc.ByLine().join(QString()).trimmed().isEmpty();
    if (!fileHasByLine || !m_edited.Creator.trimmed().isEmpty())
        iptc.SetByLine(TextToByLine(m_edited.Creator));
    for (const TIptcEditField field : k_TextFields)
        if (!m_edited.Text(field).isEmpty())
            PutText(iptc, field, m_edited.Text(field));
    iptc.SetKeyword(MergedKeywords(iptc.Keyword()));
}

QStringList TIptcWritePlan::MergedKeywords(const QStringList &fileKeywords) const
{
    QStringList result = fileKeywords;
    // The test runs against the growing result, so "Sea" and "sea" in the memo add one keyword;
    // the file's own keywords keep their order and spelling.
    for (const QString &keyword : m_edited.Keywords)
        if (!keyword.trimmed().isEmpty() && !ContainsTrimmed(result, keyword, Qt::CaseInsensitive))
            result << keyword;
    return result;
}

bool TIptcWritePlan::WriteFile(const QString &path, TImageInfo &info, TIptcWriteResult &result) const
{
    // The other modes go on even without changes, because this file may differ from what the
    // dialog showed.
    if (m_mode == wmChangedOnly && !HasChanges()) {
        // Rewriting every file for nothing would only risk them.
        result.AddWritten(path);
        return true;
    }
    info.SetFileName(path);
    if (!info.LoadFromFile()) {
        const QString reason = QStringLiteral("the metadata of %1 could not be read").arg(path);
        qCWarning(lcImage).noquote() << "IPTC not written:" << reason;
        result.AddFailed(path, reason);
        return false;
    }
    Apply(info.IptcHandler());
    QString reason;
    if (!info.SaveToFile(&reason)) {
        result.AddFailed(path, reason);
        return false;
    }
    result.AddWritten(path);
    return true;
}

} // namespace korvane
