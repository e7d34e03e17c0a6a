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

// What the helper answered to one request, checked against it.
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
// second question, so that a raw costs one request to the helper and not two.
struct TLastDecoded
{
    QString Path;
    TFileStamp FileStamp;
    TRawInfo Info;
};
thread_local std::optional<TLastDecoded> t_lastDecoded;

TRawRequestHeader Request(TRawRequest request, const QSize &box, const TRawSource &source, QByteArray &payload)
{
    TRawRequestHeader header;
    header.Request = request;
    header.BoxWidth = std::clamp(box.width(), 0, k_MaxImageSide);
    header.BoxHeight = std::clamp(box.height(), 0, k_MaxImageSide);
    header.Source = source.Bytes ? TRawSourceKind::Bytes : TRawSourceKind::Path;
    payload = source.Bytes ? *source.Bytes : QFile::encodeName(source.Path);
    header.PayloadSize = uint64_t(payload.size());
    return header;
}

const char *RequestName(TRawRequest request)
{
    switch (request) {
    case TRawRequest::Info:
        return "info";
    case TRawRequest::Decode:
        return "decode";
    case TRawRequest::Develop:
        return "develop";
    }
    return "?";
}

bool ReadPixels(TRawDecodeChild &child, const TRawFrameHeader &header, QImage &image)
{
    image = QImage(header.PixelWidth, header.PixelHeight, QImage::Format_RGB32);
    if (image.isNull())
        return false;
    const int width = header.PixelWidth;
    const int channels = header.Channels;
    // The packed samples are read straight into the picture's memory (rows of
    // 4 bytes a pixel hold them with room to spare) and spread out from the
    // last pixel back, so that no sample is overwritten before it is read.
    uint8_t *bits = image.bits();
    const size_t packedRow = size_t(width) * size_t(channels);
    if (size_t(image.bytesPerLine()) != size_t(width) * 4 || !child.Read(bits, packedRow * size_t(header.PixelHeight)))
        return false;
    for (int y = header.PixelHeight - 1; y >= 0; --y) {
        const uint8_t *s = bits + packedRow * size_t(y);
        auto *d = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = width - 1; x >= 0; --x) {
            const uint8_t *p = s + size_t(x) * size_t(channels);
            d[x] = channels == 3 ? qRgb(p[0], p[1], p[2]) : qRgb(p[0], p[0], p[0]);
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

bool KindAnswers(TRawRequest request, TRawFrameKind kind)
{
    switch (request) {
    case TRawRequest::Info:
        return kind == TRawFrameKind::Info;
    case TRawRequest::Develop:
        return kind == TRawFrameKind::Pixels;
    case TRawRequest::Decode:
        return kind == TRawFrameKind::Pixels || kind == TRawFrameKind::Jpeg;
    }
    return false;
}

// One request to this thread's helper. An answer that is not read whole (a
// wrong kind, no memory for it) leaves the helper unfit for the next file,
// which then starts a fresh one.
bool RunOnce(TRawRequest request, const QSize &box, const TRawSource &source, TRawAnswer &answer)
{
    TRawDecodeChild &helper = TRawDecodeChild::ForThisThread();
    try {
        QByteArray payload;
        const TRawRequestHeader header = Request(request, box, source, payload);
        const QString what = QLatin1String(RequestName(request)) + QLatin1Char(' ') +
                             (source.Bytes ? QStringLiteral("(bytes)") : source.Path);
        if (!helper.Send(header, payload, what) || !helper.ReadHeader(answer.Header))
            return false;
        if (answer.Header.Kind == TRawFrameKind::NotDecodable) {
            helper.Finish();
            return false;
        }
        if (!KindAnswers(request, answer.Header.Kind))
            return false;
        if (answer.Header.Kind == TRawFrameKind::Pixels && !ReadPixels(helper, answer.Header, answer.Image))
            return false;
        if (answer.Header.Kind == TRawFrameKind::Jpeg && !ReadJpeg(helper, answer.Header, answer.Jpeg))
            return false;
        return helper.Finish();
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool Run(TRawRequest request, const QSize &box, const TRawSource &source, TRawAnswer &answer)
{
    if (RunOnce(request, box, source, answer))
        return true;
    // Only a helper that died before this file was its concern is retried; the
    // fresh one it gets is not, so a file that kills every helper fails.
    return TRawDecodeChild::ForThisThread().EndedUnasked() && RunOnce(request, box, source, answer);
}

bool DecodeSource(const TRawSource &source, const QSize &box, TDecodedImage &out)
{
    TRawAnswer answer;
    if (!Run(TRawRequest::Decode, box, source, answer))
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
        else if (!Run(TRawRequest::Develop, box, source, answer))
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
    if (path.isEmpty() || !Run(TRawRequest::Info, QSize(), {path, nullptr}, answer))
        return false;
    info.StoredSize = QSize(answer.Header.StoredWidth, answer.Header.StoredHeight);
    info.Orientation = answer.Header.Orientation;
    return true;
}

} // namespace korvane
