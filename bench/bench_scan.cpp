// Scanning speed: a folder of 12-megapixel JPEGs catalogued from an empty
// catalogue by the scanner's core (fingerprint, one reduced decode for both
// thumbnails and the image information, catalogue rows), beside the peer
// tools run over the same files as a user runs them on a folder: `djpeg
// -scale 1/8` once per file (it takes one file), the same as one process per
// core at once (as `xargs -P $(nproc)` runs it), and one `vipsthumbnail -s
// 300` over all of them; and the scanner's peak memory for a small and a large
// number of files. With --photos the set is every JPEG below the folder (the
// first 40 with --quick), given to the scanner file by file, so that all three
// tools do the same files.
//
//   BENCH scan_files_per_second <rate> files/s
//   BENCH scan_vs_djpeg <ratio> x        (our rate over djpeg's; higher is better)
//   BENCH scan_vs_parallel_djpeg <ratio> x
//                                        (our rate over djpeg's on every core)
//   BENCH scan_vs_vips <ratio> x         (our rate over vipsthumbnail's)
//   BENCH scan_memory_growth <ratio> x   (peak at the large count over the small)
//
// Usage: bench_scan --cache DIR [--quick] [--photos DIR --catalogue FILE]
//        bench_scan --memory-child DIR CATALOGUE PEAKFILE   (one scan, for the memory runs)
#include "BenchSupport.h"
#include "database/CatalogueSchema.h"
#include "database/ImgThreads.h"
#include "platform/DecodePool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

using namespace korvane;
using namespace korvane::bench;

namespace {

class TNullReceiver : public TScanReceiver
{
public:
    void CatalogRefresh(int, TRefreshType) override {}
};

// Scans queue items (a folder tree "*path" or a file "!path") into a new
// Links to each file in one new folder, numbered so that names from
// different folders never meet.
bool LinkFiles(const QStringList &files, const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString name =
            QStringLiteral("%1-%2").arg(i, 5, 10, QLatin1Char('0')).arg(QFileInfo(files[i]).fileName());
        if (!QFile::link(files[i], folder + QLatin1Char('/') + name))
            return false;
    }
    return true;
}

// catalogue; answers the files catalogued.
int ScanInto(const QStringList &items, const QString &catalogue)
{
    QFile::remove(catalogue);
    QFile::remove(catalogue + QStringLiteral("-wal"));
    QFile::remove(catalogue + QStringLiteral("-shm"));
    QString error;
    if (!CatalogueSchema::WriteCatalogue(catalogue, &error)) {
        std::fprintf(stderr, "cannot write a catalogue: %s\n", qPrintable(error));
        return -1;
    }
    TNullReceiver receiver;
    const QString common = QDir::tempPath();
    TImgThread scanner(catalogue, common, &receiver);
    for (const QString &item : items)
        scanner.AddFolder(item);
    scanner.ProcessQueue();
    return scanner.DecodeCount();
}

// Peak resident memory (KiB) of one scan run in a child process.
// The process's own peak resident memory in KiB. The child reports it itself:
// a spawned child's rusage starts from the parent's high-water mark (the
// spawn shares the parent's memory until exec), which would hide the scan's.
long PeakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

