/*
 * Finds a file's format from its first bytes and suffix, hands it to the matching decoder, and
 * keeps the result as one picture ready for painting. Both public loads run through Load, which
 * empties the session, decodes, reduces to the box, turns upright and converts the pixel format,
 * in that order. The picture and the file's image size are set only at the end of a successful
 * load. Resizing replaces the picture but not the file size, while drawing and copying leave both
 * alone. Decoding and the support check are static and touch no session state.
 */
#include "platform/image/ImageSession.h"

#include "platform/image/ImageFormat.h"
#include "platform/image/ImageLimits.h"
#include "platform/image/Jpeg2000Decoder.h"
#include "platform/image/JpegCodec.h"
#include "platform/image/PngDecoder.h"
#include "platform/image/PsdDecoder.h"
#include "platform/image/QtImageDecoder.h"
#include "platform/image/RawDecoder.h"
#include "platform/image/TiffDecoder.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>

#include <cstring>
#include <new>

namespace korvane {

namespace {

// Enough for the checks in HasKnownRawMagic, whose furthest look ends at byte 14.
constexpr qint64 k_HeadSize = 64;

// Compares leading bytes only, so a match is a quick yes and a miss proves nothing; the caller
// then asks the raw decoder.
bool HasKnownRawMagic(const QByteArray &head)
{
    struct TMagic
    {
        const char *Bytes;
        size_t Length;
    };
    // Lengths are written out because some marks contain zero bytes, where strlen would stop: it
    // would give 3 for the first entry and 0 for the one that begins with a zero.
    static const TMagic k_Magic[] = {{"II*\0", 4}, {"MM\0*", 4}, {"IIRO", 4},     {"IIRS", 4}, {"MMOR", 4},
                                     {"IIU\0", 4}, {"\0MRM", 4}, {"FUJIFILM", 8}, {"FOVb", 4}};
    for (const TMagic &magic : k_Magic)
        if (size_t(head.size()) >= magic.Length && std::memcmp(head.constData(), magic.Bytes, magic.Length) == 0)
            return true;
    return head.size() >= 14 && std::memcmp(head.constData() + 6, "HEAPCCDR", 8) == 0; // Canon CRW
}

// Only the JPEG, JPEG 2000 and raw decoders are given the box. The others know nothing of it, so
// their pictures may come back far larger and Load does the reducing.
bool DecodeBytes(TDecoderFormat format, const QByteArray &bytes, const QSize &box, TDecodedImage &out)
{
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    const auto size = size_t(bytes.size());
    switch (format) {
    case TDecoderFormat::Jpeg:
        return TJpegCodec::Decode(data, size, box, out);
    case TDecoderFormat::Png:
        return TPngDecoder::Decode(data, size, out);
    case TDecoderFormat::Tiff:
        return TTiffDecoder::Decode(data, size, out);
    case TDecoderFormat::Bmp:
        return TQtImageDecoder::DecodeBmp(data, size, out);
    case TDecoderFormat::Gif:
        return TQtImageDecoder::DecodeGif(data, size, out);
    case TDecoderFormat::Psd:
        return TPsdDecoder::Decode(data, size, out);
    case TDecoderFormat::Jpeg2000:
        return TJpeg2000Decoder::Decode(data, size, box, out);
    case TDecoderFormat::Raw:
        return TRawDecoder::Decode(data, size, box, out);
    case TDecoderFormat::Unknown:
        break;
    }
    return false;
}

} // namespace

bool TImageSession::DecodeFile(const QString &fileName, const QSize &box, TDecodedImage &out)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // peek leaves the read position at the start, so the full read further down still gets the
    // file from its first byte.
    const QByteArray head = file.peek(k_HeadSize);
    const TDecoderFormat format = DetectImageFormat(reinterpret_cast<const uint8_t *>(head.constData()),
                                                    size_t(head.size()), QFileInfo(fileName).suffix());
    if (format == TDecoderFormat::Unknown)
        return false;
    if (format == TDecoderFormat::Raw) {
        // LibRaw reads only the parts it needs (header and preview for a thumbnail).
        file.close();
        return TRawDecoder::DecodeFile(fileName, box, out);
    }
    const qint64 size = file.size();
    // Raws have left by now, so this limit holds only for files that are read whole into memory.
    // An empty file is refused here too.
    if (size <= 0 || size > k_MaxImageFileSize)
        return false;
    QByteArray bytes;
    bytes.resize(size);
    // A short read, as when the file shrinks meanwhile, counts as a failure instead of passing on
    // a buffer with an unfilled tail.
    if (file.read(bytes.data(), size) != size)
        return false;
    return DecodeBytes(format, bytes, box, out);
}

bool TImageSession::IsSupportedImageFile(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    if (!IsSupportedImageExtension(suffix))
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(k_HeadSize);
    const TDecoderFormat format =
        DetectImageFormat(reinterpret_cast<const uint8_t *>(head.constData()), size_t(head.size()), suffix);
    if (format != TDecoderFormat::Raw)
        return format != TDecoderFormat::Unknown;
    file.close();
    // The cheap comparison comes first; the raw decoder opens the file by name only when no known
    // mark matches.
    return HasKnownRawMagic(head) || TRawDecoder::CanOpen(fileName);
}

// Fast scaling overrides whatever filter the caller asks for.
Qt::TransformationMode TImageSession::Mode(int filter) const
{
    return m_fastScale || filter == 0 ? Qt::FastTransformation : Qt::SmoothTransformation;
}

