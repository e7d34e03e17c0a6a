/*
 * Turns a TDateTime, counted in days from 30 December 1899 with the time of day as its fraction,
 * into text. Format decodes the value into a date and a time, looks through the pattern for a
 * 12-hour marker and lets a TFormatter walk it from left to right, one run of equal letters at a
 * time. LongDate, LongTime and ShortTime share the decoding but leave the layout to the system's
 * locale. A value that cannot be decoded gives nullopt from Format and an empty string from the
 * other three.
 */
#include "importer/DateFormat.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <cmath>

namespace korvane::DateFormat {

namespace {

constexpr qint64 k_MsecPerDay = 86400000;

// Made on first use: a namespace-level QDate is built at an unknown point of
// start-up, and a date formatted before that would use an invalid epoch.
const QDate &Epoch()
{
    static const QDate epoch(1899, 12, 30);
    return epoch;
}

// The calendar date and wall-clock time that a value stands for. Done here
// rather than through a QDateTime, whose time zone would move a wall time
// that a daylight-saving change skips.
bool Decode(TDateTime value, QDate &date, QTime &time)
{
    // The limits are day counts from the epoch, compared as doubles so that a huge value is
    // refused before it is cast to an integer.
    static const double first = static_cast<double>(Epoch().daysTo(QDate(1, 1, 1)));
    static const double last = static_cast<double>(Epoch().daysTo(QDate(9999, 12, 31)));
    if (!std::isfinite(value))
        return false;
    // Cutting toward zero and taking the fraction without its sign keeps times right before the
    // epoch: -1.25 is 29 December 1899, 06:00. Rounding down would give 18:00 on the 28th.
    const double whole = std::trunc(value);
    if (whole < first || whole > last)
        return false;
    qint64 msecs = std::llround(std::fabs(value - whole) * k_MsecPerDay);
    date = Epoch().addDays(static_cast<qint64>(whole));
    // Rounding can fill the whole day: 0.999999999 gives 86400000 ms, which QTime cannot hold, so
    // it becomes midnight of the next day.
    if (msecs >= k_MsecPerDay) {
        msecs -= k_MsecPerDay;
        date = date.addDays(1);
    }
    time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs));
    // The carry above can push the last day of 9999 into the year 10000, hence the second look at
    // the year.
    return date.isValid() && date.year() <= 9999;
}

