// The browser's thumbnail view scrolled through a whole catalogue: every row
// of a catalogue with stored thumbnails shown grouped by folder, scrolled from
// top to bottom one screen at a time, the icons read and decoded as the cells
// appear; and the view opened on all rows beside the same rows read bare.
//
//   BENCH view_scroll_frame_ms <ms> ms   (the slowest frame of the scroll)
//   BENCH view_scroll_frame_cpu_ms <ms> ms
//                                        (the main thread's processor time in
//                                         its slowest frame: what the view
//                                         itself spent, without the time a
//                                         loaded machine kept it waiting)
//   BENCH view_open_vs_bare <ratio> x    (rows read, view filled and first
//                                         frame painted, over the bare query;
//                                         the median of three of each)
//   BENCH view_scroll_while_scanning_frame_ms <ms> ms
//                                        (the slowest frame of the same scroll
//                                         in a new view while the scanner
//                                         catalogues 12-megapixel JPEGs into
//                                         the same catalogue on every core)
//
// Usage: bench_view_scroll [--quick] [--cache DIR]   (DIR keeps the scanner's
//        photos between runs; KV_BENCH_QUICK=1 is --quick)
#include "BenchSupport.h"
#include "browser/widgets/FramePicaView.h"
#include "database/CatalogueSchema.h"
#include "database/DataBaseHelper.h"
#include "database/DbConnection.h"
#include "database/ImgThreads.h"
#include "safes/OpenSafeList.h"
#include "shared/ZQFileUtils.h"
#include "shared/ZQImgUtils.h"
#include "shared/zqSync.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <sys/resource.h>
#include <time.h>

using namespace korvane;
using namespace korvane::bench;

