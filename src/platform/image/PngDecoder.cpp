/*
 * Decodes a PNG in two steps: the first reads the header, the second writes the pixels straight
 * into the QImage in its own byte order.
 */
#include "platform/image/PngDecoder.h"

#include "platform/image/ImageLimits.h"

#include <png.h>

#include <cstring>

namespace korvane {

namespace {

// Ties png_image_free to scope, so every early return releases what libpng holds.
struct TPngImage
{
    png_image Image;
    TPngImage()
    {
        std::memset(&Image, 0, sizeof Image);
        Image.version = PNG_IMAGE_VERSION;
    }
    ~TPngImage() { png_image_free(&Image); }
};

} // namespace

bool TPngDecoder::Decode(const uint8_t *data, size_t size, TDecodedImage &out)
{
    if (!data || size < 8 || size > size_t(k_MaxImageFileSize))
        return false;
    TPngImage png;
    if (!png_image_begin_read_from_memory(&png.Image, data, size))
        return false;
    if (!IsSaneImageSize(png.Image.width, png.Image.height))
        return false;
    // Must be read before format is overwritten: until then it describes the file, afterwards the
    // wanted output.
    const bool alpha = (png.Image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png.Image.format = PNG_FORMAT_BGRA;
#else
    png.Image.format = PNG_FORMAT_ARGB;
#endif
    QImage image(int(png.Image.width), int(png.Image.height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return false;
    // For a picture without alpha, libpng fills the fourth byte with 255.
    if (!png_image_finish_read(&png.Image, nullptr, image.bits(), png_int_32(image.bytesPerLine()), nullptr))
        return false;
    out.Image = image;
    out.StoredSize = image.size();
    out.Orientation = 1;
    return true;
}

} // namespace korvane
