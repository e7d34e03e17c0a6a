// The importer's strip loader on 12-megapixel JPEGs that the catalogue does
// not know yet: for each file the fingerprint, both thumbnail streams and the
// row written, on the loader's own thread and connection, beside
// `djpeg -scale 1/8` (the bare reduced decode) on the same files.
//
//   BENCH strip_load_files_per_second <rate> files/s
//   BENCH strip_load_vs_djpeg <ratio> x   (our rate over djpeg's; higher is better)
//
// Usage: bench_strip_load --cache DIR [--quick] [--photos DIR]
#include "BenchSupport.h"
#include "database/CatalogueSchema.h"
#include "importer/StripImageLoad.h"
#include "shared/zqSync.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::bench;

namespace {

// One pass of the loader over every file into a fresh catalogue; its time in
// milliseconds, or a negative value when a file was not catalogued (or the
// pass did not end). The files catalogued go to `catalogued` when given.
double LoaderPass(const QStringList &files, const QString &folder, int round, QStringList *catalogued = nullptr)
{
    const QString catalogue = folder + QStringLiteral("/korvane%1.dat").arg(round);
    QString error;
    if (!CatalogueSchema::WriteCatalogue(catalogue, &error))
        return -1;
    int reported = 0;
    bool allCatalogued = true;
    std::vector<TStripLoadEntry> entries;
    entries.reserve(files.size());
    for (int i = 0; i < files.size(); ++i)
        entries.push_back({i, files[i], 45000.0});
    // The loader hands its results over on this thread, as it does to the
    // strip, so the pass waits in an event loop (for ten minutes at most).
    QEventLoop wait;
    TStripImageLoad loader(catalogue, [&](const TStripLoadResult &result) {
        allCatalogued = allCatalogued && result.InCatalogue;
        if (catalogued && result.InCatalogue)
            *catalogued << result.Path;
        if (++reported == files.size())
            wait.quit();
    });
    loader.SetLoadAllImages(true);
    loader.SetQueue(std::move(entries), 1);
    const auto start = Clock::now();
    loader.Start();
    QTimer::singleShot(std::chrono::minutes(10), &wait, &QEventLoop::quit);
    wait.exec();
    if (reported < files.size())
        return -1;
    const double ms = Ms(Clock::now() - start);
    return allCatalogued ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const TBenchOptions options =
        ParseBenchOptions(argc, argv, QDir::currentPath() + QStringLiteral("/bench-cache/thumbnail"));
    TSyncObj sync;
    SyncObj = &sync;

    QStringList files;
    QString below; // where the user's photos came from, for the # line
    if (!options.Photos.isEmpty()) {
        files = FindJpegs(options.Photos);
        const bool capped = options.Quick && files.size() > 5;
        if (capped)
            files = files.mid(0, 5);
        below = QStringLiteral(" below %1%2")
                    .arg(options.Photos, capped ? QStringLiteral(" (quick: the first 5)") : QString());
    } else {
        files = PreparePhotos(options.Cache, options.Quick ? 5 : 20);
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "no photos to time\n");
        return 1;
    }
    for (const QString &path : files) { // every tool starts from the page cache
        QFile warm(path);
        if (warm.open(QIODevice::ReadOnly))
            warm.readAll();
    }
    QTemporaryDir out;
    const int rounds = options.Quick ? 3 : 5;

    // A first pass finds the files the loader catalogues (a file named .jpg
    // that is not one, a damaged one), as djpeg's first pass does; the
    // rounds time it on those.
    QStringList catalogued;
    LoaderPass(files, out.path(), rounds, &catalogued);
    // In the set's order (the loader's results come in its own).
    const QSet<QString> done(catalogued.begin(), catalogued.end());
    QStringList loaded;
    for (const QString &path : files)
        if (done.contains(path))
            loaded << path;
    if (loaded.isEmpty()) {
        std::fprintf(stderr, "the loader catalogued none of the photos\n");
        return 1;
    }

    std::vector<double> passes;
    for (int round = 0; round < rounds; ++round) {
        const double ms = LoaderPass(loaded, out.path(), round);
        if (ms < 0) {
            std::fprintf(stderr, "the loader did not catalogue every photo\n");
            return 1;
        }
        passes.push_back(ms);
    }
    std::sort(passes.begin(), passes.end());
    const double oursPerFile = passes[passes.size() / 2] / double(loaded.size());

    // A first pass finds the files djpeg decodes; each is timed on its own.
    const TPeerRun djpegFirst = RunDjpegPerFile(files);
    double djpeg = 0;
    for (const QString &path : djpegFirst.Decoded)
        djpeg += MedianMs(rounds, [&] { RunDjpegScale8(path); });
    const bool djpegOk = !djpegFirst.Decoded.isEmpty();
    const double djpegPerFile = djpegOk ? djpeg / double(djpegFirst.Decoded.size()) : 0;
    std::printf("# %d photos%s: loader %.2f ms per file, djpeg -scale 1/8 %.2f ms per file; the loader catalogued %d "
                "of %d files, %s%s\n",
                int(files.size()), qPrintable(below), oursPerFile, djpegPerFile, int(loaded.size()), int(files.size()),
                qPrintable(DecodedNote("djpeg", djpegFirst, files.size())),
                loaded.size() == files.size() && djpegFirst.Decoded.size() == files.size()
                    ? ""
                    : "; each tool's time per file over the files it did");
    std::printf("BENCH strip_load_files_per_second %.1f files/s\n", 1000.0 / oursPerFile);
    if (!djpegOk) {
        std::fprintf(stderr, "djpeg did not run\n");
        SyncObj = nullptr;
        return 1;
    }
    std::printf("BENCH strip_load_vs_djpeg %.2f x\n", djpegPerFile / oursPerFile);
    SyncObj = nullptr;
    return 0;
}
