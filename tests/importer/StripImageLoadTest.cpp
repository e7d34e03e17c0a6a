#include "importer/StripImageLoad.h"

#include "StripTestSupport.h"
#include "database/CatalogueTestSupport.h"
#include "database/LibraryImageSource.h"
#include "importer/ImporterDataBaseHelper.h"
#include "importer/StripDebugLog.h"
#include "platform/IniFile.h"
#include "safes/Fingerprint.h"
#include "support/EventPump.h"
#include "support/TestImages.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

class StripImageLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = MakeTempFolder(QStringLiteral("strip"));
        m_catalogue = NewCatalogue(m_folder);
        ASSERT_TRUE(m_connection.Open(m_catalogue));
    }

    QString Jpeg(const QString &name, int width = 120, int height = 80, int seed = 0)
    {
        return WriteStripJpeg(m_folder + QLatin1Char('/') + name, width, height, seed);
    }
    QString Garbage(const QString &name)
    {
        QString path = m_folder + QLatin1Char('/') + name;
        WriteTestFile(path, QByteArray("\xFF\xD8\xFF") + " not a picture at all");
        return path;
    }
    QByteArray Hash(const QString &path)
    {
        QByteArray hash;
        EXPECT_TRUE(FileFingerprint(path, 0, hash));
        return hash;
    }
    qint64 Count(const char *sql = "SELECT COUNT(*) FROM IMAGES") { return TDataBaseObj(&m_connection).ScalarInt(sql); }
    std::vector<TStripLoadResult> Results()
    {
        std::lock_guard guard(m_resultsLock);
        return m_results;
    }
    TStripImageLoad::TSink Collect()
    {
        return [this](TStripLoadResult r) {
            std::lock_guard guard(m_resultsLock);
            m_results.push_back(std::move(r));
        };
    }
    bool WaitForResults(size_t count)
    {
        return SpinUntil([&] { return Results().size() >= count; });
    }
    static std::vector<TStripLoadEntry> Entries(const QStringList &paths, double date = 45000.5)
    {
        std::vector<TStripLoadEntry> entries;
        entries.reserve(static_cast<size_t>(paths.size()));
        for (int i = 0; i < paths.size(); ++i)
            entries.push_back({i, paths[i], date});
        return entries;
    }

    TScopedSyncObj m_sync;
    QString m_folder;
    QString m_catalogue;
    TDbConnection m_connection;
    std::mutex m_resultsLock;
    std::vector<TStripLoadResult> m_results;
};

} // namespace

TEST_F(StripImageLoadTest, MissingRowIsWrittenWithBothThumbnails)
{
    const QString path = Jpeg(QStringLiteral("a.jpg"), 600, 300);
    TImporterDataBaseHelper db(&m_connection);
    const auto result = TStripImageLoad::LoadFile(db, path, 45123.25, nullptr);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->Loaded);
    EXPECT_TRUE(result->InCatalogue);
    EXPECT_EQ(result->Hash, Hash(path));
    EXPECT_EQ(result->Width, 600);
    EXPECT_EQ(result->Height, 300);
    EXPECT_EQ(result->Size, QFileInfo(path).size());
    EXPECT_TRUE(result->WorkFile.isEmpty());

    TDbQuery q(m_connection, "SELECT ICON, THUMBNAIL, MODIFIED, SAFEID FROM IMAGES WHERE HASHCODE = :H");
    ASSERT_TRUE(q.Open({{":H", TDbValue::Text(result->Hash)}}));
    ASSERT_FALSE(q.Eof());
    EXPECT_TRUE(q.AsBlob(0).startsWith("BM"));
    EXPECT_TRUE(q.AsBlob(1).startsWith("\xFF\xD8"));
    EXPECT_EQ(QImage::fromData(q.AsBlob(1)).size(), QSize(300, 150));
    EXPECT_DOUBLE_EQ(q.AsFloat(2), 45123.25);
    EXPECT_EQ(q.AsInt64(3), 0);
}

