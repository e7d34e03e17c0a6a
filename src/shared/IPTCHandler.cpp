/*
 * Turns the texts of an IPTC block into strings, lists, dates and times, and writes texts and
 * lists back. Dates and times pass through layered parsers: digits first, then a checked QDate or
 * QTime, then a TDateTime. The free functions throw on a bad text, while the handler uses the Try
 * forms and falls back to 0 or to the raw text. The handler works through one block pointer,
 * whether it owns the block or has borrowed it.
 */
#include "shared/IPTCHandler.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace korvane {

namespace {

// Reads exactly count ASCII digits starting at from; signs, blanks and other scripts' digits fail.
// On failure value may hold a partial number, so callers use it only after true.
bool Digits(const QString &text, int from, int count, int &value)
{
    if (text.size() < from + count)
        return false;
    value = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    return true;
}

} // namespace

// Characters after the eighth are ignored. "20240230" passes the digit checks but fails as a
// calendar day, and date is then left invalid.
bool TryIptcDate(const QString &text, QDate &date)
{
    int year = 0, month = 0, day = 0;
    if (!Digits(text, 0, 4, year) || !Digits(text, 4, 2, month) || !Digits(text, 6, 2, day))
        return false;
    date = QDate(year, month, day);
    return date.isValid();
}

bool TryIptcTime(const QString &text, QTime &time)
{
    int hour = 0, minute = 0, second = 0;
    if (!Digits(text, 0, 2, hour) || !Digits(text, 2, 2, minute) || !Digits(text, 4, 2, second))
        return false;
    time = QTime(hour, minute, second);
    return time.isValid();
}

bool TryIptcDateToDateTime(const QString &text, TDateTime &value)
{
    // An empty text succeeds with 0, so a caller of the Try form cannot tell "no date" from a date
    // by the result alone.
    if (text.isEmpty()) {
        value = 0;
        return true;
    }
    QDate date;
    if (!TryIptcDate(text, date))
        return false;
    value = DateTime::Encode(date.year(), date.month(), date.day());
    return true;
}

bool TryIptcTimeToDateTime(const QString &text, TDateTime &value)
{
    if (text.isEmpty()) {
        value = 0;
        return true;
    }
    QTime time;
    if (!TryIptcTime(text, time))
        return false;
    // A TDateTime holds the time as a fraction of a day: 120000 gives 43200 seconds, and 43200 /
    // 86400.0 is 0.5.
    value = time.msecsSinceStartOfDay() / 1000 / 86400.0;
    return true;
}

TDateTime IptcDateToDateTime(const QString &text)
{
    TDateTime value = 0;
    if (!TryIptcDateToDateTime(text, value))
        throw EConvertError("'" + text.toStdString() + "' is not a valid IPTC date");
    return value;
}

TDateTime IptcTimeToDateTime(const QString &text)
{
    TDateTime value = 0;
    if (!TryIptcTimeToDateTime(text, value))
        throw EConvertError("'" + text.toStdString() + "' is not a valid IPTC time");
    return value;
}

TIPTCHandler::TIPTCHandler() = default;
TIPTCHandler::~TIPTCHandler() = default;

void TIPTCHandler::SetBlock(std::unique_ptr<TIptcData> block)
{
    // The move destroys the block owned before, so pointers to it end here. A null block leaves
    // the handler without one.
    m_owned = std::move(block);
    m_block = m_owned.get();
}

void TIPTCHandler::Lend(TIptcData *block)
{
    // Frees an owned block first, so the lent one must not be the block this handler already owns.
    // It must also outlive its use here, as the handler never deletes it.
    m_owned.reset();
    m_block = block;
}

QString TIPTCHandler::Text(TIptcField field) const
{
    QString value;
    // A failed read may not leave a partly filled text behind.
    if (m_block && !m_block->GetText(field, value))
        value.clear();
    return value;
}

QString TIPTCHandler::AsString() const
{
    return m_block ? m_block->AsString(QStringLiteral("="), QStringLiteral(" ")) : QString();
}

qint16 TIPTCHandler::Count(TIptcField field) const
{
    qint16 count = 0;
    if (m_block && !m_block->GetCount(field, count))
        count = 0;
    return count;
}

QStringList TIPTCHandler::List(TIptcField field) const
{
    QStringList list;
    // Count gives 0 without a block, so the loop never dereferences a null pointer. Entries that
    // cannot be read are skipped, so the list can be shorter than the count.
    const qint16 count = Count(field);
    for (int i = 0; i < count; ++i) {
        QString item;
        if (m_block->GetItem(field, i, item))
            list << item;
    }
    return list;
}

QStringList TIPTCHandler::ExtendedRecord() const
{
    return QStringList();
}

QStringList TIPTCHandler::ReferenceDate() const
{
    QStringList list = List(TIptcField::ReferenceDate);
    for (QString &entry : list) {
        TDateTime value = 0;
        // A damaged entry is shown as the file has it.
        if (TryIptcDateToDateTime(entry, value) && value != 0)
            entry = QLocale::system().toString(DateTime::ToQDateTime(value).date(), QLocale::ShortFormat);
    }
    return list;
}

TDateTime TIPTCHandler::Date(TIptcField field) const
{
    QString text;
    if (!m_block || !m_block->GetText(field, text))
        return 0;
    // A damaged date reads as no date rather than failing every reader of the file.
    TDateTime value = 0;
    return TryIptcDateToDateTime(text, value) ? value : 0;
}

TDateTime TIPTCHandler::Time(TIptcField field) const
{
    QString text;
    if (!m_block || !m_block->GetText(field, text))
        return 0;
    TDateTime value = 0;
    return TryIptcTimeToDateTime(text, value) ? value : 0;
}

void TIPTCHandler::PutText(TIptcField field, const QString &value)
{
    if (m_block)
        m_block->PutText(field, value);
}

void TIPTCHandler::PutList(TIptcField field, const QStringList &value)
{
    if (!m_block)
        return;
    // Removes from the last entry down, so that no removal shifts the index of an entry still to
    // go. An empty list therefore just clears the field.
    for (int i = Count(field) - 1; i >= 0; --i)
        m_block->RemoveItem(field, i);
    for (int i = 0; i < value.size(); ++i)
        m_block->PutItem(field, i, value.at(i));
}

} // namespace korvane