long MemoryRun(const char *self, const QString &folder, const QString &catalogue)
{
    const QString peakFile = catalogue + QStringLiteral(".peak");
    const std::string f = QFile::encodeName(folder).toStdString();
    const std::string c = QFile::encodeName(catalogue).toStdString();
    const std::string p = QFile::encodeName(peakFile).toStdString();
    std::vector<char *> argv{const_cast<char *>(self),      const_cast<char *>("--memory-child"),
                             const_cast<char *>(f.c_str()), const_cast<char *>(c.c_str()),
                             const_cast<char *>(p.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    QFile peak(peakFile);
    return peak.open(QIODevice::ReadOnly) ? peak.readAll().trimmed().toLong() : -1;
}

void Warm(const QStringList &files)
{
    for (const QString &path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            file.readAll();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && std::string(argv[1]) == "--memory-child") {
        if (ScanInto({QStringLiteral("*") + QFile::decodeName(argv[2])}, QFile::decodeName(argv[3])) <= 0)
            return 1;
        QFile peak(QFile::decodeName(argv[4]));
        return peak.open(QIODevice::WriteOnly) && peak.write(QByteArray::number(PeakResidentKiB())) > 0 ? 0 : 1;
    }

    const TBenchOptions options =
        ParseBenchOptions(argc, argv, QDir::currentPath() + QStringLiteral("/bench-cache/scan"));
    const QString &cache = options.Cache;
    const QString &photos = options.Photos;
    const QString &keptCatalogue = options.Catalogue;
    const bool quick = options.Quick;

    QStringList files;
    QStringList items; // what the scanner is given
    QString set;
    if (photos.isEmpty()) {
        // The quick set is the first part of the full one, so one cache serves both.
        const int count = quick ? 40 : 200;
        const QString folder = cache + QStringLiteral("/photos%1").arg(count);
        files = PrepareScanFolder(folder, count, 4000, 3000);
        items << QStringLiteral("*") + folder; // the folder holds the set and nothing else
        set = QStringLiteral("%1 generated 12-megapixel JPEGs").arg(files.size());
    } else {
        files = FindJpegs(photos);
        const bool capped = quick && files.size() > 40;
        if (capped)
            files = files.mid(0, 40);
        set = QStringLiteral("%1 JPEGs below %2%3")
                  .arg(files.size())
                  .arg(photos, capped ? QStringLiteral(" (quick: the first 40)") : QString());
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "no photos to scan\n");
        return 1;
    }
    QTemporaryDir work;
    const QString catalogue = keptCatalogue.isEmpty() ? work.path() + QStringLiteral("/korvane.dat") : keptCatalogue;
    if (!photos.isEmpty()) {
        // The user's JPEGs, and nothing else of the folder, as one folder the
        // scanner walks as it walks a library (its decoding threads busy
        // side by side), through links that keep the files where they are.
        const QString links = work.path() + QStringLiteral("/photos");
        if (!LinkFiles(files, links)) {
            std::fprintf(stderr, "cannot link the photos into %s\n", qPrintable(links));
            return 1;
        }
        items << QStringLiteral("*") + links;
    }
    Warm(files);

    const auto scanStart = Clock::now();
    const int scanned = ScanInto(items, catalogue);
    const double scanSeconds = Seconds(Clock::now() - scanStart);
    if (scanned <= 0) {
        std::fprintf(stderr, "the scanner catalogued nothing\n");
        return 1;
    }
    if (scanned != files.size())
        std::fprintf(stderr, "the scanner catalogued %d of the %lld files\n", scanned,
                     static_cast<long long>(files.size()));

    const TPeerRun djpeg = RunDjpegPerFile(files);
    const double djpegSeconds = djpeg.Ms / 1000.0;
    const bool djpegOk = !djpeg.Decoded.isEmpty();

    const int cores = CoreCount();
    const TPeerRun parallel = RunDjpegParallel(files, cores);
    const bool parallelOk = !parallel.Decoded.isEmpty();

    const QString vipsFolder = work.path() + QStringLiteral("/vips");
    QDir().mkpath(vipsFolder);
    const std::string vipsOut = QFile::encodeName(vipsFolder + QStringLiteral("/%s.jpg")).toStdString();
    const TPeerRun vips = RunPeerOverFiles({"vipsthumbnail", "-s", "300", "-o", vipsOut}, files);
    const double vipsSeconds = vips.Ms / 1000.0;
    const bool vipsOk = !vips.Decoded.isEmpty();

    const qsizetype n = files.size();
    const double ours = scanned / scanSeconds;
    const bool sameFiles = djpeg.Decoded.size() == n && vips.Decoded.size() == n;
    std::printf("# scan_vs_djpeg and scan_vs_vips over %s, %s; %s, %s\n", qPrintable(set),
                sameFiles ? "the same files for every tool" : "each peer's rate over the files it decoded",
                qPrintable(DecodedNote("djpeg", djpeg, n)), qPrintable(DecodedNote("vipsthumbnail", vips, n)));
    std::printf("scanned %d files in %.2f s; djpeg (%d processes) %.2f s; vipsthumbnail (%d process%s) %.2f s\n",
                scanned, scanSeconds, djpeg.Processes, djpegSeconds, vips.Processes, vips.Processes == 1 ? "" : "es",
                vipsSeconds);
    std::printf("# scan_vs_parallel_djpeg over %s: djpeg -scale 1/8 as %d processes at once (nproc %d), the "
                "decoding pool's threads %d; %s\n",
                qPrintable(set), cores, cores, TDecodePool::DefaultThreadCount(),
                qPrintable(DecodedNote("djpeg", parallel, n)));
    std::printf("djpeg on %d cores (%d processes) %.2f s\n", cores, parallel.Processes, parallel.Ms / 1000.0);
    std::printf("BENCH scan_files_per_second %.1f files/s\n", ours);
    if (djpegOk)
        std::printf("BENCH scan_vs_djpeg %.2f x\n", ours / (double(djpeg.Decoded.size()) / djpegSeconds));
    else
        std::fprintf(stderr, "djpeg did not run\n");
    if (parallelOk)
        std::printf("BENCH scan_vs_parallel_djpeg %.2f x\n",
                    ours / (double(parallel.Decoded.size()) / (parallel.Ms / 1000.0)));
    else
        std::fprintf(stderr, "djpeg on every core did not run\n");
    if (vipsOk)
        std::printf("BENCH scan_vs_vips %.2f x\n", ours / (double(vips.Decoded.size()) / vipsSeconds));
    else
        std::fprintf(stderr, "vipsthumbnail did not run\n");

    // Memory: small pictures in folders of 500, so that only the number of
    // files changes between the two runs.
    const int small = quick ? 200 : 1000;
    const int large = quick ? 2000 : 10000;
    const QString smallFolder = cache + QStringLiteral("/memory%1").arg(small);
    const QString largeFolder = cache + QStringLiteral("/memory%1").arg(large);
    if (PrepareScanFolder(smallFolder, small, 64, 48, 500).isEmpty() ||
        PrepareScanFolder(largeFolder, large, 64, 48, 500).isEmpty()) {
        std::fprintf(stderr, "cannot make the pictures for the memory runs\n");
        return 1;
    }
    const long smallPeak = MemoryRun(argv[0], smallFolder, work.path() + QStringLiteral("/memory-small.dat"));
    const long largePeak = MemoryRun(argv[0], largeFolder, work.path() + QStringLiteral("/memory-large.dat"));
    if (smallPeak <= 0 || largePeak <= 0) {
        std::fprintf(stderr, "the memory runs failed\n");
        return 1;
    }
    std::printf("peak memory: %ld KiB for %d files, %ld KiB for %d files%s\n", smallPeak, small, largePeak, large,
                quick ? " (quick: 200 and 2,000 files instead of 1,000 and 10,000)" : "");
    std::printf("BENCH scan_memory_growth %.2f x\n", double(largePeak) / double(smallPeak));
    return djpegOk && parallelOk && vipsOk ? 0 : 1;
}
