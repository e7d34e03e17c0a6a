/*
 * Looks up an icon by theme name, returning the caller's icon for an empty name or without a
 * separate desktop theme.
 */
#include "shared/widgets/ThemeIcon.h"

namespace korvane {

namespace {

bool HasDesktopTheme()
{
    const QString theme = QIcon::themeName();
    return !theme.isEmpty() && theme != QIcon::fallbackThemeName();
}

} // namespace

QIcon ThemeIcon(const QString &name, const QIcon &fallback)
{
    if (name.isEmpty() || !HasDesktopTheme())
        return fallback;
    return QIcon::fromTheme(name, fallback);
}

} // namespace korvane
