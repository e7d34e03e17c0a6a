#include "platform/image/RawDecoder.h"

#include "platform/image/ImageLimits.h"
#include "platform/image/JpegCodec.h"
#include "platform/image/RawDecodeChild.h"

#include <QByteArray>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include <sys/stat.h>

namespace korvane {

namespace {

// A raw named by its path, or its bytes handed to the helper on standard input.
struct TRawSource
{
    QString Path;
    const QByteArray *Bytes = nullptr;
};

// What one helper run answered, checked against the request.
struct TRawAnswer
{
    TRawFrameHeader Header;
    QImage Image;
    QByteArray Jpeg;
};

// A file as it is on disk: a rewritten or replaced file differs in one of these.
struct TFileStamp
{
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};
    timespec Changed{};

    bool operator==(const TFileStamp &o) const
    {
        return Device == o.Device && Inode == o.Inode && Size == o.Size && Modified.tv_sec == o.Modified.tv_sec &&
               Modified.tv_nsec == o.Modified.tv_nsec && Changed.tv_sec == o.Changed.tv_sec &&
               Changed.tv_nsec == o.Changed.tv_nsec;
    }
};

std::optional<TFileStamp> Stamp(const QString &path)
{
    struct stat st = {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return TFileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// The facts of the raw file this thread decoded last. The scanner decodes a
// raw's thumbnail and then asks for its facts; the decode's answer serves the
// second question, so that a raw costs one helper run and not two.
struct TLastDecoded
{
    QString Path;
    TFileStamp FileStamp;
    TRawInfo Info;
};
thread_local std::optional<TLastDecoded> t_lastDecoded;

QStringList Arguments(const char *request, const QSize &box, const TRawSource &source)
{
    QStringList args{QString::fromLatin1(request), QString::number(std::clamp(box.width(), 0, k_MaxImageSide)),
                     QString::number(std::clamp(box.height(), 0, k_MaxImageSide))};
    if (!source.Bytes)
        args << source.Path;
    return args;
}

bool ReadPixels(TRawDecodeChild &child, const TRawFrameHeader &header, QImage &image)
{
    image = QImage(header.PixelWidth, header.PixelHeight, QImage::Format_RGB32);
    if (image.isNull())
        return false;
    const int channels = header.Channels;
    const size_t rowBytes = size_t(header.PixelWidth) * size_t(channels);
    // Rows are taken in blocks of about a megabyte: few reads, little memory.
    const int blockRows = int(std::max<size_t>(1, (size_t(1) << 20) / rowBytes));
    std::vector<uint8_t> block(rowBytes * size_t(std::min(blockRows, header.PixelHeight)));
    for (int top = 0; top < header.PixelHeight; top += blockRows) {
        const int rows = std::min(blockRows, header.PixelHeight - top);
        if (!child.Read(block.data(), rowBytes * size_t(rows)))
            return false;
        for (int r = 0; r < rows; ++r) {
            const uint8_t *s = block.data() + rowBytes * size_t(r);
            auto *d = reinterpret_cast<QRgb *>(image.scanLine(top + r));
            for (int x = 0; x < header.PixelWidth; ++x, s += channels)
                d[x] = channels == 3 ? qRgb(s[0], s[1], s[2]) : qRgb(s[0], s[0], s[0]);
        }
    }
    return true;
}

// Grows with what actually arrives, so that a header's claim alone reserves nothing.
bool ReadJpeg(TRawDecodeChild &child, const TRawFrameHeader &header, QByteArray &jpeg)
{
    constexpr qint64 k_Chunk = qint64(1) << 20;
    const qint64 total = qint64(header.PayloadSize);
    jpeg.clear();
    while (jpeg.size() < total) {
        const qint64 done = jpeg.size();
        const qint64 step = std::min(k_Chunk, total - done);
        jpeg.resize(done + step);
        if (!child.Read(jpeg.data() + done, size_t(step)))
            return false;
    }
    return true;
}

bool KindAnswers(const char *request, TRawFrameKind kind)
{
    const QLatin1String name(request);
    if (name == QLatin1String("info"))
        return kind == TRawFrameKind::Info;
    if (name == QLatin1String("develop"))
        return kind == TRawFrameKind::Pixels;
    return kind == TRawFrameKind::Pixels || kind == TRawFrameKind::Jpeg;
}

bool Run(const char *request, const QSize &box, const TRawSource &source, TRawAnswer &answer)
{
    try {
        TRawDecodeChild child;
        if (!child.Start(Arguments(request, box, source), source.Bytes) || !child.ReadHeader(answer.Header) ||
            !KindAnswers(request, answer.Header.Kind))
            return false;
        if (answer.Header.Kind == TRawFrameKind::Pixels && !ReadPixels(child, answer.Header, answer.Image))
            return false;
        if (answer.Header.Kind == TRawFrameKind::Jpeg && !ReadJpeg(child, answer.Header, answer.Jpeg))
            return false;
        return child.Finish();
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool DecodeSource(const TRawSource &source, const QSize &box, TDecodedImage &out)
{
    TRawAnswer answer;
    if (!Run("decode", box, source, answer))
        return false;
    if (answer.Header.Kind == TRawFrameKind::Jpeg) {
        // The preview is decoded here, like any other JPEG; when it turns out
        // broken the raw data is developed after all.
        const QSize stored(answer.Header.StoredWidth, answer.Header.StoredHeight);
        const QSize needed = box.isEmpty() ? QSize() : NeededStoredSize(stored, answer.Header.Orientation, box);
        TDecodedImage preview;
        const auto *data = reinterpret_cast<const uint8_t *>(answer.Jpeg.constData());
        if (TJpegCodec::DecodeAtLeast(data, size_t(answer.Jpeg.size()), needed, true, preview) &&
            preview.StoredSize.width() >= needed.width() && preview.StoredSize.height() >= needed.height())
            answer.Image = preview.Image;
        else if (!Run("develop", box, source, answer))
            return false;
    }
    if (answer.Image.isNull())
        return false;
    out.Image = answer.Image;
    out.StoredSize = QSize(answer.Header.StoredWidth, answer.Header.StoredHeight);
    out.Orientation = answer.Header.Orientation;
    return true;
}

} // namespace

bool TRawDecoder::DecodeFile(const QString &path, const QSize &box, TDecodedImage &out)
{
    if (path.isEmpty())
        return false;
    const std::optional<TFileStamp> stamp = Stamp(path);
    t_lastDecoded.reset();
    if (!DecodeSource({path, nullptr}, box, out))
        return false;
    if (stamp)
        t_lastDecoded = TLastDecoded{path, *stamp, {out.StoredSize, out.Orientation}};
    return true;
}

bool TRawDecoder::Decode(const uint8_t *data, size_t size, const QSize &box, TDecodedImage &out)
{
    if (!data || size == 0 || size > size_t(k_MaxImageFileSize))
        return false;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    return DecodeSource({QString(), &bytes}, box, out);
}

bool TRawDecoder::CanOpen(const QString &path)
{
    TRawInfo info;
    return ReadInfo(path, info);
}

bool TRawDecoder::ReadInfo(const QString &path, TRawInfo &info)
{
    if (t_lastDecoded && t_lastDecoded->Path == path && Stamp(path) == t_lastDecoded->FileStamp) {
        info = t_lastDecoded->Info;
        return true;
    }
    TRawAnswer answer;
    if (path.isEmpty() || !Run("info", QSize(), {path, nullptr}, answer))
        return false;
    info.StoredSize = QSize(answer.Header.StoredWidth, answer.Header.StoredHeight);
    info.Orientation = answer.Header.Orientation;
    return true;
}

} // namespace korvane
