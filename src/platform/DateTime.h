#pragma once

#include <QDateTime>

#include <ctime>

namespace korvane {

// Date-times that the catalogue stores and compares are days since
// 1899-12-30 in local time, with the time of day as the fraction. Both
// programs convert through these functions only, so their values agree.
using TDateTime = double;

namespace DateTime {

TDateTime FromQDateTime(const QDateTime &value);
QDateTime ToQDateTime(TDateTime value);
TDateTime FromUnix(std::time_t seconds, long nanoseconds = 0);
TDateTime Now();

// Encodes a calendar date and time of day (local time).
TDateTime Encode(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0);

} // namespace DateTime
} // namespace korvane