// A catalogued picture is not decoded again (a file that cannot be decoded
// proves it), yet its size still comes from the file.
TEST_F(StripImageLoadTest, CataloguedPictureIsNotDecodedAgain)
{
    const QString undecodable = Garbage(QStringLiteral("broken.jpg"));
    const QString picture = Jpeg(QStringLiteral("b.jpg"), 200, 100);
    TImporterDataBaseHelper db(&m_connection);
    for (const QString &path : {undecodable, picture})
        ASSERT_NE(db.AddImage(Hash(path), "BMmark", 1.0, "\xFF\xD8mark"), -1);

    for (const QString &path : {undecodable, picture}) {
        const auto result = TStripImageLoad::LoadFile(db, path, 2.0, nullptr);
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->InCatalogue) << path.toStdString();
    }
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IMAGES WHERE THUMBNAIL = X'FFD86D61726B'"), 2);
    EXPECT_EQ(TStripImageLoad::LoadFile(db, picture, 2.0, nullptr)->Width, 200);
}

// Damage the decoder reads past (stray bytes before a marker, a file cut off
// in its picture data) still gives the strip its thumbnail, with the size of
// the picture; the scanner decides every such file alike, so a picture is
// never catalogued by one program and dropped by the other.
TEST_F(StripImageLoadTest, DamagedPicturesTheDecoderReadsGetTheirThumbnailAsInTheScanner)
{
    const QByteArray jpeg = MakeJpeg(320, 240);
    const struct
    {
        const char *Name;
        QByteArray Bytes;
        bool Decodes;
    } cases[] = {
        {"stray-before-tables.jpg", WithStrayBytesBefore(jpeg, 0xDB, 2), true},
        {"stray-before-tables-4.jpg", WithStrayBytesBefore(jpeg, 0xDB, 4), true},
        {"stray-before-scan.jpg", WithStrayBytesBefore(jpeg, 0xDA, 2), true},
        {"cut-in-scan.jpg", CutInScan(jpeg), true},
        {"stray-and-cut.jpg", CutInScan(WithStrayBytesBefore(jpeg, 0xDB, 2), 2), true},
        {"headers-only.jpg", jpeg.left(40), false},
        // A length of its own: fingerprints sample the file, and a twin of the
        // same length and time would be taken for an earlier case's picture.
        {"broken-table.jpg", WithStrayBytesBefore(WithBrokenQuantTable(jpeg), 0xDB, 3), false},
    };
    TImporterDataBaseHelper db(&m_connection);
    TLibraryImageSource scanner;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = m_folder + QLatin1Char('/') + QLatin1String(c.Name);
        WriteTestFile(path, c.Bytes);
        const auto result = TStripImageLoad::LoadFile(db, path, 45000.5, nullptr);
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->Loaded);
        EXPECT_EQ(result->InCatalogue, c.Decodes);
        TThumbnailResult scanned;
        EXPECT_EQ(scanner.MakeThumbnails(path, scanned), c.Decodes);
        if (!c.Decodes)
            continue;
        EXPECT_EQ(QSize(result->Width, result->Height), QSize(320, 240));
        EXPECT_EQ(QSize(scanned.Info.Width, scanned.Info.Height), QSize(320, 240));
    }
}

TEST_F(StripImageLoadTest, UndecodableAndVanishedFilesAreReportedNotCatalogued)
{
    TImporterDataBaseHelper db(&m_connection);
    const auto broken = TStripImageLoad::LoadFile(db, Garbage(QStringLiteral("x.jpg")), 1.0, nullptr);
    ASSERT_TRUE(broken);
    EXPECT_FALSE(broken->InCatalogue);
    EXPECT_TRUE(broken->Loaded);
    const auto gone = TStripImageLoad::LoadFile(db, m_folder + QStringLiteral("/gone.jpg"), 1.0, nullptr);
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->InCatalogue);
    EXPECT_EQ(Count(), 0);
}

TEST_F(StripImageLoadTest, ThreadGoesOnPastAnUndecodableFile)
{
    const QStringList paths = {Jpeg(QStringLiteral("1.jpg"), 64, 48, 1), Garbage(QStringLiteral("2.jpg")),
                               Jpeg(QStringLiteral("3.jpg"), 64, 48, 3)};
    TStripImageLoad loader(m_catalogue, Collect());
    loader.SetLoadAllImages(true);
    loader.SetQueue(Entries(paths), 1);
    loader.Start();
    ASSERT_TRUE(WaitForResults(3));
    const auto results = Results();
    ASSERT_EQ(results.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(results[i].Path, paths[int(i)]); // in the strip's order
        EXPECT_EQ(results[i].InCatalogue, i != 1) << i;
        EXPECT_EQ(results[i].Generation, 1u);
    }
    EXPECT_EQ(Count(), 2);
    // Handed out once: the same queue again gives no second result.
    loader.SetQueue(Entries(paths), 1);
    SpinUntil([&] { return loader.Idle(); });
    EXPECT_EQ(Results().size(), 3u);
}

