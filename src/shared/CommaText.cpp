/*
 * Turns a list of Name=Value items into one line of comma text and back, so that a whole list can
 * itself be a value in another list. Reading cuts the text into items, and writing joins them with
 * commas and quotes the ones the reader would otherwise cut. Names and values are found by
 * splitting an item at its first "=", and the number and flag accessors are thin layers over Value
 * and SetValue. The hexadecimal pair at the end does not touch the list; it carries bytes as text.
 */
#include "shared/CommaText.h"

#include <limits>

namespace korvane {

namespace {

bool IsBlank(QChar c)
{
    // Takes in the control characters as well as the space, so a tab, a line break or a NUL also
    // separates items and forces quotes.
    return c.unicode() <= 0x20;
}

bool NeedsQuotes(const QString &item)
{
    // Has to cover each character that FromText treats specially; one left out here would split or
    // change the item when it is read back.
    for (const QChar c : item)
        if (IsBlank(c) || c == QLatin1Char(',') || c == QLatin1Char('"'))
            return true;
    return false;
}

QString Quoted(const QString &item)
{
    QString inner = item;
    // Inner quotes are doubled before the outer ones go on, or those would be doubled too: a"b
    // becomes "a""b".
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// One quoted item from its opening quote; pos ends after the closing quote.
// A missing closing quote ends the item at the end of the text.
QString ReadQuoted(const QString &text, qsizetype &pos)
{
    QString item;
    ++pos;
    while (pos < text.size()) {
        const QChar c = text.at(pos++);
        if (c != QLatin1Char('"')) {
            item += c;
            continue;
        }
        // pos already stands behind the quote just read, so this looks one character ahead: a
        // second quote is a literal one, anything else ends the item.
        if (pos < text.size() && text.at(pos) == QLatin1Char('"')) {
            item += c;
            ++pos;
            continue;
        }
        break;
    }
    return item;
}

void SkipBlanks(const QString &text, qsizetype &pos)
{
    while (pos < text.size() && IsBlank(text.at(pos)))
        ++pos;
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

} // namespace

QString CommaTextItem(const QString &item)
{
    return NeedsQuotes(item) ? Quoted(item) : item;
}

TCommaText TCommaText::FromText(const QString &text)
{
    // An unquoted item ends at a comma or a blank, so items never carry
    // stray blanks; a writer quotes every item that holds one.
    TCommaText list;
    qsizetype pos = 0;
    SkipBlanks(text, pos);
    while (pos < text.size()) {
        if (text.at(pos) == QLatin1Char('"')) {
            list.m_items << ReadQuoted(text, pos);
        } else {
            const qsizetype start = pos;
            // Stops at once on a comma, which gives an empty item: "a,,b" reads as a, an empty
            // item and b. The comma is consumed below, so the outer loop still advances.
            while (pos < text.size() && !IsBlank(text.at(pos)) && text.at(pos) != QLatin1Char(','))
                ++pos;
            list.m_items << text.mid(start, pos - start);
        }
        SkipBlanks(text, pos);
        if (pos < text.size() && text.at(pos) == QLatin1Char(',')) {
            // A comma as the last character still announces an item, which the loop would end
            // without adding: "a," gives a and an empty item.
            if (pos + 1 == text.size())
                list.m_items << QString();
            ++pos;
            SkipBlanks(text, pos);
        }
    }
    return list;
}

QString TCommaText::Text() const
{
    QStringList parts;
    parts.reserve(m_items.size());
    for (const QString &item : m_items)
        parts << CommaTextItem(item);
    return parts.join(QLatin1Char(','));
}

QString TCommaText::Name(int index) const
{
    const QString &item = m_items.at(index);
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    // An item without "=" is its own name here, but IndexOfName skips such items, so Value does
    // not find it.
    return eq < 0 ? item : item.left(eq);
}

QString TCommaText::ValueFromIndex(int index) const
{
    const QString &item = m_items.at(index);
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : item.mid(eq + 1);
}

int TCommaText::IndexOfName(const QString &name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString &item = m_items.at(i);
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(item).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TCommaText::Value(const QString &name) const
{
    const int index = IndexOfName(name);
    return index < 0 ? QString() : ValueFromIndex(index);
}

void TCommaText::SetValue(const QString &name, const QString &value)
{
    const int index = IndexOfName(name);
    if (value.isEmpty()) {
        if (index >= 0)
            m_items.removeAt(index);
        return;
    }
    // The whole item is rebuilt, so the name takes the caller's spelling even when it was found in
    // another case. The value may hold "=" itself, as only the first one splits.
    const QString item = name + QLatin1Char('=') + value;
    if (index >= 0)
        m_items[index] = item;
    else
        m_items << item;
}

bool TCommaText::ParseInt(const QString &text, int &value)
{
    // Eleven characters are enough for the longest number, "-2147483648". On each failure value
    // stays as it was.
    if (text.isEmpty() || text.size() > 11)
        return false;
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok, 10);
    if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return false;
    // toLongLong takes blanks around the digits; a stored number has none.
    if (text.front().isSpace() || text.back().isSpace())
        return false;
    value = static_cast<int>(number);
    return true;
}

int TCommaText::IntValue(const QString &name, int defaultValue) const
{
    int value = 0;
    return ParseInt(Value(name), value) ? value : defaultValue;
}

void TCommaText::SetInt(const QString &name, int value)
{
    SetValue(name, QString::number(value));
}

bool TCommaText::BoolValue(const QString &name) const
{
    return Value(name) != QLatin1String("FALSE");
}

void TCommaText::SetBool(const QString &name, bool value)
{
    // False has to be written out, because a missing entry reads as true.
    SetValue(name, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

QString BytesToHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray HexToBytes(const QString &text, bool *found)
{
    // Cleared first so that each early return reports failure. An empty text passes: it gives no
    // bytes, but found is true.
    if (found)
        *found = false;
    if (text.size() % 2 != 0)
        return {};
    QByteArray bytes;
    bytes.reserve(text.size() / 2);
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text.at(i));
        const int low = HexDigit(text.at(i + 1));
        if (high < 0 || low < 0)
            return {};
        // The first digit is the high half: "4F" gives 4 * 16 + 15 = 79.
        bytes.append(static_cast<char>(high * 16 + low));
    }
    if (found)
        *found = true;
    return bytes;
}

} // namespace korvane
