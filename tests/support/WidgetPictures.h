#pragma once

#include "support/TestEnvironment.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace korvane::test {

// The name of a colour scheme in the names of its pictures.
inline const char *SchemeName(int scheme)
{
    static const char *names[] = {"classic", "blue", "silver", "olive"};
    return names[scheme];
}

// Saves the widget as drawn now into the picture folder, as <name>.png.
inline bool SaveWidgetPicture(QWidget &widget, const QString &name)
{
    const QString path = PictureFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
    const QPixmap shot = widget.grab();
    return !shot.isNull() && shot.save(path);
}

} // namespace korvane::test
