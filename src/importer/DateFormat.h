#pragma once

#include "platform/DateTime.h"

#include <QString>

#include <optional>

namespace korvane {

// Date-time formatting with the classic format letters that name patterns
// use ("yyyy", "mm", "dd", "hh", "nn", "ss" ...). The letters do not depend on
// case, so a pattern variable upper-cased for its look-up formats the same.
//
//   y, yy: two-digit year       yyy, yyyy: four-digit year
//   m, mm: month (minutes right after an hour)   mmm, mmmm: short and long month name
//   d, dd: day   ddd, dddd: short and long day name   ddddd: short date   dddddd: long date
//   h, hh: hour   n, nn: minute   s, ss: second   z, zzz: millisecond
//   c: short date and long time   t: short time   tt: long time
//   am/pm, a/p, ampm: 12-hour clock with its marker
//   "text" and 'text': kept as written; any other character is kept.
//
// Names and the whole-date formats come from the system's locale; one run
// uses one locale, which is all a name pattern needs.
namespace DateFormat {

// Nothing when the value is no date that a calendar can show (not finite,
// or outside the years 1 to 9999).
std::optional<QString> Format(const QString &format, TDateTime value);

// The locale's long date, long time and short time of a value.
QString LongDate(TDateTime value);
QString LongTime(TDateTime value);
QString ShortTime(TDateTime value);

} // namespace DateFormat
} // namespace korvane
