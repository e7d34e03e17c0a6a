/*
 * Reads a picture file whole, turns or mirrors it in memory, and puts the result in place of the
 * file. The bytes decide the path together with the suffix: a JPEG goes through the codec's own
 * transform, while PNG and BMP are decoded to a QImage, turned and encoded again in the same
 * format. Both paths fill one byte array, and the disk is written only after that array is
 * complete. Whatever goes wrong on the way ends in one helper that records the cause and answers
 * false.
 */
#include "platform/image/ImageRotation.h"

#include "platform/AtomicFile.h"

#include "platform/image/ImageFormat.h"
#include "platform/image/ImageLimits.h"
#include "platform/image/JpegCodec.h"
#include "platform/image/PngDecoder.h"
#include "platform/image/QtImageDecoder.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QTransform>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

// QTransform turns clockwise for positive angles because y grows downwards, so 270 degrees is one
// quarter turn to the left. A half turn is both mirrors at once and keeps the sides: in a 4x3
// picture pixel (0,0) moves to (3,2).
QImage Turn(const QImage &image, TRotateMode mode)
{
    switch (mode) {
    case TRotateMode::Clockwise:
        return image.transformed(QTransform().rotate(90));
    case TRotateMode::CounterClockwise:
        return image.transformed(QTransform().rotate(270));
    case TRotateMode::HalfTurn:
        return image.mirrored(true, true);
    case TRotateMode::MirrorHorizontal:
        return image.mirrored(true, false);
    case TRotateMode::MirrorVertical:
        return image.mirrored(false, true);
    }
    // Reached only by a value outside the enum; the null image then makes the encoding step fail.
    return {};
}

// Must stay in step with Turn, so that one mode gives the same result for a JPEG as for a PNG.
// MirrorVertical leaves the switch and is answered by the last line, which gives every path a
// return value.
TJpegCodec::TTransform JpegTransform(TRotateMode mode)
{
    switch (mode) {
    case TRotateMode::Clockwise:
        return TJpegCodec::TTransform::Rotate90;
    case TRotateMode::CounterClockwise:
        return TJpegCodec::TTransform::Rotate270;
    case TRotateMode::HalfTurn:
        return TJpegCodec::TTransform::Rotate180;
    case TRotateMode::MirrorHorizontal:
        return TJpegCodec::TTransform::MirrorHorizontal;
    case TRotateMode::MirrorVertical:
        break;
    }
    return TJpegCodec::TTransform::MirrorVertical;
}

// The writer holds a pointer to the buffer, so the buffer is declared first and destroyed last.
bool Reencode(const QImage &turned, const char *format, QByteArray &out)
{
    QBuffer buffer(&out);
    if (!buffer.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&buffer, format);
    return writer.write(turned);
}

} // namespace

bool RotateImageFile(const QString &fileName, TRotateMode mode, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (fileName.isEmpty())
        return fail(QStringLiteral("no file name"));
    const QFileInfo info(fileName);
    if (!info.isFile())
        return fail(QStringLiteral("file not found"));
    if (!info.isWritable())
        return fail(QStringLiteral("the file is read-only"));
    // Checked before reading, since readAll takes the whole file into memory.
    if (info.size() > k_MaxImageFileSize)
        return fail(QStringLiteral("the file is too large"));

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    const QByteArray bytes = file.readAll();
    file.close();
    // Points into bytes, which must stay alive and unchanged until the switch is done.
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    const auto size = size_t(bytes.size());

    QByteArray turned;
    switch (DetectImageFormat(data, size, info.suffix())) {
    case TDecoderFormat::Jpeg: {
        QString cause;
        if (!TJpegCodec::Transform(data, size, JpegTransform(mode), turned, &cause))
            return fail(cause);
        break;
    }
    case TDecoderFormat::Png:
    case TDecoderFormat::Bmp: {
        // Both formats share this block, so the format is asked for again to pick the decoder and
        // the matching writer name.
        const bool png = DetectImageFormat(data, size, info.suffix()) == TDecoderFormat::Png;
        TDecodedImage decoded;
        const bool ok =
            png ? TPngDecoder::Decode(data, size, decoded) : TQtImageDecoder::DecodeBmp(data, size, decoded);
        if (!ok)
            return fail(QStringLiteral("the picture cannot be read"));
        if (!Reencode(Turn(decoded.Image, mode), png ? "png" : "bmp", turned))
            return fail(QStringLiteral("the picture cannot be written"));
        break;
    }
    case TDecoderFormat::Raw:
        return fail(QStringLiteral("camera raw files are never written"));
    default:
        return fail(QStringLiteral("rotation is not available for this file type"));
    }

    // A link keeps pointing at the file it names; that file gets the turned
    // picture, with its own permission bits.
    const QString realName = QFileInfo(fileName).canonicalFilePath();
    // canonicalFilePath resolves links and is empty when nothing exists at the path, for example
    // after a deletion during the decoding.
    if (realName.isEmpty())
        return fail(QStringLiteral("the file is gone"));
    // The new file takes the old one's place by a rename, which the folder
    // allows; a file its owner made read-only must stay as it is all the same.
    if (::access(QFile::encodeName(realName).constData(), W_OK) != 0)
        return fail(QStringLiteral("the file cannot be written: ") + QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st
    {
    };
    const mode_t permissions = ::stat(QFile::encodeName(realName).constData(), &st) == 0 ? st.st_mode : 0644;
    TAtomicFile target;
    if (!target.Create(realName, permissions))
        return fail(target.ErrorString());
    // Write leaves its cause in errno, which has to be read before another call changes it; Create
    // and Commit report through ErrorString.
    if (!target.Write(turned))
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!target.Commit(TPublishMode::Replace, turned.size()))
        return fail(target.ErrorString());
    return true;
}

} // namespace korvane