QString Digits(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// The letter must come in lower case, as only the text is lowered here; "Mm" then counts as a run
// of two.
int RunLength(const QString &text, int from, QChar letter)
{
    int end = from;
    while (end < text.size() && text.at(end).toLower() == letter)
        ++end;
    return end - from;
}

bool StartsWithNoCase(const QString &text, int from, QLatin1StringView word)
{
    return text.mid(from, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// Serves one pattern: m_afterHour carries over from field to field and Run does not reset it.
class TFormatter
{
public:
    TFormatter(const QDate &date, const QTime &time, bool twelveHours)
        : m_date(date), m_time(time), m_twelve(twelveHours)
    {
    }

    QString Run(const QString &format)
    {
        QString out;
        int i = 0;
        while (i < format.size()) {
            const QChar c = format.at(i);
            const QChar letter = c.toLower();
            // A quote closes only at the same quote character, so the other kind can stand inside
            // it. Without a closing one, the rest of the pattern is literal.
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                const int close = format.indexOf(c, i + 1);
                const int end = close < 0 ? format.size() : close;
                out += format.mid(i + 1, end - i - 1);
                i = close < 0 ? format.size() : close + 1;
                continue;
            }
            // Markers are taken before single letters, otherwise the "m" in "am/pm" would be
            // formatted as a month.
            if (letter == QLatin1Char('a')) {
                i += AmPm(format, i, out);
                continue;
            }
            const int run = RunLength(format, i, letter);
            if (Letter(letter, run, out)) {
                i += run;
            } else {
                // Only one character is copied, in its written case, and the scan resumes at the
                // next.
                out += c;
                ++i;
            }
        }
        return out;
    }

private:
    // Appends the field of a run of one letter; false when the letter is none.
    bool Letter(QChar letter, int run, QString &out)
    {
        const QLocale locale = QLocale::system();
        QString text;
        switch (letter.unicode()) {
        case 'y':
            text = run <= 2 ? Digits(m_date.year() % 100, 2) : Digits(m_date.year(), 4);
            break;
        case 'm':
            // Literal characters leave m_afterHour set, but another field clears it. In
            // "yyyy-mm-dd hh:mm" the first "mm" is therefore the month and the second the minutes.
            // Three or more letters are a month name even after an hour.
            if (run <= 2 && m_afterHour)
                text = run == 1 ? QString::number(m_time.minute()) : Digits(m_time.minute(), 2);
            else if (run == 1)
                text = QString::number(m_date.month());
            else if (run == 2)
                text = Digits(m_date.month(), 2);
            else
                text = locale.monthName(m_date.month(), run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case 'd':
            if (run == 1)
                text = QString::number(m_date.day());
            else if (run == 2)
                text = Digits(m_date.day(), 2);
            else if (run <= 4)
                text = locale.dayName(m_date.dayOfWeek(), run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            else
                text = locale.toString(m_date, run == 5 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case 'h':
            text = run == 1 ? QString::number(Hour()) : Digits(Hour(), 2);
            break;
        case 'n':
            text = run == 1 ? QString::number(m_time.minute()) : Digits(m_time.minute(), 2);
            break;
        case 's':
            text = run == 1 ? QString::number(m_time.second()) : Digits(m_time.second(), 2);
            break;
        case 'z':
            // 7 ms gives "7" for "z" or "zz" and "007" from three letters on.
            text = run < 3 ? QString::number(m_time.msec()) : Digits(m_time.msec(), 3);
            break;
        case 'c':
            text = locale.toString(m_date, QLocale::ShortFormat) + QLatin1Char(' ') +
                   locale.toString(m_time, QLocale::LongFormat);
            break;
        case 't':
            text = locale.toString(m_time, run == 1 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        default:
            return false;
        }
        // A run of "m" right after an hour means minutes, as in "hh:mm".
        m_afterHour = letter == QLatin1Char('h');
        out += text;
        return true;
    }

    // "am/pm", "a/p" and "ampm": the hour runs 1 to 12 and the marker follows
    // the case written. Answers how many characters of the format it used.
    int AmPm(const QString &format, int at, QString &out)
    {
        const bool pm = m_time.hour() >= 12;
        if (StartsWithNoCase(format, at, QLatin1StringView("am/pm"))) {
            // The marker is copied from the pattern to keep its case: at 14:00, "AM/PM" is read
            // from offset 3 and gives "PM".
            const QString word = format.mid(at + (pm ? 3 : 0), 2);
            out += word;
            return 5;
        }
        if (StartsWithNoCase(format, at, QLatin1StringView("a/p"))) {
            out += format.at(at + (pm ? 2 : 0));
            return 3;
        }
        if (StartsWithNoCase(format, at, QLatin1StringView("ampm"))) {
            const QLocale locale = QLocale::system();
            out += pm ? locale.pmText() : locale.amText();
            return 4;
        }
        // A lone "a" is plain text; answering 1 keeps Run moving forward.
        out += format.at(at);
        return 1;
    }

    int Hour() const
    {
        if (!m_twelve)
            return m_time.hour();
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        const int hour = m_time.hour() % 12;
        return hour == 0 ? 12 : hour;
    }

    QDate m_date;
    QTime m_time;
    bool m_afterHour = false;
    bool m_twelve = false;
};

// Asked before formatting starts, because in "hh:nn am/pm" the hour is written before the marker
// is reached.
bool HasTwelveHourMarker(const QString &format)
{
    return format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
           format.contains(QLatin1String("a/p"), Qt::CaseInsensitive) ||
           format.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
}

} // namespace

std::optional<QString> Format(const QString &format, TDateTime value)
{
    QDate date;
    QTime time;
    if (!Decode(value, date, time))
        return std::nullopt;
    TFormatter formatter(date, time, HasTwelveHourMarker(format));
    return formatter.Run(format);
}

QString LongDate(TDateTime value)
{
    QDate date;
    QTime time;
    return Decode(value, date, time) ? QLocale::system().toString(date, QLocale::LongFormat) : QString();
}

QString LongTime(TDateTime value)
{
    QDate date;
    QTime time;
    return Decode(value, date, time) ? QLocale::system().toString(time, QLocale::LongFormat) : QString();
}

QString ShortTime(TDateTime value)
{
    QDate date;
    QTime time;
    return Decode(value, date, time) ? QLocale::system().toString(time, QLocale::ShortFormat) : QString();
}

} // namespace korvane::DateFormat
