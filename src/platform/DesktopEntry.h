#pragma once

#include <QString>

namespace korvane {

// Text for the key=value lines of freedesktop entries (autostart entries and
// media handlers): values escaped so that no character of a path or a
// translated name can end a line, start a field code or split an argument.
namespace DesktopEntry {

// A string value: backslash, line break, tab and carriage return escaped.
QString EscapeString(const QString &value);

// One argument of an Exec line, in double quotes with the quoting rules of
// Exec applied and then escaped as a string value (so a backslash in a path
// ends up as four, and "%" as "%%").
QString QuoteExecArgument(const QString &argument);

} // namespace DesktopEntry
} // namespace korvane
