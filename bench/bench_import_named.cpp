// Importing a card the way the importer does it, without its windows: the
// settings of the shipped "importer.ini", the import history beside them,
// the scan, the grouping into series within each folder, the names from the
// file and folder patterns and the copy run (each copy flushed, checked and
// renamed into place, each recorded in the history). Against it stands
// `cp --preserve=timestamps` of the same files, one call per source folder,
// followed by `sync`. Prints both median rates and
//   BENCH import_named_vs_cp <median over the rounds of cp's time over ours> x
// so that more is better and 1 means as fast as cp.
// Usage: bench_import_named [--quick] [--cache DIR] [--photos DIR]
#include "BenchSupport.h"

#include "importer/ImportController.h"
#include "importer/ImportCopier.h"
#include "importer/ImporterDBHelper.h"
#include "importer/ImporterOptions.h"
#include "importer/StripModel.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

using namespace korvane;
using namespace korvane::bench;

namespace {

constexpr int k_ShotsPerOuting = 50;

// A camera's file times: outings two days and some hours apart, in each a
// run of shots one to nine seconds apart, so that the series grouping has
// real series to find.
bool DateCard(const QStringList &files)
{
    time_t when = 1767258000; // a morning in January 2026
    unsigned jitter = 7;
    for (int i = 0; i < int(files.size()); ++i) {
        jitter = jitter * 1103515245u + 12345u;
        when += i % k_ShotsPerOuting == 0 ? 2 * 86400 + 3 * 3600 : time_t(1 + (jitter >> 16) % 9);
        std::array<timespec, 2> times{};
        times[0].tv_sec = when;
        times[1].tv_sec = when;
        if (utimensat(AT_FDCWD, QFile::encodeName(files[i]).constData(), times.data(), 0) != 0)
            return false;
    }
    return true;
}

// The settings a new user starts with, as the importer reads them.
TImporterOptions ShippedOptions()
{
    TImporterOptions options;
    options.Load(TIniFile(TImporterOptions::ProgramIniPath()));
    return options;
}

// The pictures the importer finds on the card, in strip order: the set cp is
// given too.
QStringList ScannedFiles(const QString &card, qint64 &bytes)
{
    TStripModel model;
    TImporterOptions options = ShippedOptions();
    TImportController controller(model, options, nullptr);
    QStringList files;
    bytes = 0;
    if (!controller.Scan(card, {}, {}))
        return files;
    for (const TStripItemDataObj *item : model.Items()) {
        files << item->Path;
        bytes += item->Size;
    }
    return files;
}

struct TOursRun
{
    bool Ok = false;
    double ScanMs = 0; // scan, grouping and naming
    QStringList Created;
};

// One import of the card into target, as the copy button starts it after a
// scan; the history is the one the scan and the copy share.
TOursRun ImportOurs(const QString &card, const QString &target, TImporterDBHelper &history)
{
    TOursRun run;
    const auto start = Clock::now();
    TStripModel model;
    TImporterOptions options = ShippedOptions();
    TImportController controller(model, options, &history);
    if (!controller.Scan(card, {}, {}))
        return run;
    run.ScanMs = Ms(Clock::now() - start);
    TImportCopyUi quiet;
    TImportCopyOptions copy;
    copy.TargetFolder = target;
    copy.SubFolder = options.SubFolderSuggestion(DateTime::Now());
    // The card is kept for the next round: cp leaves it too.
    copy.DeleteSources = false;
    copy.History = &history;
    TImportCopyResult result = TImportCopier(model, quiet, copy).Run();
    for (const QString &failure : result.Failures)
        std::fprintf(stderr, "%s\n", qPrintable(failure));
    run.Ok = !result.Failed && !result.Stopped;
    run.Created = std::move(result.Created);
    return run;
}

// What the copies' names show: how many folders the series went into and
// how many copies kept a name of the card.
struct TNaming
{
    int Folders = 0;
    int CardNames = 0;
};

TNaming NamingOf(const QStringList &created, const QStringList &cardFiles)
{
    QSet<QString> cardNames;
    for (const QString &path : cardFiles)
        cardNames.insert(QFileInfo(path).fileName());
    QSet<QString> folders;
    TNaming naming;
    for (const QString &path : created) {
        const QFileInfo info(path);
        folders.insert(info.path());
        naming.CardNames += cardNames.contains(info.fileName()) ? 1 : 0;
    }
    naming.Folders = int(folders.size());
    return naming;
}

// cp as a user runs it on a card: one call per folder into the same folder
// below target, then sync.
bool CopyCp(const QString &card, const QStringList &files, const QString &target)
{
    QMap<QString, QStringList> byFolder;
    for (const QString &file : files)
        byFolder[QFileInfo(file).path()] << file;
    const QDir root(card);
    for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it) {
        const QString folder = QDir::cleanPath(target + QLatin1Char('/') + root.relativeFilePath(it.key()));
        if (!QDir().mkpath(folder))
            return false;
        if (RunProgramOverFiles({"cp", "--preserve=timestamps", "-t", QFile::encodeName(folder).toStdString()},
                                it.value()) == 0)
            return false;
    }
    return RunProgram({"sync"});
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const TBenchOptions options =
        ParseBenchOptions(argc, argv, QDir::tempPath() + QStringLiteral("/kv-bench-import-named"));
    const QString cache = QDir(options.Cache).absolutePath();
    const int count = options.Quick ? 200 : 1000;
    // The importer takes the whole card: each size has a card of its own.
    QString card = cache + QStringLiteral("/card%1").arg(count);
    const int rounds = options.Quick ? 5 : 3;
    if (options.Photos.isEmpty()) {
        qint64 written = 0;
        const QStringList made = MakeCard(card + QStringLiteral("/DCIM/100CANON"), count, written);
        if (made.size() != count || !DateCard(made)) {
            std::fprintf(stderr, "cannot write the card files into %s\n", qPrintable(card));
            return 1;
        }
    } else {
        card = QDir(options.Photos).absolutePath();
    }
    qint64 bytes = 0;
    const QStringList files = ScannedFiles(card, bytes);
    if (files.isEmpty()) {
        std::fprintf(stderr, "the importer finds no pictures in %s\n", qPrintable(card));
        return 1;
    }
    const QString ours = cache + QStringLiteral("/ours");
    const QString cp = cache + QStringLiteral("/cp");
    const QString common = cache + QStringLiteral("/common");
    // Both start from an empty target with the sources' pages warm and the
    // previous round's files flushed away, so neither pays for the other;
    // the history starts empty, so every picture is new and marked.
    auto fresh = [](const QString &folder) {
        QDir(folder).removeRecursively();
        RunProgram({"sync"});
    };
    std::vector<double> oursMs, scanMs, cpMs, ratios;
    TOursRun last;
    bool ok = true;
    auto timeOurs = [&] {
        fresh(ours);
        QDir(common).removeRecursively();
        QDir().mkpath(common);
        TImporterDBHelper history(common, SpecialFolders::ProgramFolder());
        if (!history.IsOpen()) {
            std::fprintf(stderr, "import history: %s\n", qPrintable(history.ErrorMessage()));
            ok = false;
            return;
        }
        const auto start = Clock::now();
        last = ImportOurs(card, ours, history);
        oursMs.push_back(Ms(Clock::now() - start));
        scanMs.push_back(last.ScanMs);
        ok = last.Ok && last.Created.size() == files.size() && ok;
    };
    auto timeCp = [&] {
        fresh(cp);
        const auto start = Clock::now();
        ok = CopyCp(card, files, cp) && ok;
        cpMs.push_back(Ms(Clock::now() - start));
    };
    // Other work on the machine changes the disk's pace from minute to
    // minute: each round times both back to back (in turns first) and the
    // figure is the median of the rounds' ratios.
    for (int round = 0; round < rounds && ok; ++round) {
        if (round % 2 == 0) {
            timeOurs();
            timeCp();
        } else {
            timeCp();
            timeOurs();
        }
        if (!ok)
            break;
        ratios.push_back(cpMs.back() / oursMs.back());
        std::fprintf(stderr, "round %d: ours %.0f ms (scan, grouping and naming %.0f ms), cp + sync %.0f ms\n",
                     round + 1, oursMs.back(), scanMs.back(), cpMs.back());
    }
    QDir(ours).removeRecursively();
    QDir(cp).removeRecursively();
    QDir(common).removeRecursively();
    if (!ok) {
        std::fprintf(stderr, "an import failed (%d of %d pictures copied)\n", int(last.Created.size()),
                     int(files.size()));
        return 1;
    }
    const TNaming naming = NamingOf(last.Created, files);
    std::fprintf(stderr, "first copy: %s\n", qPrintable(QDir(ours).relativeFilePath(last.Created.value(0))));
    if (options.Photos.isEmpty() && naming.CardNames > 0) {
        std::fprintf(stderr, "%d copies kept the card's names: the patterns named nothing\n", naming.CardNames);
        return 1;
    }
    const double mb = double(bytes) / (1 << 20);
    const double oursPerSecond = double(files.size()) / (Median(oursMs) / 1000.0);
    const double cpPerSecond = double(files.size()) / (Median(cpMs) / 1000.0);
    std::printf("# %d pictures (%.0f MiB) in %d series folders, median of %d rounds: importer %.0f files/s "
                "(scan, grouping and naming %.0f ms), cp + sync %.0f files/s\n",
                int(files.size()), mb, naming.Folders, rounds, oursPerSecond, Median(scanMs), cpPerSecond);
    std::printf("BENCH import_named_vs_cp %.2f x\n", Median(ratios));
    return 0;
}
