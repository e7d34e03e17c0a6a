// Times making the two catalogue thumbnails (ICON and THUMBNAIL) of 12-megapixel
// JPEGs against the peer tools on the same files, run as a user runs them on
// a folder: `djpeg -scale 1/8` (the bare reduced decode) once per file, since
// it takes one file, and one `vipsthumbnail -s 300` over all of them. Each
// figure is the median of a few rounds over the whole set; prints per-file
// means and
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
    QString set;
    if (!photos.isEmpty()) {
        files = FindJpegs(photos);
        const bool capped = quick && files.size() > 5;
        if (capped)
            files = files.mid(0, 5);
        set = QStringLiteral("%1 JPEGs below %2%3")
                  .arg(files.size())
                  .arg(photos, capped ? QStringLiteral(" (quick: the first 5)") : QString());
    } else {
        files = PreparePhotos(cache, quick ? 5 : 20);
        set = QStringLiteral("%1 generated 12-megapixel JPEGs").arg(files.size());
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "no photos to time\n");
        return 1;
    }
    QTemporaryDir out;
    const std::string vipsOut = QFile::encodeName(out.path() + QStringLiteral("/%s.jpg")).toStdString();
    for (const QString &path : files) { // every tool starts from the page cache
        QFile warm(path);
        if (warm.open(QIODevice::ReadOnly))
            warm.readAll();
    }

    const int rounds = quick ? 3 : 5;
    bool ok = true;
    auto makeStreams = [&](const QString &path) {
        TThumbnailStreams streams;
        return CreateThumbnailStreams(path, streams) && streams.Small.startsWith("BM") &&
               streams.Large.startsWith("\xFF\xD8");
    };
    // A first pass finds the files we make thumbnails of (a file named .jpg
    // that is not one, a damaged one), as the peers' first passes do; the
    // rounds time us on those.
    QStringList ourFiles;
    for (const QString &path : files)
        if (makeStreams(path))
            ourFiles << path;
    if (ourFiles.isEmpty()) {
        std::fprintf(stderr, "no thumbnail streams could be made\n");
        return 1;
    }
    const double ours = MedianMs(rounds, [&] {
        for (const QString &path : ourFiles)
            ok = makeStreams(path) && ok;
    });
    // A first pass finds the files each peer decodes; the rounds time it on those.
    const TPeerRun djpegFirst = RunDjpegPerFile(files);
    const QStringList &djpegFiles = djpegFirst.Decoded;
    const double djpeg = MedianMs(rounds, [&] { RunDjpegPerFile(djpegFiles); });
    const TPeerRun vipsFirst = RunPeerOverFiles({"vipsthumbnail", "-s", "300", "-o", vipsOut}, files);
    int vipsProcesses = vipsFirst.Processes;
    const double vips = MedianMs(rounds, [&] {
        const int processes = RunProgramOverFiles({"vipsthumbnail", "-s", "300", "-o", vipsOut}, vipsFirst.Decoded);
        vipsProcesses = std::min(vipsProcesses, processes);
    });
    const bool djpegOk = !djpegFiles.isEmpty();
    const bool vipsOk = !vipsFirst.Decoded.isEmpty() && vipsProcesses > 0;
    if (!ok) {
        std::fprintf(stderr, "making the thumbnail streams failed\n");
        return 1;
    }
    const qsizetype n = files.size();
    const bool sameFiles = ourFiles.size() == n && djpegFiles.size() == n && vipsFirst.Decoded.size() == n;
    std::printf("# thumbnail_vs_djpeg and thumbnail_vs_vips over %s, %s; we made thumbnails of %lld of %lld files, "
                "%s, %s\n",
                qPrintable(set),
                sameFiles ? "the same files for every tool" : "each tool's time per file over the files it decoded",
                static_cast<long long>(ourFiles.size()), static_cast<long long>(n),
                qPrintable(DecodedNote("djpeg", djpegFirst, n)),
                qPrintable(DecodedNote("vipsthumbnail", vipsFirst, n)));
    std::printf(
        "whole set: ours (%lld files) %.1f ms; djpeg -scale 1/8 (%lld processes) %.1f ms; vipsthumbnail (%d process%s) "
        "%.1f ms\n",
        static_cast<long long>(ourFiles.size()), ours, static_cast<long long>(djpegFiles.size()), djpeg, vipsProcesses,
        vipsProcesses == 1 ? "" : "es", vips);
    const double oursPerFile = ours / double(ourFiles.size());
    std::printf("BENCH thumbnail_ms_per_file %.2f ms\n", oursPerFile);
    if (djpegOk) {
        const double djpegPerFile = djpeg / double(djpegFiles.size());
        std::printf("BENCH djpeg_scale8_ms_per_file %.2f ms\n", djpegPerFile);
        std::printf("BENCH thumbnail_vs_djpeg %.2f x\n", oursPerFile / djpegPerFile);
    } else {
        std::fprintf(stderr, "djpeg did not run\n");
    }
    if (vipsOk) {
        const double vipsPerFile = vips / double(vipsFirst.Decoded.size());
        std::printf("BENCH vipsthumbnail_ms_per_file %.2f ms\n", vipsPerFile);
        std::printf("BENCH thumbnail_vs_vips %.2f x\n", oursPerFile / vipsPerFile);
    } else {
        std::fprintf(stderr, "vipsthumbnail did not run\n");
    }
    return djpegOk && vipsOk ? 0 : 1;
}
