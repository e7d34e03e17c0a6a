#pragma once

#include <QIcon>
#include <QString>

namespace korvane {

// The picture `name` of the desktop's icon theme, or `fallback` where the
// theme has none. Without a desktop theme only the fallback theme is there,
// which holds programs' own pictures and no action pictures; the fallback is
// then taken at once, sparing the start of a window a scan of its folders.
QIcon ThemeIcon(const QString &name, const QIcon &fallback);

} // namespace korvane
