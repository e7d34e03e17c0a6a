/*
 * Checks and shortens a dotted version text; the overload without arguments feeds it the running
 * program's own version.
 */
#include "importer/FileVersionText.h"

#include "shared/ExeInfo.h"

#include <QStringList>

namespace korvane {

std::optional<QString> GetFileVersionText(const QString &fileVersion)
{
    const QStringList parts = fileVersion.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return std::nullopt;
    bool majorOk = false;
    bool minorOk = false;
    // Going through numbers drops leading zeros: "1.02.7" gives "1.2", while "1.x" gives nothing.
    const uint major = parts[0].toUInt(&majorOk);
    const uint minor = parts[1].toUInt(&minorOk);
    // The two parts share one 32-bit number, 16 bits each.
    if (!majorOk || !minorOk || major > 0xFFFF || minor > 0xFFFF)
        return std::nullopt;
    return QStringLiteral("%1.%2").arg(major).arg(minor);
}

std::optional<QString> GetFileVersionText()
{
    return GetFileVersionText(TExeInfo().FileVersion());
}

} // namespace korvane
