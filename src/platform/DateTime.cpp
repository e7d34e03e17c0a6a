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
    const QDate date = k_Epoch.addDays(static_cast<qint64>(whole));
    const int msecs = static_cast<int>(std::llround(fraction * k_MsecPerDay));
    return QDateTime(date, QTime(0, 0)).addMSecs(msecs);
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
