#pragma once

#include <QString>
#include <QStringList>

namespace korvane {

class TIPTCHandler;

// The six IPTC fields of the editor, numbered as its preset field.
enum TIptcEditField : int {
    efCreator = 0,
    efCaption = 1,
    efCopyright = 2,
    efKeywords = 3,
    efTitle = 4,
    efLocation = 5,
};
constexpr int k_IptcEditFieldCount = 6;

// The by-line entries as one line of comma text: an entry that holds a blank,
// a control character, a comma or a double quote is enclosed in double
// quotes with inner quotes doubled; a single empty entry shows as "".
QString ByLineToText(const QStringList &entries);
// The by-line entries of a comma text. The text of ByLineToText gives back
// its entries; a text without commas and double quotes is one entry exactly as
// typed; an empty text is no entry at all.
QStringList TextToByLine(const QString &text);
// The keywords of the editor's memo: one per line, blank lines left out.
QStringList MemoLinesToKeywords(const QString &memoText);

// What the editor shows or holds in its six fields. Values, copied freely
// between the dialog and the write plan.
struct TIptcEditFields
{
    QString Creator; // the by-line entries as comma text
    QString Caption;
    QString Copyright;
    QString Title;
    QString Location;
    QStringList Keywords;

    // The fields of one loaded record.
    static TIptcEditFields FromHandler(const TIPTCHandler &iptc);

    // The text of one of the five one-line fields (empty for the keywords).
    QString Text(TIptcEditField field) const;
    // Whether one field holds the same value in both.
    bool SameField(TIptcEditField field, const TIptcEditFields &other) const;

    bool operator==(const TIptcEditFields &) const = default;
};

} // namespace korvane
