#pragma once

#include "platform/image/JpegCodec.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QPainter>

#include <functional>

namespace korvane::test {

// A small JPEG with a picture of its own for each seed.
inline QByteArray StripJpeg(int width, int height, int seed = 0)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv((seed * 53) % 360, 140, 200));
    QPainter p(&picture);
    p.fillRect(QRect(0, 0, width / 2, height / 2), QColor::fromHsv((seed * 53 + 180) % 360, 200, 90));
    p.end();
    return TJpegCodec::Encode(picture, 90);
}

inline QString WriteStripJpeg(const QString &path, int width, int height, int seed = 0)
{
    WriteTestFile(path, StripJpeg(width, height, seed));
    return path;
}

// Runs the event loop (queued results) until done answers true or a generous
// time has passed; answers done's last word.
inline bool SpinUntil(const std::function<bool()> &done, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace korvane::test