// The strip cleared while the loader works: what was queued before is not
// loaded any more, and what is reported carries the generation it was asked for.
TEST_F(StripImageLoadTest, NewGenerationDropsTheOldQueue)
{
    const QStringList first = {Jpeg(QStringLiteral("a.jpg")), Jpeg(QStringLiteral("b.jpg"), 120, 80, 1),
                               Jpeg(QStringLiteral("c.jpg"), 120, 80, 2)};
    const QStringList second = {Jpeg(QStringLiteral("d.jpg"), 120, 80, 3)};
    TStripImageLoad *self = nullptr;
    TStripImageLoad loader(m_catalogue, [&](TStripLoadResult r) {
        if (r.Generation == 1)
            self->SetQueue(Entries(second), 2);
        std::lock_guard guard(m_resultsLock);
        m_results.push_back(std::move(r));
    });
    self = &loader;
    loader.SetLoadAllImages(true);
    loader.SetQueue(Entries(first), 1);
    loader.Start();
    ASSERT_TRUE(WaitForResults(2));
    SpinUntil([&] { return loader.Idle(); });
    const auto results = Results();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].Path, first[0]);
    EXPECT_EQ(results[0].Generation, 1u);
    EXPECT_EQ(results[1].Path, second[0]);
    EXPECT_EQ(results[1].Generation, 2u);
}

TEST_F(StripImageLoadTest, VisibleItemsComeFirst)
{
    QStringList paths;
    for (int i = 0; i < 8; ++i)
        paths << Jpeg(QStringLiteral("v%1.jpg").arg(i), 64, 48, i);
    TStripImageLoad loader(m_catalogue, Collect());
    loader.SetVisibleRange(4, 5);
    loader.SetQueue(Entries(paths), 1);
    loader.Start();
    // Without LoadAllImages: the visible part and as much below it (4 to 6),
    // then going up from the first visible one (4 down to 4).
    SpinUntil([&] { return loader.Idle() || Results().size() >= 3; });
    SpinUntil([&] { return Results().size() >= 3; }, 2000);
    loader.Stop();
    QStringList got;
    for (const auto &r : Results())
        got << QFileInfo(r.Path).fileName();
    EXPECT_EQ(got, QStringList({"v4.jpg", "v5.jpg", "v6.jpg"}));
    // With everything wanted, the rest follows from the first visible one on,
    // then from the start.
    loader.SetLoadAllImages(true);
    loader.Start();
    ASSERT_TRUE(WaitForResults(8));
    got.clear();
    for (const auto &r : Results())
        got << QFileInfo(r.Path).fileName();
    EXPECT_EQ(got, QStringList({"v4.jpg", "v5.jpg", "v6.jpg", "v7.jpg", "v0.jpg", "v1.jpg", "v2.jpg", "v3.jpg"}));
}

// A file another program writes to is skipped, the others go first, and it is
// loaded once the writer lets go.
TEST_F(StripImageLoadTest, LockedFileIsTakenUpWhenReleased)
{
    const QStringList paths = {Jpeg(QStringLiteral("locked.jpg")), Jpeg(QStringLiteral("free.jpg"), 120, 80, 1)};
    const int fd = ::open(QFile::encodeName(paths[0]).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock lock
    {
    };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);

    TStripImageLoad loader(m_catalogue, Collect());
    loader.SetLoadAllImages(true);
    loader.SetQueue(Entries(paths), 1);
    loader.Start();
    ASSERT_TRUE(WaitForResults(1));
    EXPECT_EQ(Results()[0].Path, paths[1]);
    EXPECT_FALSE(loader.Idle());
    ::close(fd); // releases the lock
    ASSERT_TRUE(WaitForResults(2));
    EXPECT_EQ(Results()[1].Path, paths[0]);
    EXPECT_TRUE(Results()[1].InCatalogue);
}

TEST_F(StripImageLoadTest, StopWhileBusyReturnsAndStartGoesOn)
{
    QStringList paths;
    for (int i = 0; i < 12; ++i)
        paths << Jpeg(QStringLiteral("big%1.jpg").arg(i), 1600, 1200, i);
    // Two decoding threads: fewer files under way than there are, so the
    // first results cannot bring all of them.
    TStripImageLoad loader(m_catalogue, Collect(), nullptr, 2);
    loader.SetLoadAllImages(true);
    loader.SetQueue(Entries(paths), 7);
    loader.Start();
    ASSERT_TRUE(WaitForResults(1));
    loader.Stop();
    EXPECT_FALSE(loader.Running());
    const size_t stoppedAt = Results().size();
    EXPECT_LT(stoppedAt, 12u);
    loader.Start();
    ASSERT_TRUE(WaitForResults(12));
    loader.Stop();
    EXPECT_EQ(Results().size(), 12u);
    EXPECT_EQ(Count(), 12);
}