namespace {

constexpr int k_Pictures = 64; // distinct pictures; the rows share their bytes

// The scanner's notices go nowhere: it works at its full pace, the heaviest
// load it can put on the machine.
class TNullReceiver : public TScanReceiver
{
public:
    void CatalogRefresh(int, TRefreshType) override {}
};

QImage Picture(int seed)
{
    const bool portrait = seed % 7 == 3;
    QImage picture(portrait ? 225 : 300, portrait ? 300 : 225, QImage::Format_RGB32);
    QPainter p(&picture);
    p.fillRect(picture.rect(), QColor::fromHsv(seed * 37 % 360, 110, 220));
    p.setBrush(QColor::fromHsv(seed * 53 % 360, 160, 120));
    p.drawEllipse(picture.rect().adjusted(20, 60, -10, 40));
    return picture;
}

bool FillCatalogue(TDataBaseHelper &helper, int rows)
{
    std::vector<QByteArray> icons, thumbnails;
    for (int i = 0; i < k_Pictures; ++i) {
        const QImage picture = Picture(i);
        thumbnails.push_back(BitmapToJpegStream(picture, 70));
        icons.push_back(BitmapToBitmapStream(picture.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    return helper.Write([&] {
        for (int i = 0; i < rows; ++i) {
            const int folder = i / 100;
            const QString name = QStringLiteral("/home/ann/Photos/%1/%2-%3/")
                                     .arg(2010 + folder / 100)
                                     .arg(folder % 100 / 10 + 1, 2, 10, QLatin1Char('0'))
                                     .arg(folder % 10 + 1, 2, 10, QLatin1Char('0'));
            const size_t picture = size_t(i % k_Pictures);
            if (!helper.Execute("INSERT INTO IMAGES (HASHCODE, ICON, THUMBNAIL, MODIFIED, SAFEID) "
                                "VALUES (:H, :I, :T, 40000, 0)",
                                {{":H", QString::number(i)},
                                 {":I", TDbValue::Blob(icons[picture])},
                                 {":T", TDbValue::Blob(thumbnails[picture])}}))
                return false;
            if (!helper.Execute("INSERT INTO ARCHIV (IMAGE_ID, FOLDER_ID, FILENAME, FOLDERNAME, FOLDERHASH, FILEEXT, "
                                "DATETIME, WIDTH, HEIGHT, FILESIZE, EXIFDATETIME, CAMERA, SAFEID, DELETED) VALUES "
                                "(:I, :F, :N, :P, :H, '.JPG', :D, 4000, 3000, 5000000, :D, 'CAMERA', 0, 0)",
                                {{":I", i + 1},
                                 {":F", folder + 1},
                                 {":N", QStringLiteral("IMG_%1.JPG").arg(i, 6, 10, QLatin1Char('0'))},
                                 {":P", name},
                                 {":H", GetFolderHash(name).Min},
                                 {":D", 40000.0 + i / 100.0}}))
                return false;
        }
        return true;
    });
}

// The same statement as the view's fill, read bare into strings and numbers.
size_t BareRows(sqlite3 *db)
{
    const std::string sql = std::string("SELECT ") + TDataBaseHelper::ItemColumns() + " FROM ARCHIV";
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    size_t rows = 0;
    std::string keep;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(s); ++c)
            if (const auto *text = sqlite3_column_text(s, c))
                keep.assign(reinterpret_cast<const char *>(text));
        ++rows;
    }
    sqlite3_finalize(s);
    return rows;
}

// The processor time the calling thread has used.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// How often the calling thread has given up the processor: waiting (for a
// disk read, a lock) or taken off it by the scheduler for other work.
// Also how many blocks it had to read from the disk (the catalogue's pages
// no longer in the system's cache).
struct TSwitches
{
    long Waited = 0;
    long Preempted = 0;
    long DiskReads = 0;
};

TSwitches ThreadSwitches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {usage.ru_nvcsw, usage.ru_nivcsw, usage.ru_inblock};
}

// One frame of the scroll: its wall and processor time, and the wall time of
// its parts: moving the scroll bar, painting, and the events that followed
// (thumbnails handed over by the loader, stale requests dropped).
struct TFrame
{
    int Index = 0;
    double Wall = 0;
    double Cpu = 0;
    double Scroll = 0;
    double Paint = 0;
    double Events = 0;
    int Paints = 0;
    long Waited = 0;
    long Preempted = 0;
    long DiskReads = 0;
    bool ScannerBusy = false; // the scanner still had work when the frame ended
};

// Counts the paints of a widget.
class TPaintCounter : public QObject
{
public:
    int Count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++Count;
        return QObject::eventFilter(watched, event);
    }
};

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(std::lround(fraction * double(values.size() - 1))));
    return values[at];
}

template <typename F> std::vector<double> Column(const std::vector<TFrame> &frames, F &&field)
{
    std::vector<double> values;
    values.reserve(frames.size());
    for (const TFrame &frame : frames)
        values.push_back(field(frame));
    return values;
}

void PrintDistribution(const char *what, const std::vector<double> &values)
{
    std::printf("# %s: median %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms\n", what, Percentile(values, 0.5),
                Percentile(values, 0.9), Percentile(values, 0.99), Percentile(values, 1.0));
}

// The slowest frames, and whether the view spent their time or waited: wall
// time well above processor time is time the thread was not running.
void PrintSlowest(std::vector<TFrame> frames)
{
    std::sort(frames.begin(), frames.end(), [](const TFrame &a, const TFrame &b) { return a.Wall > b.Wall; });
    for (size_t i = 0; i < std::min<size_t>(5, frames.size()); ++i) {
        const TFrame &f = frames[i];
        std::printf("# slow frame %d: wall %.2f ms, cpu %.2f ms (scroll %.2f, paint %.2f, events %.2f; %d paints; "
                    "waited %ld times, preempted %ld times, %ld blocks read from disk)\n",
                    f.Index, f.Wall, f.Cpu, f.Scroll, f.Paint, f.Events, f.Paints, f.Waited, f.Preempted, f.DiskReads);
    }
}

