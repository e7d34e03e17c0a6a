/*
 * Wraps the ImageFit arithmetic in Qt sizes and turns stored pictures upright; UprightSize and
 * OrientImage have to agree on which orientations swap the sides.
 */
#include "platform/image/DecodedImage.h"

#include "platform/image/ImageFit.h"

#include <QTransform>

namespace korvane {

namespace {

ImageFit::TSides Sides(const QSize &size)
{
    return {size.width(), size.height()};
}

QSize ToSize(ImageFit::TSides sides)
{
    return {sides.Width, sides.Height};
}

} // namespace

bool OrientationSwapsSides(int orientation)
{
    return ImageFit::SwapsSides(orientation);
}

QSize UprightSize(const QSize &stored, int orientation)
{
    // A stored 4000x3000 picture becomes 3000x4000 with orientation 6 and keeps its size with 3.
    return OrientationSwapsSides(orientation) ? stored.transposed() : stored;
}

QSize FitSize(const QSize &picture, const QSize &box)
{
    return ToSize(ImageFit::Fit(Sides(picture), Sides(box)));
}

QSize NeededStoredSize(const QSize &stored, int orientation, const QSize &box)
{
    return ToSize(ImageFit::NeededStored(Sides(stored), orientation, Sides(box)));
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
        // The order matters: a quarter turn clockwise, then the left-right flip, moves pixel (x,
        // y) to (y, x).
        return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.transformed(QTransform().rotate(90)).mirrored(false, true);
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        // Orientation 1 and values outside 1 to 8 leave the picture as it is.
        return image;
    }
}

} // namespace korvane
