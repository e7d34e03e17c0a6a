/*
 * Converts between IPTC record values and the text an editor shows, and compares two such sets
 * field by field. By-line entries go out through ByLineToText and come back through TextToByLine,
 * so the quoting of the two must stay matched. Keywords travel as a list instead, one per memo
 * line.
 */
#include "shared/IptcEditFields.h"

#include "shared/CommaText.h"
#include "shared/IPTCHandler.h"

namespace korvane {

namespace {

// Reads one quoted entry starting at the opening quote; pos ends after the
// closing quote. Text between the closing quote and the next comma stays part
// of the entry, so nothing the user typed is dropped.
QString ReadQuoted(const QString &text, qsizetype &pos)
{
    QString entry;
    ++pos;
    // Without a closing quote the entry runs to the end of the text, commas included.
    while (pos < text.size()) {
        const QChar c = text.at(pos);
        if (c == QLatin1Char('"')) {
            // A doubled quote stands for one inner quote, so "a ""b""" reads as a "b".
            if (pos + 1 < text.size() && text.at(pos + 1) == QLatin1Char('"')) {
                entry += c;
                pos += 2;
                continue;
            }
            ++pos;
            break;
        }
        entry += c;
        ++pos;
    }
    // For "A"x,B this adds the x, giving the entries Ax and B.
    while (pos < text.size() && text.at(pos) != QLatin1Char(','))
        entry += text.at(pos++);
    return entry;
}

} // namespace

QString ByLineToText(const QStringList &entries)
{
    // The pair of quotes keeps one empty entry apart from no entries, since TextToByLine turns an
    // empty text into an empty list.
    if (entries.size() == 1 && entries.first().isEmpty())
        return QStringLiteral("\"\"");
    QStringList parts;
    for (const QString &entry : entries)
        parts << CommaTextItem(entry);
    return parts.join(QLatin1Char(','));
}

QStringList TextToByLine(const QString &text)
{
    if (text.isEmpty())
        return {};
    // Returning early keeps outer blanks, which the loop below would trim from an unquoted entry.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')))
        return {text};
    QStringList entries;
    qsizetype pos = 0;
    while (true) {
        // Blanks before an entry belong to the separator, as in "A, B".
        while (pos < text.size() && text.at(pos) == QLatin1Char(' '))
            ++pos;
        if (pos < text.size() && text.at(pos) == QLatin1Char('"')) {
            entries << ReadQuoted(text, pos);
        } else {
            const qsizetype comma = text.indexOf(QLatin1Char(','), pos);
            const qsizetype end = comma < 0 ? text.size() : comma;
            entries << text.mid(pos, end - pos).trimmed();
            pos = end;
        }
        if (pos >= text.size())
            break;
        // After a final comma the loop runs once more and adds an empty entry: "A," gives "A" and
        // "".
        ++pos; // the comma
    }
    return entries;
}

QStringList MemoLinesToKeywords(const QString &memoText)
{
    QStringList keywords;
    for (QString line : memoText.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Trimming serves the blank test alone; a keyword keeps the blanks typed around it.
        if (!line.trimmed().isEmpty())
            keywords << line;
    }
    return keywords;
}

TIptcEditFields TIptcEditFields::FromHandler(const TIPTCHandler &iptc)
{
    TIptcEditFields fields;
    fields.Creator = ByLineToText(iptc.ByLine());
    fields.Caption = iptc.Caption_Abstract();
    fields.Copyright = iptc.CopyrightNotice();
    fields.Title = iptc.ObjectName();
    fields.Location = iptc.SubLocation();
    fields.Keywords = iptc.Keyword();
    return fields;
}

QString TIptcEditFields::Text(TIptcEditField field) const
{
    switch (field) {
    case efCreator:
        return Creator;
    case efCaption:
        return Caption;
    case efCopyright:
        return Copyright;
    case efTitle:
        return Title;
    case efLocation:
        return Location;
    case efKeywords:
        break;
    }
    return QString();
}

bool TIptcEditFields::SameField(TIptcEditField field, const TIptcEditFields &other) const
{
    // Keywords need their own comparison, because Text gives an empty string for them and two
    // different lists would seem equal. The order of the keywords counts.
    if (field == efKeywords)
        return Keywords == other.Keywords;
    return Text(field) == other.Text(field);
}

} // namespace korvane
