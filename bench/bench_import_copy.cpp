// Importing a card: the importer's copy run (each copy flushed, checked by
// size and fingerprint and renamed into place) over N generated 12-megapixel
// JPEGs, against `cp --preserve=timestamps` of the same files followed by
// `sync`. Prints both median rates and
//   BENCH import_copy_vs_cp <median over the rounds of ours over cp> x
#include "BenchSupport.h"

#include "importer/ImportCopier.h"
#include "importer/StripModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>

using namespace korvane;
using namespace korvane::bench;

namespace {

class TQuietUi : public TImportCopyUi
{
};

bool CopyOurs(const QStringList &files, const QString &target)
{
    TStripModel model;
    TStripGroupDataObj *group = model.AddGroup(std::make_unique<TStripGroupDataObj>(), false, true);
    for (const QString &path : files) {
        auto item = std::make_unique<TStripItemDataObj>();
        item->Path = path;
        item->DestName = QFileInfo(path).fileName();
        item->Size = QFileInfo(path).size();
        model.AddItem(group, std::move(item), false);
    }
    TQuietUi ui;
    TImportCopyOptions options;
    options.TargetFolder = target;
    const TImportCopyResult result = TImportCopier(model, ui, options).Run();
    for (const QString &failure : result.Failures)
        std::fprintf(stderr, "%s\n", qPrintable(failure));
    return !result.Failed && !result.Stopped && result.Created.size() == files.size();
}

bool CopyCp(const QStringList &files, const QString &target)
{
    QDir().mkpath(target);
    std::vector<std::string> args = {"cp", "--preserve=timestamps"};
    for (const QString &file : files)
        args.push_back(QFile::encodeName(file).toStdString());
    args.push_back(QFile::encodeName(target).toStdString());
    return RunProgram(args) && RunProgram({"sync"});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const TBenchOptions options =
        ParseBenchOptions(argc, argv, QDir::tempPath() + QStringLiteral("/kv-bench-import-copy"));
    const int count = options.Quick ? 40 : 200;
    const int rounds = 5;
    qint64 bytes = 0;
    const QString cache = QDir(options.Cache).absolutePath();
    const QStringList files = MakeCard(cache + QStringLiteral("/card"), count, bytes);
    if (files.size() != count) {
        std::fprintf(stderr, "cannot write the card files into %s\n", qPrintable(options.Cache));
        return 1;
    }
    const QString ours = cache + QStringLiteral("/ours");
    const QString cp = cache + QStringLiteral("/cp");
    // Both start from an empty target with the sources' pages warm, and the
    // previous round's files flushed away, so neither pays for the other.
    auto fresh = [](const QString &folder) {
        QDir(folder).removeRecursively();
        RunProgram({"sync"});
    };
    // Other work on the machine changes the disk's pace from minute to
    // minute: each round times both back to back (in turns first) and the
    // figure is the median of the rounds' ratios.
    std::vector<double> oursMs, cpMs, ratios;
    bool ok = true;
    auto timeOurs = [&] {
        fresh(ours);
        const auto start = Clock::now();
        ok = CopyOurs(files, ours) && ok;
        oursMs.push_back(Ms(Clock::now() - start));
    };
    auto timeCp = [&] {
        fresh(cp);
        const auto start = Clock::now();
        ok = CopyCp(files, cp) && ok;
        cpMs.push_back(Ms(Clock::now() - start));
    };
    for (int round = 0; round < rounds && ok; ++round) {
        if (round % 2 == 0) {
            timeOurs();
            timeCp();
        } else {
            timeCp();
            timeOurs();
        }
        ratios.push_back(cpMs.back() / oursMs.back());
        std::fprintf(stderr, "round %d: ours %.0f ms, cp + sync %.0f ms\n", round + 1, oursMs.back(), cpMs.back());
    }
    QDir(ours).removeRecursively();
    QDir(cp).removeRecursively();
    if (!ok) {
        std::fprintf(stderr, "a copy failed\n");
        return 1;
    }
    std::sort(oursMs.begin(), oursMs.end());
    std::sort(cpMs.begin(), cpMs.end());
    std::sort(ratios.begin(), ratios.end());
    const double mb = double(bytes) / (1 << 20);
    const double oursRate = mb / (oursMs[oursMs.size() / 2] / 1000.0);
    const double cpRate = mb / (cpMs[cpMs.size() / 2] / 1000.0);
    std::printf("copy of %d 12-megapixel JPEGs (%.0f MiB): ours %.0f MiB/s, cp + sync %.0f MiB/s\n", count, mb,
                oursRate, cpRate);
    std::printf("BENCH import_copy_vs_cp %.2f x\n", ratios[ratios.size() / 2]);
    return 0;
}
