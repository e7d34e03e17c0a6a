#include "platform/image/DecodedImage.h"

#include <QTransform>

namespace korvane {

bool OrientationSwapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

QSize UprightSize(const QSize &stored, int orientation)
{
    return OrientationSwapsSides(orientation) ? stored.transposed() : stored;
}

QSize FitSize(const QSize &picture, const QSize &box)
{
    if (picture.isEmpty() || box.isEmpty())
        return picture;
    if (picture.width() <= box.width() && picture.height() <= box.height())
        return picture;
    const qint64 bw = box.width(), bh = box.height(), w = picture.width(), h = picture.height();
    int fw, fh;
    if (double(bh) / double(bw) > double(h) / double(w)) {
        fw = int(bw);
        fh = int(double(bw * h) / double(w));
    } else {
        fh = int(bh);
        fw = int(double(bh * w) / double(h));
    }
    return {qMax(1, fw), qMax(1, fh)};
}

QSize NeededStoredSize(const QSize &stored, int orientation, const QSize &box)
{
    if (box.isEmpty())
        return stored;
    const QSize fitted = FitSize(UprightSize(stored, orientation), box);
    return OrientationSwapsSides(orientation) ? fitted.transposed() : fitted;
}

QImage OrientImage(const QImage &image, int orientation)
{
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.transformed(QTransform().rotate(90)).mirrored(false, true);
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

} // namespace korvane
