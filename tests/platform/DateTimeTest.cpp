/*
 * Checks the conversion between QDateTime and a day count held in a double, where 0.0 is midnight
 * on 30 December 1899 and the fraction is the time of day. Fixed pairs pin the scale in both
 * directions, and round trips then show that milliseconds survive. The remaining tests cover Unix
 * times and clock changes, the latter under a time zone set for that test and restored afterwards,
 * since TZ is shared by the whole process.
 */
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace korvane;

TEST(DateTime, KnownValues)
{
    // 18:00 on 31 December is one day plus 18/24, hence 1.75. For 06:00 on 29 December the day is
    // -1 and the 6/24 is added to its size, giving -1.25, where a plain number line would give
    // -0.75.
    struct Case
    {
        QDateTime when;
        double value;
    } cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1899, 12, 30), QTime(12, 0)), 0.5},
        {QDateTime(QDate(1899, 12, 31), QTime(18, 0)), 1.75},
        {QDateTime(QDate(1900, 1, 1), QTime(0, 0)), 2.0},
        {QDateTime(QDate(2000, 1, 1), QTime(6, 0)), 36526.25},
        // Before the epoch the fraction counts away from zero.
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(DateTime::FromQDateTime(c.when), c.value) << c.when.toString().toStdString();
        EXPECT_EQ(DateTime::ToQDateTime(c.value), c.when) << c.value;
    }
    EXPECT_DOUBLE_EQ(DateTime::Encode(1899, 12, 30, 12), 0.5);
    // An invalid date maps to 0.0, the same value as the base date, so the number alone cannot
    // tell the two apart.
    EXPECT_DOUBLE_EQ(DateTime::FromQDateTime(QDateTime()), 0.0);
}

TEST(DateTime, RoundTripsToTheMillisecond)
{
    // Near 45000 days a double steps by less than a microsecond, so milliseconds fit but are
    // rarely exact; cutting off instead of rounding could lose one. The 1850 sample takes the
    // negative branch with a fraction.
    const QDateTime samples[] = {
        QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)),
        QDateTime(QDate(1970, 1, 1), QTime(0, 0, 0, 1)),
        QDateTime(QDate(2038, 1, 19), QTime(3, 14, 8)),
        QDateTime(QDate(1850, 6, 15), QTime(13, 30, 0, 250)),
    };
    for (const QDateTime &when : samples)
        EXPECT_EQ(DateTime::ToQDateTime(DateTime::FromQDateTime(when)), when) << when.toString().toStdString();

    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime back = DateTime::ToQDateTime(DateTime::Now());
    // The clock is read twice, so the two values may differ slightly; five seconds leaves room for
    // a slow machine.
    EXPECT_LT(qAbs(now.msecsTo(back)), 5000);
}

TEST(DateTime, UnixTimesAreLocal)
{
    // The second argument counts nanoseconds: 500000000 must come back as 500 ms.
    const std::time_t seconds = 1700000000;
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    EXPECT_EQ(DateTime::ToQDateTime(DateTime::FromUnix(seconds, 500000000)), local.addMSecs(500));
}

// The stored value is the wall-clock time of the day; on the days the clocks
// change, the hours after the change must come back as written.
TEST(DateTime, DaylightSavingDaysKeepTheirWallClock)
{
    const QByteArray oldTz = qgetenv("TZ");
    // Kept apart from the value because qgetenv returns an empty array both for an unset variable
    // and for an empty one.
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    // Central European rules: clocks go forward on the last Sunday of March and back on the last
    // Sunday of October, the dates sampled below. tzset makes the C library read the new value.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    // Noon on 31 March is 11 elapsed hours after midnight, so a conversion that counted elapsed
    // time would return 11:00.
    const QDateTime samples[] = {
        QDateTime(QDate(2024, 3, 31), QTime(12, 0)),       // after the spring change
        QDateTime(QDate(2024, 3, 31), QTime(1, 30)),       // before it
        QDateTime(QDate(2024, 10, 27), QTime(18, 45, 10)), // after the autumn change
        QDateTime(QDate(2024, 10, 27), QTime(23, 59, 59, 999)),
    };
    for (const QDateTime &when : samples) {
        const TDateTime value = DateTime::FromQDateTime(when);
        EXPECT_EQ(DateTime::ToQDateTime(value).time(), when.time()) << when.toString().toStdString();
        EXPECT_EQ(DateTime::ToQDateTime(value).date(), when.date()) << when.toString().toStdString();
    }
    // A time the spring change skips still gives a valid moment.
    const double skipped = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2024, 3, 31))) + 2.5 / 24;
    EXPECT_TRUE(DateTime::ToQDateTime(skipped).isValid());
    if (hadTz)
        qputenv("TZ", oldTz);
    else
        qunsetenv("TZ");
    tzset();
}