// The worker has made a result that has not reached the strip yet (the
// strip's thread did not come round): a new filling drops it for good, a stop
// drops it and leaves the file queued, so the next start loads it again.
TEST_F(StripImageLoadTest, AResultOnItsWayIsDroppedByANewFillingOrAStop)
{
    struct TCase
    {
        const char *Name;
        bool NewFilling;
        size_t ResultsAfterStart;
    };
    for (const TCase &test : {TCase{"new filling", true, 0}, TCase{"stop", false, 1}}) {
        SCOPED_TRACE(test.Name);
        m_results.clear();
        ASSERT_TRUE(TDataBaseObj(&m_connection).Execute("DELETE FROM IMAGES"));
        const QString path = Jpeg(QStringLiteral("onitsway.jpg"));
        TStripImageLoad loader(m_catalogue, Collect());
        loader.SetLoadAllImages(true);
        loader.SetQueue(Entries({path}), 1);
        loader.Start();
        // Without running the event loop: the row is the worker's trace.
        QDeadlineTimer deadline(20000);
        while (Count() < 1 && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(Count(), 1);
        // What is left of the work (the picture's size) is done by then and
        // the result posted.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (test.NewFilling) {
            loader.SetQueue({}, 2);
        } else {
            loader.Stop();
            Pump(50);
            EXPECT_TRUE(Results().empty());
            loader.Start();
        }
        ASSERT_TRUE(SpinUntil([&] { return loader.Idle(); }));
        Pump(50);
        ASSERT_EQ(Results().size(), test.ResultsAfterStart);
        if (test.ResultsAfterStart > 0) {
            EXPECT_EQ(Results()[0].Path, path);
            EXPECT_TRUE(Results()[0].InCatalogue);
        }
        EXPECT_TRUE(loader.Idle());
    }
}

// Stop ends the worker at once wherever it waits: for a queue, or beside
// one it may not work on now.
TEST_F(StripImageLoadTest, StopEndsAWaitingWorkerAtOnce)
{
    struct TCase
    {
        const char *Name;
        bool Queued;
    };
    for (const TCase &test : {TCase{"nothing queued", false}, TCase{"work switched off", true}}) {
        SCOPED_TRACE(test.Name);
        TStripImageLoad loader(m_catalogue, Collect());
        if (test.Queued) {
            loader.SetWorkEnabled(false);
            loader.SetQueue(Entries({Jpeg(QStringLiteral("w.jpg"))}), 1);
        }
        loader.Start();
        Pump(100);
        QElapsedTimer clock;
        clock.start();
        loader.Stop();
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_FALSE(loader.Running());
        EXPECT_EQ(loader.Idle(), !test.Queued);
    }
    EXPECT_TRUE(Results().empty());
}

TEST_F(StripImageLoadTest, MissingCatalogueLeavesItemsUncatalogued)
{
    const QString path = Jpeg(QStringLiteral("a.jpg"));
    // A catalogue that is not there, and none named yet (the strip starts
    // its loader before the main window names the catalogue).
    for (const QString &catalogue : {m_folder + QStringLiteral("/none.dat"), QString()}) {
        m_results.clear();
        TStripImageLoad loader(catalogue, Collect());
        loader.SetLoadAllImages(true);
        loader.SetQueue(Entries({path}), 1);
        loader.Start();
        ASSERT_TRUE(WaitForResults(1)) << catalogue.toStdString();
        // The thumbnails could be made; there was only nowhere to keep them.
        EXPECT_TRUE(Results()[0].InCatalogue);
    }
    EXPECT_FALSE(QFile::exists(m_folder + QStringLiteral("/none.dat")));
}