bool TImageSession::Load(const QString &fileName, const QSize &box, int filter)
{
    // Emptying first means that each early return below leaves no earlier picture behind.
    Unload();
    try {
        TDecodedImage decoded;
        if (!DecodeFile(fileName, box, decoded) || decoded.Image.isNull())
            return false;
        // Orientation 1 means already upright, so with turning switched off the steps below keep
        // the stored layout.
        const int orientation = m_autoRotate ? decoded.Orientation : 1;
        QImage picture = decoded.Image;
        if (!box.isEmpty()) {
            // Reduce before turning: fewer pixels to move.
            const QSize fitted = FitSize(UprightSize(picture.size(), orientation), box);
            // The box applies to the upright picture, but scaling happens before the turn, so the
            // sides are swapped back. A stored 4000x3000 picture to be turned by a quarter is
            // 3000x4000 upright; a 200x200 box gives 150x200, hence a target of 200x150, which the
            // turn makes 150x200.
            const QSize target = OrientationSwapsSides(orientation) ? fitted.transposed() : fitted;
            if (target != picture.size())
                picture = picture.scaled(target, Qt::IgnoreAspectRatio, Mode(filter));
        }
        picture = OrientImage(picture, orientation);
        // These are the 32-bit formats that QPainter handles fastest, so the conversion is paid
        // once here and not at each draw.
        const QImage::Format format =
            picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        if (picture.format() != format)
            picture = picture.convertToFormat(format);
        // QImage reports a failed allocation by a null image, not by an exception, so the result
        // of the steps above is tested here.
        if (picture.isNull())
            return false;
        m_picture = picture;
        // Taken from the stored size, since a decoder may have delivered a smaller picture than
        // the file holds.
        m_fileSize = UprightSize(decoded.StoredSize, orientation);
        return true;
    } catch (const std::bad_alloc &) {
        Unload();
        return false;
    }
}

bool TImageSession::LoadThumbnail(const QString &fileName, int width, int height, int filter)
{
    // An empty box means full size to Load, so a width or height of zero must not get through.
    if (width <= 0 || height <= 0)
        return false;
    return Load(fileName, QSize(width, height), filter);
}

bool TImageSession::LoadImage(const QString &fileName)
{
    // The filter has no effect here: with an empty box nothing is scaled.
    return Load(fileName, QSize(), 0);
}

bool TImageSession::Resize(int width, int height, int filter, bool keepAspect)
{
    if (IsEmpty() || !IsSaneImageSize(width, height))
        return false;
    // With keepAspect the result may be smaller than asked on one side: 400x300 into 100x100 gives
    // 100x75. The held picture is replaced only once the scaled one is known to exist.
    const QImage scaled =
        m_picture.scaled(width, height, keepAspect ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio, Mode(filter));
    if (scaled.isNull())
        return false;
    m_picture = scaled;
    return true;
}

void TImageSession::Unload()
{
    m_picture = QImage();
    m_fileSize = QSize();
}

TSessionImageInfo TImageSession::GetImageInfo() const
{
    TSessionImageInfo info;
    // A default QSize has sides of -1, so an empty session keeps the zeros of the fresh info
    // instead of copying them.
    if (!IsEmpty()) {
        info.Width = m_picture.width();
        info.Height = m_picture.height();
        info.FileWidth = m_fileSize.width();
        info.FileHeight = m_fileSize.height();
    }
    return info;
}

void TImageSession::Draw(QPainter &painter, const QRect &rect, double scale, int filter) const
{
    // Written as a negated comparison so that NaN is refused along with zero and negative scales.
    if (IsEmpty() || !(scale > 0) || rect.isEmpty())
        return;
    painter.save();
    // Intersecting keeps a clip the caller has already set; save and restore put it back
    // afterwards.
    painter.setClipRect(rect, Qt::IntersectClip);
    const QSizeF size(m_picture.width() * scale, m_picture.height() * scale);
    if (scale < 1.0 && filter != 0) {
        // The painter's smooth mode is bilinear, which aliases when shrinking;
        // an area-averaged copy at the final size looks right.
        const QSize target(qMax(1, qRound(size.width())), qMax(1, qRound(size.height())));
        // Each side of the target is held at one pixel or more, because scaling to a zero side
        // gives a null image: 1000x2 at 0.1 becomes 100x1.
        painter.drawImage(rect.topLeft(), m_picture.scaled(target, Qt::IgnoreAspectRatio, Mode(filter)));
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, filter != 0);
        painter.drawImage(QRectF(rect.topLeft(), size), m_picture);
    }
    painter.restore();
}

void TImageSession::DrawStretched(QPainter &painter, const QRect &rect, int filter) const
{
    if (IsEmpty() || rect.isEmpty())
        return;
    painter.save();
    // Equal sizes are copied pixel for pixel. The scaled copy is used only when neither side
    // grows; an 800x600 picture in a 400x700 rectangle is left to the painter, since its height is
    // enlarged.
    if (rect.size() == m_picture.size()) {
        painter.drawImage(rect.topLeft(), m_picture);
    } else if (filter != 0 && rect.width() <= m_picture.width() && rect.height() <= m_picture.height()) {
        painter.drawImage(rect.topLeft(), m_picture.scaled(rect.size(), Qt::IgnoreAspectRatio, Mode(filter)));
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, filter != 0);
        painter.drawImage(rect, m_picture);
    }
    painter.restore();
}

bool TImageSession::CopyToClipboard() const
{
    // The cast also fails for a null instance and for a plain QCoreApplication, neither of which
    // offers a clipboard.
    if (IsEmpty() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setImage(m_picture);
    return true;
}

} // namespace korvane
