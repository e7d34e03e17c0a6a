// Times a camera raw's thumbnail and its facts through the raw decoding
// helper (one helper serving file after file, as a decoding thread of the
// program has it) against the same work in this process, so that the price
// of the isolation shows:
//   BENCH raw_thumbnail_ms_per_file <ms> ms
//   BENCH raw_thumbnail_in_process_ms_per_file <ms> ms
//   BENCH raw_helper_vs_in_process <ratio> x
//   BENCH raw_info_ms_per_file <ms> ms
//   BENCH raw_info_in_process_ms_per_file <ms> ms
//
// Usage: bench_raw --cache DIR [--quick] [--photos DIR]
#include "BenchSupport.h"
#include "platform/ImageFixtures.h"
#include "platform/image/ImageFormat.h"
#include "platform/image/JpegCodec.h"
#include "platform/image/RawDecoder.h"
#include "platform/rawdecode/LibRawReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cstdio>

using namespace korvane;
using namespace korvane::bench;

namespace {

// DNGs of a 12-megapixel sensor with a 1500-pixel plain preview, written once.
QStringList PrepareRaws(const QString &cache, int count)
{
    QDir().mkpath(cache);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString path = cache + QStringLiteral("/camera%1.dng").arg(i, 2, 10, QLatin1Char('0'));
        if (!QFile::exists(path)) {
            const QString part = path + QStringLiteral(".part.dng");
            if (!test::WriteDng(part, 4000, 3000, i % 2 ? 6 : 1, 1500) || !QFile::rename(part, path))
                return {};
        }
        files << path;
    }
    return files;
}

QStringList UserRaws(const QString &folder, bool quick)
{
    QStringList files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        if (IsRawImageExtension(QFileInfo(name).suffix()))
            files << dir.filePath(name);
    return quick ? files.mid(0, 5) : files;
}

// Pixels as the program takes them from the helper's answer.
QImage ToImage(const TRawFrameHeader &header, const uint8_t *data)
{
    QImage image(header.PixelWidth, header.PixelHeight, QImage::Format_RGB32);
    const int channels = header.Channels;
    for (int y = 0; y < header.PixelHeight; ++y) {
        auto *d = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < header.PixelWidth; ++x, data += channels)
            d[x] = channels == 3 ? qRgb(data[0], data[1], data[2]) : qRgb(data[0], data[0], data[0]);
    }
    return image;
}

// What the program does with the helper's answer is done here too, so that
// the two sides differ by the helper alone: pixels become a picture, and an
// embedded JPEG preview is decoded at the scale the box needs (and developed
// from the raw data when it does not decode).
bool ThumbnailInProcess(const QByteArray &path, const QSize &box)
{
    TRawResult result;
    if (!TLibRawReader::ReadFile(path.constData(), TRawRequest::Decode, box.width(), box.height(), result))
        return false;
    if (result.Header.Kind == TRawFrameKind::Pixels)
        return !ToImage(result.Header, result.Data).isNull();
    const QSize stored(result.Header.StoredWidth, result.Header.StoredHeight);
    TDecodedImage preview;
    if (TJpegCodec::DecodeAtLeast(result.Data, size_t(result.Header.PayloadSize),
                                  NeededStoredSize(stored, result.Header.Orientation, box), true, preview))
        return true;
    // A preview that does not decode is developed instead, as the program does.
    return TLibRawReader::ReadFile(path.constData(), TRawRequest::Develop, box.width(), box.height(), result) &&
           !ToImage(result.Header, result.Data).isNull();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const TBenchOptions options =
        ParseBenchOptions(argc, argv, QDir::currentPath() + QStringLiteral("/bench-cache/raw"));
    QStringList files = options.Photos.isEmpty() ? QStringList() : UserRaws(options.Photos, options.Quick);
    if (files.isEmpty()) {
        // A folder of JPEGs alone still gets the figures, from generated raws.
        if (!options.Photos.isEmpty())
            std::printf("# no camera raws below %s: the raw figures are over generated DNGs\n",
                        qPrintable(options.Photos));
        files = PrepareRaws(options.Cache, options.Quick ? 3 : 10);
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "no raws to time\n");
        return 1;
    }
    const int rounds = options.Quick ? 3 : 5;
    // Each way is run once untimed before it is timed: a scan keeps its helper
    // (and both sides their grown heaps) for thousands of files, so the first
    // run's costs (the helper's start, fresh memory) do not belong to a file.
    const auto timed = [rounds](auto &&run) {
        run();
        return MedianMs(rounds, run);
    };
    double helper = 0, inProcess = 0, helperInfo = 0, inProcessInfo = 0;
    bool ok = true;
    for (const QString &path : files) {
        const QByteArray native = QFile::encodeName(path);
        QFile warm(path); // both ways start from the page cache
        if (warm.open(QIODevice::ReadOnly))
            warm.readAll();
        // The facts first: after the thumbnail they would be the decode's, with no helper run.
        const double c = timed([&] {
            TRawInfo info;
            ok = TRawDecoder::ReadInfo(path, info) && ok;
        });
        const double a = timed([&] {
            TDecodedImage out;
            ok = TRawDecoder::DecodeFile(path, QSize(300, 300), out) && ok;
        });
        const double b = timed([&] { ok = ThumbnailInProcess(native, QSize(300, 300)) && ok; });
        const double d = timed([&] {
            TRawResult result;
            ok = TLibRawReader::ReadFile(native.constData(), TRawRequest::Info, 0, 0, result) && ok;
        });
        std::printf("%-32s thumbnail %7.2f ms (in process %7.2f ms)   facts %6.2f ms (in process %6.2f ms)\n",
                    QFileInfo(path).fileName().toUtf8().constData(), a, b, c, d);
        helper += a;
        inProcess += b;
        helperInfo += c;
        inProcessInfo += d;
    }
    if (!ok) {
        std::fprintf(stderr, "decoding a raw failed\n");
        return 1;
    }
    const double n = double(files.size());
    std::printf("BENCH raw_thumbnail_ms_per_file %.2f ms\n", helper / n);
    std::printf("BENCH raw_thumbnail_in_process_ms_per_file %.2f ms\n", inProcess / n);
    std::printf("BENCH raw_helper_vs_in_process %.2f x\n", helper / inProcess);
    std::printf("BENCH raw_info_ms_per_file %.2f ms\n", helperInfo / n);
    std::printf("BENCH raw_info_in_process_ms_per_file %.2f ms\n", inProcessInfo / n);
    return 0;
}
