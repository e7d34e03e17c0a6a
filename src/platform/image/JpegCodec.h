#pragma once

#include "platform/image/DecodedImage.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace korvane {

// JPEG through the TurboJPEG interface: decoding at the smallest DCT scale that
// still covers what the caller needs, encoding, and lossless transforms. Every
// call stands alone (no state between calls), so any thread may use them.
class TJpegCodec
{
public:
    // Decodes with the picture fitted into the box (upright) in mind; an empty
    // box decodes at full size. The file's EXIF orientation is reported, not
    // applied. A file the decoder reads with warnings (stray bytes, cut off)
    // gives its picture; only a hard error gives false.
    static bool Decode(const uint8_t *data, size_t size, const QSize &box, TDecodedImage &out);

    // As Decode, but the caller states the stored-orientation size that the
    // result must reach (an empty size: full size) and the orientation is not
    // read. Used for previews embedded in other files.
    static bool DecodeAtLeast(const uint8_t *data, size_t size, const QSize &needed, bool fast, TDecodedImage &out);

    // Width and height from the frame header, without decoding.
    static bool ReadSize(const uint8_t *data, size_t size, QSize &stored);

    // A baseline JPEG of the picture (4:2:0, or greyscale for a greyscale
    // picture); empty on failure. Quality runs from 1 to 100.
    static QByteArray Encode(const QImage &image, int quality);

    enum class TTransform { Rotate90, Rotate180, Rotate270, MirrorHorizontal, MirrorVertical };
    // A lossless transform of a whole file, markers (EXIF included) kept. When
    // the picture's edge blocks are partial, they are trimmed, as a lossless
    // turn cannot move them. A file that ends before its picture does is
    // refused, as the result would replace it.
    static bool Transform(const uint8_t *data, size_t size, TTransform transform, QByteArray &out, QString *error);
};

} // namespace korvane
