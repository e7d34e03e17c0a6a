// Times a camera raw's thumbnail and its facts through the raw decoding
// helper (one process per file, as the program does it) against the same
// LibRaw work in this process, so that the price of the isolation shows:
//   BENCH raw_thumbnail_ms_per_file <ms> ms
//   BENCH raw_thumbnail_in_process_ms_per_file <ms> ms
//   BENCH raw_info_ms_per_file <ms> ms
//   BENCH raw_info_in_process_ms_per_file <ms> ms
//
// Usage: bench_raw --cache DIR [--quick] [--photos DIR]
#include "BenchSupport.h"
#include "platform/ImageFixtures.h"
#include "platform/image/ImageFormat.h"
#include "platform/image/RawDecoder.h"
#include "platform/rawdecode/LibRawReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const TBenchOptions options =
        ParseBenchOptions(argc, argv, QDir::currentPath() + QStringLiteral("/bench-cache/raw"));
    const QStringList files = options.Photos.isEmpty() ? PrepareRaws(options.Cache, options.Quick ? 3 : 10)
                                                       : UserRaws(options.Photos, options.Quick);
    if (files.isEmpty()) {
        std::fprintf(stderr, "no raws to time\n");
        return 1;
    }
    const int rounds = options.Quick ? 3 : 5;
    double helper = 0, inProcess = 0, helperInfo = 0, inProcessInfo = 0;
    bool ok = true;
    for (const QString &path : files) {
        const QByteArray native = QFile::encodeName(path);
        QFile warm(path); // both ways start from the page cache
        if (warm.open(QIODevice::ReadOnly))
            warm.readAll();
        // The facts first: after the thumbnail they would be the decode's, with no helper run.
        const double c = MedianMs(rounds, [&] {
            TRawInfo info;
            ok = TRawDecoder::ReadInfo(path, info) && ok;
        });
        const double a = MedianMs(rounds, [&] {
            TDecodedImage out;
            ok = TRawDecoder::DecodeFile(path, QSize(300, 300), out) && ok;
        });
        const double b = MedianMs(rounds, [&] {
            TRawResult result;
            ok = TLibRawReader::ReadFile(native.constData(), TRawRequest::Decode, 300, 300, result) && ok;
        });
        const double d = MedianMs(rounds, [&] {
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
    std::printf("BENCH raw_info_ms_per_file %.2f ms\n", helperInfo / n);
    std::printf("BENCH raw_info_in_process_ms_per_file %.2f ms\n", inProcessInfo / n);
    return 0;
}
