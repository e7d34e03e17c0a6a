#include "platform/image/RawDecoder.h"

#include "platform/image/ImageLimits.h"
#include "platform/image/JpegCodec.h"

#include <QFile>

#include <libraw/libraw.h>

#include <memory>
#include <new>

namespace korvane {

namespace {

std::unique_ptr<LibRaw> NewLibRaw()
{
    // Without the default callbacks LibRaw prints nothing on a broken file.
    auto raw = std::unique_ptr<LibRaw>(
        new (std::nothrow) LibRaw(LIBRAW_OPIONS_NO_MEMERR_CALLBACK | LIBRAW_OPIONS_NO_DATAERR_CALLBACK));
    if (raw)
        raw->imgdata.params.max_raw_memory_mb = 1024;
    return raw;
}

// LibRaw's flip code as the EXIF orientation of the same turn.
int OrientationFromFlip(int flip)
{
    static const int k_Orientation[8] = {1, 2, 4, 3, 5, 8, 6, 7};
    return flip >= 0 && flip < 8 ? k_Orientation[flip] : 1;
}

struct TProcessedImage
{
    libraw_processed_image_t *Image = nullptr;
    ~TProcessedImage() { LibRaw::dcraw_clear_mem(Image); }
};

QImage FromRgb(const uint8_t *data, int width, int height, int colors)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    for (int y = 0; y < height; ++y) {
        const uint8_t *s = data + size_t(y) * size_t(width) * size_t(colors);
        auto *d = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x, s += colors)
            d[x] = colors == 3 ? qRgb(s[0], s[1], s[2]) : qRgb(s[0], s[0], s[0]);
    }
    return image;
}

bool TryPreview(LibRaw &raw, const QSize &needed, TDecodedImage &out)
{
    if (raw.unpack_thumb() != LIBRAW_SUCCESS)
        return false;
    const libraw_thumbnail_t &thumb = raw.imgdata.thumbnail;
    if (!thumb.thumb || thumb.tlength == 0)
        return false;
    if (thumb.tformat == LIBRAW_THUMBNAIL_JPEG) {
        TDecodedImage preview;
        if (!TJpegCodec::DecodeAtLeast(reinterpret_cast<const uint8_t *>(thumb.thumb), thumb.tlength, needed, true,
                                       preview))
            return false;
        if (preview.StoredSize.width() < needed.width() || preview.StoredSize.height() < needed.height())
            return false;
        out.Image = preview.Image;
        return true;
    }
    if (thumb.tformat == LIBRAW_THUMBNAIL_BITMAP) {
        const int width = thumb.twidth, height = thumb.theight;
        const int colors = thumb.tcolors == 1 ? 1 : 3;
        if (width < needed.width() || height < needed.height() || !IsSaneImageSize(width, height) ||
            size_t(thumb.tlength) < size_t(width) * size_t(height) * size_t(colors))
            return false;
        out.Image = FromRgb(reinterpret_cast<const uint8_t *>(thumb.thumb), width, height, colors);
        return !out.Image.isNull();
    }
    return false;
}

bool Develop(LibRaw &raw, const QSize &stored, const QSize &needed, TDecodedImage &out)
{
    libraw_output_params_t &params = raw.imgdata.params;
    params.output_bps = 8;
    params.use_camera_wb = 1;
    params.user_flip = 0; // turned upright by the caller, like every other format
    params.half_size =
        !needed.isEmpty() && stored.width() / 2 >= needed.width() && stored.height() / 2 >= needed.height();
    if (raw.unpack() != LIBRAW_SUCCESS || raw.dcraw_process() != LIBRAW_SUCCESS)
        return false;
    int error = 0;
    TProcessedImage processed;
    processed.Image = raw.dcraw_make_mem_image(&error);
    const libraw_processed_image_t *image = processed.Image;
    if (!image || error != LIBRAW_SUCCESS || image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8 ||
        (image->colors != 3 && image->colors != 1) || !IsSaneImageSize(image->width, image->height) ||
        size_t(image->data_size) < size_t(image->width) * image->height * image->colors)
        return false;
    out.Image = FromRgb(image->data, image->width, image->height, image->colors);
    return !out.Image.isNull();
}

bool DecodeOpened(LibRaw &raw, const QSize &box, TDecodedImage &out)
{
    const libraw_image_sizes_t &sizes = raw.imgdata.sizes;
    if (!IsSaneImageSize(sizes.width, sizes.height) || !IsSaneImageSize(sizes.raw_width, sizes.raw_height))
        return false;
    const QSize stored(sizes.width, sizes.height);
    const int orientation = OrientationFromFlip(sizes.flip);
    const QSize needed = box.isEmpty() ? QSize() : NeededStoredSize(stored, orientation, box);
    TDecodedImage result;
    const bool ok = (!box.isEmpty() && TryPreview(raw, needed, result)) || Develop(raw, stored, needed, result);
    if (!ok)
        return false;
    out.Image = result.Image;
    out.StoredSize = stored;
    out.Orientation = orientation;
    return true;
}

} // namespace

bool TRawDecoder::DecodeFile(const QString &path, const QSize &box, TDecodedImage &out)
{
    std::unique_ptr<LibRaw> raw = NewLibRaw();
    if (!raw)
        return false;
    try {
        return raw->open_file(QFile::encodeName(path).constData()) == LIBRAW_SUCCESS && DecodeOpened(*raw, box, out);
    } catch (...) { // LibRaw's own data-stream errors
        return false;
    }
}

bool TRawDecoder::Decode(const uint8_t *data, size_t size, const QSize &box, TDecodedImage &out)
{
    if (!data || size == 0 || size > size_t(k_MaxImageFileSize))
        return false;
    std::unique_ptr<LibRaw> raw = NewLibRaw();
    if (!raw)
        return false;
    try {
        return raw->open_buffer(const_cast<uint8_t *>(data), size) == LIBRAW_SUCCESS && DecodeOpened(*raw, box, out);
    } catch (...) {
        return false;
    }
}

bool TRawDecoder::CanOpen(const QString &path)
{
    std::unique_ptr<LibRaw> raw = NewLibRaw();
    try {
        return raw && raw->open_file(QFile::encodeName(path).constData()) == LIBRAW_SUCCESS;
    } catch (...) {
        return false;
    }
}

} // namespace korvane
