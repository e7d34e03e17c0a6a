#pragma once

#include <QString>
#include <QStringList>

namespace korvane {

// A list of Name=Value items kept as one line of comma text: items separated
// by commas, an item holding a blank, a control character, a comma or a
// double quote enclosed in double quotes with inner quotes doubled, and an
// empty list as an empty text. Stored layouts and other settings are made of
// nested comma texts, so a value may itself be a whole comma text.
//
// Reading never fails: whatever the text holds gives some list, and a number
// or flag that is missing or unreadable reads as the caller's default.
class TCommaText
{
public:
    TCommaText() = default;
    static TCommaText FromText(const QString &text);

    QString Text() const;
    QStringList Items() const { return m_items; }
    int Count() const { return static_cast<int>(m_items.size()); }
    void Add(const QString &item) { m_items << item; }

    // The part of an item before its first "=" and the part after it.
    QString Name(int index) const;
    QString ValueFromIndex(int index) const;

    // The value of the first item of that name (compared without regard to
    // case), empty when there is none.
    QString Value(const QString &name) const;
    // Replaces the value of the first item of that name or appends one; an
    // empty value removes the item, so empty entries never appear.
    void SetValue(const QString &name, const QString &value);

    // A decimal 32-bit number; anything else gives the default.
    int IntValue(const QString &name, int defaultValue) const;
    void SetInt(const QString &name, int value);
    // Only the exact text "FALSE" is false: stored layouts rely on a missing
    // or misspelt flag (even "false") reading as true.
    bool BoolValue(const QString &name) const;
    void SetBool(const QString &name, bool value);

    static bool ParseInt(const QString &text, int &value);

private:
    int IndexOfName(const QString &name) const;

    QStringList m_items;
};

// One item as a comma text writes it: quoted, with inner quotes doubled, when
// it holds a blank, a control character, a comma or a double quote.
QString CommaTextItem(const QString &item);

// Bytes as hexadecimal text, two upper-case digits per byte, and back. Text
// of odd length or with any other character than a hex digit reads as no
// bytes at all (found = false), so a damaged value is ignored as a whole.
QString BytesToHex(const QByteArray &bytes);
QByteArray HexToBytes(const QString &text, bool *found = nullptr);

} // namespace korvane
