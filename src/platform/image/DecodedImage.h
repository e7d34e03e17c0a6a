#pragma once

#include <QImage>
#include <QSize>

namespace korvane {

// What a decoder hands back: the picture as stored in the file (not yet turned
// upright), possibly already reduced, with the stored size of the whole image
// and the orientation (1 to 8, EXIF numbering) that makes it upright.
struct TDecodedImage
{
    QImage Image;
    QSize StoredSize;
    int Orientation = 1;
};

// Orientations 5 to 8 swap width and height.
bool OrientationSwapsSides(int orientation);
QSize UprightSize(const QSize &stored, int orientation);

// The size a picture of the given size takes when fitted into the box with its
// proportions kept; a picture that already fits keeps its size. Integer steps
// as in the thumbnail boxes: the long side takes the box, the other is cut down.
QSize FitSize(const QSize &picture, const QSize &box);

// The stored-orientation size a reduced decode must still reach so that the
// upright picture, fitted into the box, loses nothing. An empty box asks for
// the full image, and so does a picture that is smaller than the box.
QSize NeededStoredSize(const QSize &stored, int orientation, const QSize &box);

// Turns a picture as stored into its upright form.
QImage OrientImage(const QImage &image, int orientation);

} // namespace korvane