void WaitForLoader(TFrPicaView &view)
{
    QElapsedTimer clock;
    clock.start();
    while (view.Loader().Pending() > 0 && clock.elapsed() < 30000) {
        QApplication::processEvents();
        QThread::msleep(1);
    }
    QApplication::processEvents();
}

// The view shown and filled with every row of the catalogue.
void FillView(TFrPicaView &view, TDataBaseHelper &helper)
{
    view.resize(1280, 900);
    view.show();
    const TItemStructArr items = helper.GetFolderTreeItems(QStringLiteral("/"));
    view.pvMain->BeginUpdate();
    for (const TItemStruct &item : items)
        view.pvMain->AddItem(item);
    view.pvMain->EndUpdate();
}

// The view filled with every row and laid out, the scroll bar shown and the
// first screen's thumbnails loaded, as the program shows it after the fill.
void ShowAllRows(TFrPicaView &view, TDataBaseHelper &helper)
{
    FillView(view, helper);
    view.pvMain->viewport()->repaint();
    // The scroll bar appears once the list has been laid out, and narrows the
    // list: the program shows it right after the fill, before anyone scrolls.
    QApplication::processEvents();
    view.pvMain->viewport()->repaint();
    WaitForLoader(view);
}

// Scrolls the view from top to bottom one screen at a time, each frame timed
// from the scroll bar's move to the end of the events that followed; with a
// scanner, each frame notes whether it still had work.
std::vector<TFrame> ScrollThrough(TFrPicaView &view, const TImgThread *scanner)
{
    QScrollBar *bar = view.pvMain->verticalScrollBar();
    const int step = view.pvMain->viewport()->height();
    TPaintCounter paints;
    view.pvMain->viewport()->installEventFilter(&paints);
    std::vector<TFrame> frames;
    for (int value = step; value <= bar->maximum() + step - 1; value += step) {
        TFrame frame;
        frame.Index = int(frames.size());
        paints.Count = 0;
        const double cpuStart = ThreadCpuMs();
        const TSwitches switchesStart = ThreadSwitches();
        const auto start = Clock::now();
        bar->setValue(std::min(value, bar->maximum()));
        const auto scrolled = Clock::now();
        view.pvMain->viewport()->repaint();
        const auto painted = Clock::now();
        QApplication::processEvents();
        const auto end = Clock::now();
        frame.Cpu = ThreadCpuMs() - cpuStart;
        frame.Wall = Ms(end - start);
        frame.Scroll = Ms(scrolled - start);
        frame.Paint = Ms(painted - scrolled);
        frame.Events = Ms(end - painted);
        frame.Paints = paints.Count;
        const TSwitches switches = ThreadSwitches();
        frame.Waited = switches.Waited - switchesStart.Waited;
        frame.Preempted = switches.Preempted - switchesStart.Preempted;
        frame.DiskReads = switches.DiskReads - switchesStart.DiskReads;
        frame.ScannerBusy = scanner && !scanner->IsIdle();
        frames.push_back(frame);
    }
    view.pvMain->viewport()->removeEventFilter(&paints);
    return frames;
}

// Waits until the scanner has catalogued its first file (every decoding
// thread is busy by then); false when it did not within a minute.
bool WaitForFirstDecode(const TImgThread &scanner)
{
    QElapsedTimer clock;
    clock.start();
    while (scanner.DecodeCount() == 0 && !scanner.IsIdle() && clock.elapsed() < 60000)
        QThread::msleep(2);
    return scanner.DecodeCount() > 0 && !scanner.IsIdle();
}

