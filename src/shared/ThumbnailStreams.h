#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace korvane {

class TCustomPolyDib;

// The two thumbnails every catalogue row carries, made the same way by the
// main program's scanner and by the importer, and readable by both: ICON, a
// bitmap stream (a ".bmp" file image) in a 96-pixel box, and THUMBNAIL, a
// JPEG stream of quality 70 in a 300-pixel box. Pictures arrive upright from
// the image library, whichever program loads them.
enum class TThumbnailFormat { Bitmap, Jpeg };

constexpr int k_IconBox = 96;
constexpr int k_ThumbnailBox = 300;
constexpr int k_ThumbnailQuality = 70;

// Main program: a stream of the picture the object has just loaded (with
// LoadThumbnail at 300 x 300). A picture that fits the box keeps its size;
// a larger one is fitted into it. The drawn bitmap goes to preview when given.
// Empty when the object holds no picture.
QByteArray MakeThumbnailStream(TCustomPolyDib &dib, int box, TThumbnailFormat format, QImage *preview = nullptr);

// Importer: the picture always fitted into the box, so a small one is enlarged.
QByteArray RenderThumbnailStream(TCustomPolyDib &dib, int box, TThumbnailFormat format);

struct TThumbnailStreams
{
    QByteArray Small; // ICON
    QByteArray Large; // THUMBNAIL
};

// Importer: loads the file once and makes both streams from that one picture.
// False (and no streams) when the file cannot be loaded or drawn.
bool CreateThumbnailStreams(const QString &path, TThumbnailStreams &streams, const QString &iccProfile = {});

// Importer: the size of the image in the file as stored, from its header
// where the format allows.
bool GetImageFileSize(const QString &path, int &width, int &height);

} // namespace korvane
