/*
 * Encodes text for desktop entry lines in two layers, argument quoting first and string escaping
 * over its result.
 */
#include "platform/DesktopEntry.h"

namespace korvane::DesktopEntry {

QString EscapeString(const QString &value)
{
    QString out;
    // A single pass over the input, so backslashes added here are not escaped again.
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

QString QuoteExecArgument(const QString &argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        // A $ becomes \$ here and \\$ after the final escaping.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%'); // "%%" is a literal percent, not a field code
    }
    quoted += QLatin1Char('"');
    // This must come last, since readers undo string escapes before the quoting.
    return EscapeString(quoted);
}

} // namespace korvane::DesktopEntry
