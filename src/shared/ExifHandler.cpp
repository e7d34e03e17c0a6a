/*
 * Reads fields from an EXIF block and turns its date texts into date-times. Each typed reader asks
 * the block and falls back to an empty value when there is no block or the field cannot be read,
 * so callers need no checks of their own. Dates go through the parser that does not throw;
 * ExifStrToDateTime wraps the same parser for callers that want an exception.
 */
#include "shared/ExifHandler.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace korvane {

bool TryExifStrToDateTime(const QString &text, TDateTime &value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("0000:00:00 00:00:00")) {
        value = 0;
        return true;
    }
    // ':' separates both the date and the time parts; the seconds may be missing.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{1,4}):(\\d{1,2}):(\\d{1,2})(?:[ T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    const QRegularExpressionMatch m = pattern.match(trimmed);
    if (!m.hasMatch())
        return false;
    // Groups that did not match are empty and convert to 0, so a date alone means midnight and
    // "2021:05:07 14:30" gets 0 seconds. The pattern checks only the digits; a text such as
    // "2021:02:30" is refused by isValid below, with value untouched.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return false;
    value = DateTime::Encode(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
    return true;
}

TDateTime ExifStrToDateTime(const QString &text)
{
    TDateTime value = 0;
    if (!TryExifStrToDateTime(text, value))
        throw EConvertError("'" + text.toStdString() + "' is not a valid date and time");
    return value;
}

TExifHandler::TExifHandler() = default;
TExifHandler::~TExifHandler() = default;

void TExifHandler::SetBlock(std::unique_ptr<TExifData> block)
{
    // Frees the block held before, so pointers taken from Block() earlier must not be used any
    // more.
    m_block = std::move(block);
    m_modified = false;
}

void TExifHandler::SetOrientation(qint16 value)
{
    // Marked only when the block accepts the value, and never cleared here, so a later refused
    // change does not hide an earlier one.
    if (m_block && m_block->PutOrientation(value))
        m_modified = true;
}

QString TExifHandler::Text(TExifField field) const
{
    QString value;
    if (m_block && !m_block->GetText(field, value))
        value.clear();
    return value;
}

qint32 TExifHandler::Integer(TExifField field) const
{
    qint32 value = 0;
    if (m_block && !m_block->GetInteger(field, value))
        value = 0;
    return value;
}

double TExifHandler::Real(TExifField field) const
{
    double value = 0;
    if (m_block && !m_block->GetReal(field, value))
        value = 0;
    return value;
}

TDateTime TExifHandler::Date(TExifField field) const
{
    QString text;
    if (!m_block || !m_block->GetDateText(field, text))
        return 0;
    // A damaged date in a file reads as no date: the scanner and the windows
    // read these for every file and must not fail on one camera's bad text.
    TDateTime value = 0;
    return TryExifStrToDateTime(text, value) ? value : 0;
}

} // namespace korvane
