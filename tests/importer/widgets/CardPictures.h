#pragma once

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QString>

namespace korvane::test {

// A card picture with the left half red and the right half white: a quarter
// turn shows which way it went. False when it could not be written.
inline bool WriteHalfRedPicture(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).fillRect(0, 0, 32, 48, Qt::red);
    return image.save(path, "JPG", 95);
}

} // namespace korvane::test
