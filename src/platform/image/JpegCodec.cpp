/*
 * Reads, writes and losslessly turns JPEG data through TurboJPEG. Decode first reads the size and
 * the EXIF orientation, works out the stored size the box calls for and leaves the pixels to
 * DecodeAtLeast, which picks the scale and pixel format. Transform works on the compressed data
 * and never goes through pixels. Each function creates its own TurboJPEG handle, freed on every
 * return path, and shares the rule that a warning is not a failure when decoding or transforming.
 */
#include "platform/image/JpegCodec.h"

#include "platform/image/ImageLimits.h"
#include "platform/image/JpegHeader.h"
#include "platform/image/OrientationReader.h"

#include <QByteArrayView>

#include <turbojpeg.h>

#include <cstring>
#include <memory>

namespace korvane {

namespace {

// A tjhandle is a plain void pointer, so the deleter is what makes unique_ptr<void> able to
// release it.
struct TTjDeleter
{
    void operator()(void *handle) const { tjDestroy(handle); }
};
using TTjHandle = std::unique_ptr<void, TTjDeleter>;

// Holds memory that TurboJPEG allocates for its output, which has to go back through tjFree.
struct TTjBuffer
{
    unsigned char *Data = nullptr;
    unsigned long Size = 0;
    ~TTjBuffer() { tjFree(Data); }
};

// A lossless transform rewrites the user's file, so a file that ends before
// its last scan does (still being copied, or cut off) is not turned: the grey
// fill would become part of the original. The end-of-image marker cannot
// occur inside entropy-coded data, so a complete file has one after its last
// start-of-scan.
bool EndsAfterItsLastScan(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    // Searching from the back makes the last scan count: the end marker of a preview embedded
    // ahead of the main picture lies before that scan and does not pass for the file's end. Data
    // without any scan gives -1 and is refused.
    const qsizetype lastScan = bytes.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
    const qsizetype end = bytes.lastIndexOf(QByteArrayView("\xFF\xD9", 2));
    return lastScan >= 0 && end > lastScan;
}

QImage CmykToRgb(const uint8_t *cmyk, int width, int height)
{
    QImage rgb(width, height, QImage::Format_RGB32);
    if (rgb.isNull())
        return rgb;
    // Adobe writes CMYK JPEGs inverted (255 = no ink), which is what nearly
    // every CMYK JPEG in the wild is.
    for (int y = 0; y < height; ++y) {
        // The rows are packed without padding, four bytes to a pixel.
        const uint8_t *s = cmyk + size_t(y) * size_t(width) * 4;
        auto *d = reinterpret_cast<QRgb *>(rgb.scanLine(y));
        for (int x = 0; x < width; ++x, s += 4) {
            // As 255 means no ink, each colour is simply scaled by the black channel: 200 with k =
            // 128 gives 200 * 128 / 255 = 100, and k = 0 gives black.
            const int k = s[3];
            d[x] = qRgb(s[0] * k / 255, s[1] * k / 255, s[2] * k / 255);
        }
    }
    return rgb;
}

} // namespace

bool TJpegCodec::ReadSize(const uint8_t *data, size_t size, QSize &stored)
{
    if (!data || size < 4 || size > size_t(k_MaxImageFileSize))
        return false;
    TTjHandle handle(tjInitDecompress());
    if (!handle)
        return false;
    int width = 0, height = 0, colorspace = -1;
    if (!ReadJpegHeader(handle.get(), data, static_cast<unsigned long>(size), width, height, colorspace))
        return false;
    stored = QSize(width, height);
    return true;
}

bool TJpegCodec::Decode(const uint8_t *data, size_t size, const QSize &box, TDecodedImage &out)
{
    QSize stored;
    if (!ReadSize(data, size, stored))
        return false;
    const int orientation = ReadJpegOrientation(data, size);
    // The box is meant for the upright picture while the decoder scales the stored one, so the
    // orientation has to be known before the needed size can be worked out.
    const QSize needed = box.isEmpty() ? QSize() : NeededStoredSize(stored, orientation, box);
    // Decoding for a box accepts the faster, less exact DCT and upsampling; a full-size decode
    // does not.
    if (!DecodeAtLeast(data, size, needed, !box.isEmpty(), out))
        return false;
    // DecodeAtLeast sets the orientation to 1, so the real one must be stored after it returns.
    out.Orientation = orientation;
    return true;
}

bool TJpegCodec::DecodeAtLeast(const uint8_t *data, size_t size, const QSize &needed, bool fast, TDecodedImage &out)
{
    if (!data || size < 4 || size > size_t(k_MaxImageFileSize))
        return false;
    TTjHandle handle(tjInitDecompress());
    if (!handle)
        return false;
    const auto length = static_cast<unsigned long>(size);
    int width = 0, height = 0, colorspace = -1;
    if (!ReadJpegHeader(handle.get(), data, length, width, height, colorspace))
        return false;

    // The smallest scale whose result still covers the needed size.
    int scaledWidth = width, scaledHeight = height;
    // Scales above 1 are skipped, and of those that cover both sides the one with the smallest
    // area wins, whatever the order of the library's list. For 4000 x 3000 with 900 x 600 needed,
    // 1/4 gives 1000 x 750 and is taken, while 1/8 gives 500 x 375 and is too small. If no scale
    // fits, the full size stays.
    if (!needed.isEmpty()) {
        int count = 0;
        const tjscalingfactor *factors = tjGetScalingFactors(&count);
        for (int i = 0; factors && i < count; ++i) {
            const tjscalingfactor f = factors[i];
            if (f.num > f.denom)
                continue;
            const int w = TJSCALED(width, f), h = TJSCALED(height, f);
            if (w >= needed.width() && h >= needed.height() && qint64(w) * h < qint64(scaledWidth) * scaledHeight) {
                scaledWidth = w;
                scaledHeight = h;
            }
        }
    }

    // The scan limit makes the library give up on progressive files with an excessive number of
    // scans, which would take very long to decode.
    const int flags = TJFLAG_LIMITSCANS | (fast ? TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE : 0);
    QImage image;
    if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) {
        // The trailing parentheses zero the buffer, so pixels the decoder never writes come out
        // black instead of as stale memory. A failed allocation gives null here, not an exception.
        std::unique_ptr<uint8_t[]> cmyk(new (std::nothrow) uint8_t[size_t(scaledWidth) * size_t(scaledHeight) * 4]());
        if (!cmyk)
            return false;
        if (IsHardJpegFailure(tjDecompress2(handle.get(), data, length, cmyk.get(), scaledWidth, scaledWidth * 4,
                                            scaledHeight, TJPF_CMYK, flags),
                              handle.get()))
            return false;
        image = CmykToRgb(cmyk.get(), scaledWidth, scaledHeight);
    } else {
        const bool grey = colorspace == TJCS_GRAY;
        image = QImage(scaledWidth, scaledHeight, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        if (image.isNull())
            return false;
        // The decoder may stop early with only a warning, and the picture is then kept; rows it
        // did not reach show this grey.
        image.fill(Qt::gray);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        // A QRgb is one 32-bit number, 0xAARRGGBB, so its bytes lie in memory as B, G, R, A on a
        // little-endian machine and as A, R, G, B on a big-endian one.
        const int pixelFormat = grey ? TJPF_GRAY : TJPF_BGRX;
#else
        const int pixelFormat = grey ? TJPF_GRAY : TJPF_XRGB;
#endif
        if (IsHardJpegFailure(tjDecompress2(handle.get(), data, length, image.bits(), scaledWidth,
                                            int(image.bytesPerLine()), scaledHeight, pixelFormat, flags),
                              handle.get()))
            return false;
    }
    if (image.isNull())
        return false;
    out.Image = image;
    // The size before scaling, so callers can tell how large the original is.
    out.StoredSize = QSize(width, height);
    out.Orientation = 1;
    return true;
}

QByteArray TJpegCodec::Encode(const QImage &image, int quality)
{
    if (image.isNull())
        return {};
    const bool grey = image.format() == QImage::Format_Grayscale8;
    // Anything but 8-bit greyscale is brought to the one 32-bit layout that the pixel format below
    // describes.
    const QImage source = grey ? image : image.convertToFormat(QImage::Format_RGB32);
    TTjHandle handle(tjInitCompress());
    if (!handle)
        return {};
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const int pixelFormat = grey ? TJPF_GRAY : TJPF_BGRX;
#else
    const int pixelFormat = grey ? TJPF_GRAY : TJPF_XRGB;
#endif
    // Starts out null, so TurboJPEG allocates the output itself; the QByteArray below copies it
    // before the destructor frees it.
    TTjBuffer buffer;
    if (tjCompress2(handle.get(), source.constBits(), source.width(), int(source.bytesPerLine()), source.height(),
                    pixelFormat, &buffer.Data, &buffer.Size, grey ? TJSAMP_GRAY : TJSAMP_420, qBound(1, quality, 100),
                    0) != 0)
        return {};
    return QByteArray(reinterpret_cast<const char *>(buffer.Data), qsizetype(buffer.Size));
}

bool TJpegCodec::Transform(const uint8_t *data, size_t size, TTransform transform, QByteArray &out, QString *error)
{
    // Lets each failure set the message and return false in one statement; the caller may pass no
    // error string.
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    QSize stored;
    if (!ReadSize(data, size, stored))
        return fail(QStringLiteral("not a readable JPEG file"));
    TTjHandle handle(tjInitTransform());
    if (!handle)
        return fail(QStringLiteral("the JPEG library could not start"));
    tjtransform xform;
    // Zeroed so that no crop region, custom filter or other option is set by chance.
    std::memset(&xform, 0, sizeof xform);
    switch (transform) {
    case TTransform::Rotate90:
        xform.op = TJXOP_ROT90;
        break;
    case TTransform::Rotate180:
        xform.op = TJXOP_ROT180;
        break;
    case TTransform::Rotate270:
        xform.op = TJXOP_ROT270;
        break;
    case TTransform::MirrorHorizontal:
        xform.op = TJXOP_HFLIP;
        break;
    case TTransform::MirrorVertical:
        xform.op = TJXOP_VFLIP;
        break;
    }
    if (!EndsAfterItsLastScan(data, size))
        return fail(QStringLiteral("the file ends before its picture does"));
    // The first attempt succeeds only if nothing would be lost; the second drops partial edge
    // blocks that cannot be moved. With 16-pixel blocks, such an edge of 1000 pixels shrinks to
    // 992.
    for (const int options : {TJXOPT_PERFECT, TJXOPT_TRIM}) {
        xform.options = options;
        // Belongs to one attempt, so output left by a refused first try is freed before the
        // second.
        TTjBuffer buffer;
        const int result = tjTransform(handle.get(), data, static_cast<unsigned long>(size), 1, &buffer.Data,
                                       &buffer.Size, &xform, TJFLAG_LIMITSCANS);
        // A refused perfect turn writes nothing, whatever warning came before;
        // and a result that stops short is never taken for a whole file.
        if (!IsHardJpegFailure(result, handle.get()) && buffer.Data &&
            EndsAfterItsLastScan(buffer.Data, size_t(buffer.Size))) {
            out = QByteArray(reinterpret_cast<const char *>(buffer.Data), qsizetype(buffer.Size));
            return true;
        }
    }
    return fail(QString::fromUtf8(tjGetErrorStr2(handle.get())));
}

} // namespace korvane