// The same scroll through a new view (its thumbnail cache empty, as the
// first view's was) while the scanner catalogues `photos` into the view's
// catalogue; prints its figure. False when the scanner could not be started.
bool ScrollWhileScanning(TDbConnection &connection, TDataBaseHelper &helper, const TOpenSafeList &safes,
                         const QString &catalogue, const QString &photos, int photoCount)
{
    QTemporaryDir common;
    TNullReceiver receiver;
    TImgThread scanner(catalogue, common.path(), &receiver);
    scanner.SetOpenSafes(&safes);
    scanner.SetStartDelay(0);
    TFrPicaView view(&connection, &safes);
    ShowAllRows(view, helper);
    scanner.AddFolder(QStringLiteral("*") + IncludeTrailingSlash(photos));
    scanner.Resume();
    if (!WaitForFirstDecode(scanner)) {
        std::fprintf(stderr, "the scanner did not start on %s\n", qPrintable(photos));
        return false;
    }
    const int decodedBefore = scanner.DecodeCount();
    const auto start = Clock::now();
    const std::vector<TFrame> frames = ScrollThrough(view, &scanner);
    const double seconds = Seconds(Clock::now() - start);
    const int decoded = scanner.DecodeCount() - decodedBefore;
    scanner.Terminate();
    scanner.WaitFor();
    // The figure is taken over the frames the scanner was at work for; the
    // frames after it ran out of files (too few for a slow scroll or a fast
    // machine) are left out and counted.
    std::vector<TFrame> busy;
    std::copy_if(frames.begin(), frames.end(), std::back_inserter(busy), [](const TFrame &f) { return f.ScannerBusy; });
    QString note = QStringLiteral("it was at work for every frame");
    if (busy.size() < frames.size())
        note = QStringLiteral("it ran out of files early: the figure is over the first %1 of the %2 frames")
                   .arg(busy.size())
                   .arg(frames.size());
    if (busy.empty()) {
        busy = frames;
        note = QStringLiteral("it ran out of files before the first frame ended: the figure is over every frame");
    }
    std::printf("# while scanning: %zu frames in %.1f s, the scanner catalogued %d of %d generated 12-megapixel "
                "JPEGs meanwhile (%.1f files/s) on %d cores; %s\n",
                frames.size(), seconds, decoded, photoCount, decoded / std::max(seconds, 0.001), CoreCount(),
                qPrintable(note));
    const std::vector<double> wall = Column(busy, [](const TFrame &f) { return f.Wall; });
    PrintDistribution("frame wall while scanning", wall);
    PrintDistribution("frame cpu while scanning", Column(busy, [](const TFrame &f) { return f.Cpu; }));
    const auto over = std::count_if(wall.begin(), wall.end(), [](double ms) { return ms >= 16; });
    std::printf("# frames of 16 ms or more while scanning: %lld\n", static_cast<long long>(over));
    PrintSlowest(busy);
    std::printf("BENCH view_scroll_while_scanning_frame_ms %.2f ms\n", Percentile(wall, 1.0));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const TBenchOptions options =
        ParseBenchOptions(argc, argv, QDir::currentPath() + QStringLiteral("/bench-cache/scan"));
    const bool quick = options.Quick || qEnvironmentVariableIntValue("KV_BENCH_QUICK") == 1;
    const int rows = quick ? 10000 : 100000;
    // Enough photos that the scanner is still at work when the scroll ends.
    const int photoCount = quick ? 200 : 1000;
    const QString photos = options.Cache + QStringLiteral("/photos%1").arg(photoCount);
    if (PrepareScanFolder(photos, photoCount).isEmpty()) {
        std::fprintf(stderr, "cannot write the photos to scan in %s\n", qPrintable(photos));
        return 1;
    }
    TSyncObj sync;
    SyncObj = &sync;
    QTemporaryDir work;
    const QString path = work.path() + QStringLiteral("/korvane.dat");
    QString error;
    if (!CatalogueSchema::WriteCatalogue(path, &error)) {
        std::fprintf(stderr, "cannot write a catalogue: %s\n", qPrintable(error));
        return 1;
    }
    TDbConnection connection;
    if (!connection.Open(path))
        return 1;
    TDataBaseHelper helper(&connection);
    const auto fillStart = Clock::now();
    if (!FillCatalogue(helper, rows)) {
        std::fprintf(stderr, "cannot fill the catalogue\n");
        return 1;
    }
    std::printf("# catalogue filled in %.1f s\n", Seconds(Clock::now() - fillStart));
    TOpenSafeList safes;

    // Opening: rows read by the catalogue layer, the view filled, one frame;
    // the median of three openings, as the bare query's is, so that one
    // opening a busy machine held up does not decide the figure.
    std::vector<double> opens;
    for (int round = 0; round < 3; ++round) {
        const auto start = Clock::now();
        TFrPicaView view(&connection, &safes);
        FillView(view, helper);
        view.UpdateStatusText(-1);
        view.pvMain->viewport()->repaint();
        opens.push_back(Ms(Clock::now() - start));
        if (view.pvMain->ItemCount() != rows) {
            std::fprintf(stderr, "the view shows %d of %d rows\n", view.pvMain->ItemCount(), rows);
            return 1;
        }
    }
    const double firstOpenMs = opens.front();
    const double openMs = Percentile(opens, 0.5);
    const double bareMs = MedianMs(3, [&] { BareRows(connection.Handle()); });

    // Scrolling through the whole view.
    TFrPicaView view(&connection, &safes);
    ShowAllRows(view, helper);
    const auto scrollStart = Clock::now();
    const std::vector<TFrame> frames = ScrollThrough(view, nullptr);
    std::printf("# scrolled through in %.1f s\n", Seconds(Clock::now() - scrollStart));
    // At rest: the final thumbnails of the last screen come from the loader.
    const auto restStart = Clock::now();
    emit view.pvMain->ScrollEnded();
    view.pvMain->viewport()->repaint();
    const double restFrameMs = Ms(Clock::now() - restStart);
    WaitForLoader(view);
    view.pvMain->viewport()->repaint();
    const std::vector<double> wall = Column(frames, [](const TFrame &f) { return f.Wall; });
    const std::vector<double> cpu = Column(frames, [](const TFrame &f) { return f.Cpu; });
    const double worst = Percentile(wall, 1.0);
    const double worstCpu = Percentile(cpu, 1.0);
    std::printf("# %d rows, %zu frames; first frame at rest %.2f ms; cache %d entries\n", rows, frames.size(),
                restFrameMs, view.ThumbsCache().Count());
    PrintDistribution("frame wall", wall);
    PrintDistribution("frame cpu", cpu);
    PrintDistribution("scroll part", Column(frames, [](const TFrame &f) { return f.Scroll; }));
    PrintDistribution("paint part", Column(frames, [](const TFrame &f) { return f.Paint; }));
    PrintDistribution("events part", Column(frames, [](const TFrame &f) { return f.Events; }));
    double paintSum = 0;
    for (const TFrame &f : frames)
        paintSum += f.Paints;
    std::printf("# paints per frame: mean %.2f\n", frames.empty() ? 0.0 : paintSum / double(frames.size()));
    int over = 0, overCpu = 0;
    for (const TFrame &f : frames) {
        over += f.Wall >= 16 ? 1 : 0;
        overCpu += f.Cpu >= 16 ? 1 : 0;
    }
    std::printf("# frames of 16 ms or more: %d by the clock, %d by the processor time the view spent\n", over, overCpu);
    PrintSlowest(frames);
    std::printf("# open: median %.1f ms (the first %.1f ms), bare query %.1f ms\n", openMs, firstOpenMs, bareMs);
    std::printf("BENCH view_scroll_frame_ms %.2f ms\n", worst);
    std::printf("BENCH view_scroll_frame_cpu_ms %.2f ms\n", worstCpu);
    std::printf("BENCH view_open_vs_bare %.2f x\n", openMs / std::max(bareMs, 0.001));
    const bool scanned = ScrollWhileScanning(connection, helper, safes, path, photos, photoCount);
    SyncObj = nullptr;
    return scanned ? 0 : 1;
}
