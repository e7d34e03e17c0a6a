// Times making the two catalogue thumbnails (ICON and THUMBNAIL) of 12-megapixel
// JPEGs against the peer tools on the same files: `djpeg -scale 1/8` (the bare
// reduced decode) and `vipsthumbnail -s 300`. Prints per-file times and
//   BENCH thumbnail_vs_djpeg <ratio> x
//   BENCH thumbnail_vs_vips <ratio> x
// (our time over theirs; lower is better).
//
// Usage: bench_thumbnail --cache DIR [--quick] [--photos DIR]
#include "BenchSupport.h"
#include "platform/image/JpegCodec.h"
#include "shared/ThumbnailStreams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>


using namespace korvane;
using namespace korvane::bench;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const TBenchOptions options =
        ParseBenchOptions(argc, argv, QDir::currentPath() + QStringLiteral("/bench-cache/thumbnail"));
    const QString &cache = options.Cache;
    const QString &photos = options.Photos;
    const bool quick = options.Quick;

    QStringList files;
    if (!photos.isEmpty()) {
        QDir dir(photos);
        for (const QString &name : dir.entryList(
                 {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.JPG"), QStringLiteral("*.JPEG")},
                 QDir::Files, QDir::Name))
            files << dir.filePath(name);
        if (quick && files.size() > 5)
            files = files.mid(0, 5);
    } else {
        files = PreparePhotos(cache, quick ? 5 : 20);
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "no photos to time\n");
        return 1;
    }
    QTemporaryDir out;
    const std::string vipsOut = (out.path() + QStringLiteral("/%s.jpg")).toStdString();

    const int rounds = quick ? 3 : 5;
    double ours = 0, djpeg = 0, vips = 0;
    bool ok = true, djpegOk = true, vipsOk = true;
    for (const QString &path : files) {
        const std::string file = QFile::encodeName(path).toStdString();
        QFile warm(path); // every tool starts from the page cache
        if (warm.open(QIODevice::ReadOnly))
            warm.readAll();
        auto makeStreams = [&] {
            TThumbnailStreams streams;
            return CreateThumbnailStreams(path, streams) && streams.Small.startsWith("BM") &&
                   streams.Large.startsWith("\xFF\xD8");
        };
        makeStreams();
        const double a = MedianMs(rounds, [&] { ok = makeStreams() && ok; });
        const double b = MedianMs(rounds, [&] {
            djpegOk = RunProgram({"djpeg", "-scale", "1/8", "-outfile", "/dev/null", file}) && djpegOk;
        });
        const double c = MedianMs(rounds, [&] {
            vipsOk = RunProgram({"vipsthumbnail", "-s", "300", "-o", vipsOut, file}) && vipsOk;
        });
        std::printf("%-40s ours %7.2f ms   djpeg -scale 1/8 %7.2f ms   vipsthumbnail %7.2f ms\n",
                    QFileInfo(path).fileName().toUtf8().constData(), a, b, c);
        ours += a;
        djpeg += b;
        vips += c;
    }
    if (!ok) {
        std::fprintf(stderr, "making the thumbnail streams failed\n");
        return 1;
    }
    const double n = double(files.size());
    std::printf("BENCH thumbnail_ms_per_file %.2f ms\n", ours / n);
    if (djpegOk) {
        std::printf("BENCH djpeg_scale8_ms_per_file %.2f ms\n", djpeg / n);
        std::printf("BENCH thumbnail_vs_djpeg %.2f x\n", ours / djpeg);
    } else {
        std::fprintf(stderr, "djpeg did not run\n");
    }
    if (vipsOk) {
        std::printf("BENCH vipsthumbnail_ms_per_file %.2f ms\n", vips / n);
        std::printf("BENCH thumbnail_vs_vips %.2f x\n", ours / vips);
    } else {
        std::fprintf(stderr, "vipsthumbnail did not run\n");
    }
    return djpegOk && vipsOk ? 0 : 1;
}
