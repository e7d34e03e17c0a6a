#include "platform/DateTime.h"

#include <cmath>

namespace korvane::DateTime {

namespace {

const QDate k_Epoch(1899, 12, 30);
constexpr double k_MsecPerDay = 86400000.0;

} // namespace

TDateTime FromQDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return 0.0;
    const QDateTime local = value.toLocalTime();
    const double days = static_cast<double>(k_Epoch.daysTo(local.date()));
    const double fraction = local.time().msecsSinceStartOfDay() / k_MsecPerDay;
    // Before the epoch the fraction counts away from zero, as the stored format expects.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime ToQDateTime(TDateTime value)
{
    const double whole = std::trunc(value);
    const double fraction = std::fabs(value - whole);
    QDate date = k_Epoch.addDays(static_cast<qint64>(whole));
    qint64 msecs = std::llround(fraction * k_MsecPerDay);
    if (msecs >= static_cast<qint64>(k_MsecPerDay)) { // rounded up into the next day
        msecs -= static_cast<qint64>(k_MsecPerDay);
        date = date.addDays(1);
    }
    // The fraction is the wall-clock time of that day: adding elapsed time to
    // midnight would be an hour off after a daylight-saving change.
    const QDateTime wall(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)));
    // A wall time that the spring change skips has no instant of its own; it
    // becomes the one that far past midnight.
    return wall.isValid() ? wall : QDateTime(date, QTime(0, 0)).addMSecs(msecs);
}

TDateTime FromUnix(std::time_t seconds, long nanoseconds)
{
    return FromQDateTime(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds) * 1000 + nanoseconds / 1000000));
}

TDateTime Now()
{
    return FromQDateTime(QDateTime::currentDateTime());
}

TDateTime Encode(int year, int month, int day, int hour, int minute, int second, int msec)
{
    return FromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec)));
}

} // namespace korvane::DateTime