TEST_F(StripImageLoadTest, DebugLogNumbersItsLines)
{
    TStripDebugLog log(m_folder + QStringLiteral("/Log.ini"));
    TImporterDataBaseHelper db(&m_connection);
    const QString path = Jpeg(QStringLiteral("a.jpg"));
    TStripImageLoad::LoadFile(db, path, 1.0, &log); // off: nothing written
    EXPECT_FALSE(QFile::exists(log.FileName()));
    log.SetEnabled(true);
    TStripImageLoad::LoadFile(db, path, 1.0, &log);
    const QStringList lines = TIniFile(log.FileName()).ReadSectionValues(QStringLiteral("_"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("000000000 ")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("=Обработка файла ") + path));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("000000001 ")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("=Файл в базе найден ") + path + QStringLiteral(" ID:")));
}

// Several decoding threads at once, and a big picture first that takes far
// longer than the small ones after it: the strip still gets the results in
// the order the loader picked the files, each file once.
TEST_F(StripImageLoadTest, ResultsKeepTheLoadersOrderWhileSeveralThreadsDecode)
{
    QStringList paths;
    for (int i = 0; i < 10; ++i) {
        const bool big = i % 4 == 3;
        paths << Jpeg(QStringLiteral("m%1.jpg").arg(i), big ? 3000 : 64, big ? 2000 : 48, i);
    }
    TStripImageLoad loader(m_catalogue, Collect(), nullptr, 3);
    EXPECT_EQ(loader.DecodeThreadCount(), 3);
    loader.SetVisibleRange(3, 4);
    loader.SetLoadAllImages(true);
    loader.SetQueue(Entries(paths), 1);
    loader.Start();
    ASSERT_TRUE(WaitForResults(10));
    ASSERT_TRUE(SpinUntil([&] { return loader.Idle(); }));
    Pump(50);
    QStringList got;
    for (const auto &r : Results()) {
        got << QFileInfo(r.Path).fileName();
        EXPECT_TRUE(r.InCatalogue) << r.Path.toStdString();
        EXPECT_EQ(r.Width,
                  r.Path.endsWith(QStringLiteral("3.jpg")) || r.Path.endsWith(QStringLiteral("7.jpg")) ? 3000 : 64)
            << r.Path.toStdString();
    }
    EXPECT_EQ(got, QStringList({"m3.jpg", "m4.jpg", "m5.jpg", "m6.jpg", "m7.jpg", "m8.jpg", "m9.jpg", "m0.jpg",
                                "m1.jpg", "m2.jpg"}));
    EXPECT_EQ(Count(), 10);
}

// A stop while several files are being decoded returns without waiting for
// them, nothing of theirs reaches the strip afterwards, and the next start
// loads every file not handed out yet, each once.
TEST_F(StripImageLoadTest, StopWhileDecodingDropsWhatIsUnderWayAndStartLoadsItAgain)
{
    QStringList paths;
    for (int i = 0; i < 12; ++i)
        // Sizes of their own: fingerprints sample the file, and these
        // evenly coloured pictures would otherwise share theirs.
        paths << Jpeg(QStringLiteral("s%1.jpg").arg(i), 3200 + 16 * i, 2400, i);
    TStripImageLoad loader(m_catalogue, Collect(), nullptr, 3);
    loader.SetLoadAllImages(true);
    loader.SetQueue(Entries(paths), 1);
    loader.Start();
    ASSERT_TRUE(WaitForResults(1));
    QElapsedTimer clock;
    clock.start();
    loader.Stop();
    EXPECT_LT(clock.elapsed(), 2000);
    const size_t stoppedAt = Results().size();
    Pump(500); // the decoding under way ends meanwhile
    EXPECT_EQ(Results().size(), stoppedAt);
    EXPECT_LT(stoppedAt, 12u);

    loader.Start();
    ASSERT_TRUE(WaitForResults(12));
    ASSERT_TRUE(SpinUntil([&] { return loader.Idle(); }));
    Pump(50);
    const auto results = Results();
    ASSERT_EQ(results.size(), 12u);
    QSet<QString> seen;
    for (const auto &r : results) {
        seen.insert(r.Path);
        EXPECT_TRUE(r.InCatalogue);
    }
    EXPECT_EQ(seen.size(), 12);
    EXPECT_EQ(Count(), 12);
}

