/*
 * Turns a loaded picture into the encoded thumbnail streams of a catalogue row, and reads the
 * pixel size of an image file. The stream functions share one path: Render draws the
 * TCustomPolyDib onto a white bitmap, and Encode turns that bitmap into bytes. Failure travels
 * along it as an empty value, from a null QImage to an empty QByteArray, so a caller tests the
 * stream for emptiness.
 */
#include "shared/ThumbnailStreams.h"

#include "platform/image/ImageSession.h"
#include "platform/image/JpegCodec.h"
#include "shared/ZQImgUtils.h"
#include "shared/ZQPolyDib.h"

#include <QFile>
#include <QPainter>

#include <new>

namespace korvane {

namespace {

QImage Render(TCustomPolyDib &dib, int box, bool enlarge)
{
    if (dib.IsEmpty() || box <= 0)
        return {};
    const int width = dib.GetWidth(), height = dib.GetHeight();
    QSize target(width, height);
    // With a box of 300, a 200 x 100 picture skips this when enlarge is false and is drawn at 200
    // x 100; a 600 x 400 one is fitted either way.
    if (enlarge || width > box || height > box)
        target = FitRect(width, height, QRect(0, 0, box, box), false, 0).size();
    QImage bitmap(target, QImage::Format_RGB32);
    // QImage reports a failed allocation by being null, not by throwing.
    if (bitmap.isNull())
        return {};
    bitmap.fill(Qt::white); // transparent parts show on white, as on a new bitmap
    QPainter painter(&bitmap);
    dib.DrawUnscaled(painter, QRect(QPoint(0, 0), target), 0);
    painter.end();
    return bitmap;
}

QByteArray Encode(const QImage &bitmap, TThumbnailFormat format)
{
    if (bitmap.isNull())
        return {};
    return format == TThumbnailFormat::Jpeg ? BitmapToJpegStream(bitmap, k_ThumbnailQuality)
                                            : BitmapToBitmapStream(bitmap);
}

} // namespace

QByteArray MakeThumbnailStream(TCustomPolyDib &dib, int box, TThumbnailFormat format, QImage *preview)
{
    try {
        const QImage bitmap = Render(dib, box, false);
        // Set before encoding, so the caller has the drawn bitmap even when the encoder yields
        // nothing.
        if (preview)
            *preview = bitmap;
        return Encode(bitmap, format);
    } catch (const std::bad_alloc &) {
        return {};
    }
}

QByteArray RenderThumbnailStream(TCustomPolyDib &dib, int box, TThumbnailFormat format)
{
    try {
        return Encode(Render(dib, box, true), format);
    } catch (const std::bad_alloc &) {
        return {};
    }
}

bool CreateThumbnailStreams(const QString &path, TThumbnailStreams &streams, const QString &iccProfile)
{
    streams = TThumbnailStreams();
    TPolyImageDib dib;
    if (!iccProfile.isEmpty())
        dib.SetICCProfile(iccProfile);
    if (!dib.LoadThumbnail(path, k_ThumbnailBox, k_ThumbnailBox))
        return false;
    // Both streams are built aside and handed over together, so a caller never gets one without
    // the other.
    TThumbnailStreams made;
    made.Small = RenderThumbnailStream(dib, k_IconBox, TThumbnailFormat::Bitmap);
    made.Large = RenderThumbnailStream(dib, k_ThumbnailBox, TThumbnailFormat::Jpeg);
    if (made.Small.isEmpty() || made.Large.isEmpty())
        return false;
    streams = made;
    return true;
}

bool GetImageFileSize(const QString &path, int &width, int &height)
{
    width = height = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // peek leaves the read position at 0, so the read below still starts with these marker bytes.
    const QByteArray head = file.peek(4);
    QSize stored;
    if (head.startsWith("\xFF\xD8\xFF")) {
        // Only the frame header is needed; it sits near the start unless a
        // large EXIF block comes first.
        const QByteArray bytes = file.read(qMin<qint64>(file.size(), 256 * 1024));
        if (!TJpegCodec::ReadSize(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), stored)) {
            // Back to the start, since readAll continues from the current position and the size
            // reader needs the file from its first byte.
            file.seek(0);
            const QByteArray all = file.readAll();
            TJpegCodec::ReadSize(reinterpret_cast<const uint8_t *>(all.constData()), size_t(all.size()), stored);
        }
    } else {
        TDecodedImage decoded;
        if (TImageSession::DecodeFile(path, QSize(1, 1), decoded))
            stored = decoded.StoredSize;
    }
    // A default QSize is -1 x -1 and counts as empty, so a size that was never set ends here.
    if (stored.isEmpty())
        return false;
    width = stored.width();
    height = stored.height();
    return true;
}

} // namespace korvane