// The strip is filled anew while several files of the old filling are being
// decoded: none of their results reaches it, and the new filling's come in
// its order.
TEST_F(StripImageLoadTest, NewGenerationWhileDecodingDropsEveryOldResult)
{
    QStringList first, second;
    for (int i = 0; i < 9; ++i)
        first << Jpeg(QStringLiteral("old%1.jpg").arg(i), 1600, 1200, i);
    for (int i = 0; i < 4; ++i)
        second << Jpeg(QStringLiteral("new%1.jpg").arg(i), 200 + 100 * (3 - i), 150, 20 + i);
    TStripImageLoad *self = nullptr;
    TStripImageLoad loader(
        m_catalogue,
        [&](TStripLoadResult r) {
            if (r.Generation == 1)
                self->SetQueue(Entries(second), 2);
            std::lock_guard guard(m_resultsLock);
            m_results.push_back(std::move(r));
        },
        nullptr, 3);
    self = &loader;
    loader.SetLoadAllImages(true);
    loader.SetQueue(Entries(first), 1);
    loader.Start();
    ASSERT_TRUE(WaitForResults(5));
    ASSERT_TRUE(SpinUntil([&] { return loader.Idle(); }));
    Pump(300);
    const auto results = Results();
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[0].Path, first[0]);
    for (size_t i = 1; i < results.size(); ++i) {
        EXPECT_EQ(results[i].Generation, 2u);
        EXPECT_EQ(results[i].Path, second[int(i) - 1]);
    }
}

// Files that cannot be decoded, or are gone, among good ones: each costs only
// itself, and every result keeps its place.
TEST_F(StripImageLoadTest, DamagedFilesAmongGoodOnesCostOnlyThemselves)
{
    const QByteArray jpeg = MakeJpeg(640, 480);
    QStringList paths;
    std::vector<int> kind; // 0 good, 1 undecodable, 2 gone
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("d%1.jpg").arg(i);
        switch (i % 4) {
        case 1:
            paths << Garbage(name);
            break;
        case 2: {
            const QString path = m_folder + QLatin1Char('/') + name;
            WriteTestFile(path, jpeg.left(40 + i));
            paths << path;
            break;
        }
        default:
            paths << (i == 7 ? m_folder + QStringLiteral("/gone.jpg") : Jpeg(name, 800, 600, i));
        }
        kind.push_back(i == 7 ? 2 : i % 4 == 1 || i % 4 == 2 ? 1 : 0);
    }
    TStripImageLoad loader(m_catalogue, Collect(), nullptr, 3);
    loader.SetLoadAllImages(true);
    loader.SetQueue(Entries(paths), 1);
    loader.Start();
    ASSERT_TRUE(WaitForResults(12));
    const auto results = Results();
    ASSERT_EQ(results.size(), 12u);
    for (size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i].Path, paths[int(i)]);
        EXPECT_EQ(results[i].InCatalogue, kind[i] == 0);
        EXPECT_EQ(results[i].Gone, kind[i] == 2);
        EXPECT_EQ(results[i].Width, kind[i] == 0 ? 800 : 0);
    }
    EXPECT_EQ(Count(), 5);
}

// Work switched off while one file is decoded and the next waits for the
// decoding thread: the waiting one is given up rather than loaded while the
// strip wants nothing, and it is loaded once work is on again.
TEST_F(StripImageLoadTest, FilesWaitingForADecodingThreadAreGivenUpWhenNoLongerWanted)
{
    const QStringList paths = {Jpeg(QStringLiteral("slow.jpg"), 7200, 4800, 1), Jpeg(QStringLiteral("next.jpg"))};
    TStripDebugLog log(m_folder + QStringLiteral("/Log.ini"));
    log.SetEnabled(true);
    TStripImageLoad loader(m_catalogue, Collect(), &log, 1);
    loader.SetLoadAllImages(true);
    loader.SetQueue(Entries(paths), 1);
    loader.Start();
    // The second file is taken (its fingerprint logged) while the only
    // decoding thread still works on the first.
    const QByteArray taken = (QStringLiteral("HashCode ") + paths[1]).toUtf8();
    ASSERT_TRUE(SpinUntil([&] {
        QFile file(log.FileName());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(taken);
    }));
    loader.SetWorkEnabled(false);
    // The first file arrives if the decoding thread had begun it; on a busy
    // machine it may not have, and then it waited and was given up too.
    WaitForResults(1);
    Pump(300);
    for (const TStripLoadResult &result : Results()) {
        EXPECT_EQ(result.Path, paths[0]);
        EXPECT_EQ(result.Width, 7200);
    }

    loader.SetWorkEnabled(true);
    ASSERT_TRUE(WaitForResults(2));
    Pump(100);
    ASSERT_EQ(Results().size(), 2u);
    EXPECT_EQ(Results()[0].Path, paths[0]);
    EXPECT_EQ(Results()[1].Path, paths[1]);
    EXPECT_TRUE(Results()[1].InCatalogue);
}
