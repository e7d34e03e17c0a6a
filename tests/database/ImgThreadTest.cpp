/*
 * Drives the catalogue scanner over real files in temporary folders and checks the rows,
 * thumbnails, notices and decodes that result. A request enters the queue through AddFolder or
 * AddChange and is served either on the calling thread by ProcessQueue, or on the scanner's own
 * thread after Resume, with WaitIdle before the checks. The fixture owns the catalogue, the fake
 * decoder and the recording receiver that a scanner points to, so a scanner must end before them.
 * Hooks in the decoder let a test act at a chosen file, while the pass is running.
 */
#include "ScannerTestSupport.h"
#include "shared/ProgramContext.h"

#include "database/DataBaseHelper.h"
#include "database/ImgThreads.h"
#include "database/LibraryImageSource.h"
#include "platform/AtomicFile.h"
#include "safes/EncHelper.h"
#include "safes/Fingerprint.h"
#include "safes/OpenSafeList.h"
#include "support/ChildProcess.h"
#include "support/ScopedHelperOptions.h"
#include "support/TestImages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <thread>

using namespace korvane;
using namespace korvane::test::scanner;

namespace {

// One notice as the receiver got it. Tests compare whole lists of these, so both the row and the
// kind have to agree.
struct TNotice
{
    // The ARCHIV row's ID; tests cast the qint64 from RowOf down to int before comparing.
    int Id;
    TRefreshType Kind;
    bool operator==(const TNotice &o) const { return Id == o.Id && Kind == o.Kind; }
};

// Keeps what the scanner reports until the test fetches it. Notices may come from another thread
// than the one that reads them, so both lists are touched only under m_lock.
class TRecordingReceiver : public TScanReceiver
{
public:
    void CatalogRefresh(int itemId, TRefreshType kind) override
    {
        // The probe runs before m_lock is taken: it can last three seconds, and a test polling the
        // list should not be held up for that time.
        if (m_probeLock)
            ProbeLock();
        std::lock_guard guard(m_lock);
        m_notices.push_back({itemId, kind});
    }
    // The main window handles a notice under the catalogue lock while the
    // scanner waits for it: another thread must be able to take the lock
    // during every notice, or the two threads wait for each other for ever.
    // A probe that could not take the lock is kept and ends once the scanner
    // lets go of it (EndProbes).
    void ProbeLock()
    {
        // The attempt is made on a thread of its own, because it has to show what the main
        // window's thread would meet, not what the sending thread may do.
        auto taken = std::async(std::launch::async, [] { TDBLocker lock; });
        // Three seconds is far more than a free lock needs, so running out of time counts as a
        // notice sent with the lock held.
        if (taken.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
            ++m_lockedNotices;
            // The destructor of a std::async future waits for its task. Dropping the future here
            // would block the sender on a lock it may itself be holding, so the future is moved to
            // the list instead.
            m_waitingProbes.push_back(std::move(taken));
        }
    }
    // Clearing the list destroys the futures and so waits for every probe still running. Call it
    // once the scanner has returned; before that the wait may not end.
    void EndProbes() { m_waitingProbes.clear(); }
    // Read without a lock during a notice, so set it before the scanner starts work.
    bool m_probeLock = false;
    // Counts notices whose probe timed out; a test reads it and sets it back to zero between
    // steps.
    std::atomic<int> m_lockedNotices{0};
    // Not covered by m_lock: ProbeLock adds to it during notices and EndProbes empties it when
    // none can arrive.
    std::vector<std::future<void>> m_waitingProbes;
    void SafeFound(const QString &safeFile) override
    {
        if (m_probeLock)
            ProbeLock();
        std::lock_guard guard(m_lock);
        m_safesFound.append(safeFile);
        // The hook runs while m_lock is held and the scanner waits for its return. It must not
        // call Take, SafesFound or WaitForNotices, which would lock the same non-recursive mutex
        // again.
        if (m_onSafeFound)
            m_onSafeFound(safeFile);
    }
    // Waits until `count` notices of the kind came; false after 10 s.
    bool WaitForNotices(TRefreshType kind, int count)
    {
        for (int i = 0; i < 5000; ++i) {
            {
                // The inner block frees the lock before the sleep; otherwise the notice being
                // waited for could hardly get in.
                std::lock_guard guard(m_lock);
                // Notices are counted but left in the list, so a later Take still returns them.
                // More than `count` is accepted, since others may arrive between two polls.
                if (std::count_if(m_notices.begin(), m_notices.end(),
                                  [&](const TNotice &n) { return n.Kind == kind; }) >= count)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Hands over the notices and leaves the list empty, so a call returns what came since the
    // previous one. Tests also call it to throw away the notices of their preparation.
    std::vector<TNotice> Take()
    {
        std::lock_guard guard(m_lock);
        return std::exchange(m_notices, {});
    }
    // Returns a copy and keeps the list, unlike Take.
    QStringList SafesFound()
    {
        std::lock_guard guard(m_lock);
        return m_safesFound;
    }
    std::function<void(const QString &)> m_onSafeFound;

private:
    std::mutex m_lock;
    std::vector<TNotice> m_notices;
    QStringList m_safesFound;
};

// Drops the row IDs and keeps the order, for tests where the kinds alone matter.
std::vector<TRefreshType> Kinds(const std::vector<TNotice> &notices)
{
    std::vector<TRefreshType> kinds;
    kinds.reserve(notices.size());
    for (const TNotice &n : notices)
        kinds.push_back(n.Kind);
    return kinds;
}

// Google Test builds a new fixture for every test, so no test sees rows, files or notices of
// another.
class ImgThreadTest : public ::testing::Test
{
protected:
    ImgThreadTest()
    {
        // The scanned pictures and the scanner's own files live in separate folders, so the saved
        // queue is not among the files scanned.
        m_photos = korvane::test::MakeTempFolder(QStringLiteral("photos"));
        m_common = korvane::test::MakeTempFolder(QStringLiteral("common"));
    }

    // One decoding thread serves the files strictly one after another, so
    // that a test can stop the scanner at a chosen file; the tests of the
    // pool ask for several.
    std::unique_ptr<TImgThread> NewScanner(int decodeThreads = 1)
    {
        // The scanner gets the addresses of fixture members, which outlive it because it is a
        // local of the test. A queue saved earlier in m_common is taken over here.
        auto scanner = std::make_unique<TImgThread>(db.Path(), m_common, &m_receiver, &m_source);
        scanner->SetDecodeThreads(decodeThreads);
        // Passes the list as it stands now. A test that alters m_excluded later has to call
        // SetExcludedFolders again.
        scanner->SetExcludedFolders(m_excluded);
        scanner->SetOpenSafes(&m_safes);
        scanner->SetStartDelay(0);
        return scanner;
    }
    // Serves one request on the test's thread.
    void Scan(TImgThread &scanner, const QString &item)
    {
        // ProcessQueue returns when the queue is served, so the checks can follow at once.
        // Requests queued earlier are served in the same call.
        scanner.AddFolder(item);
        scanner.ProcessQueue();
    }
    // Turns "sub/c.jpg" into a full path under the photo folder; a leading "*" or "!" of a request
    // goes before the result, not into the argument.
    QString P(const QString &relative) const { return m_photos + QLatin1Char('/') + relative; }
    qint64 RowOf(const QString &path)
    {
        // The folder is stored with its trailing slash and apart from the name: "sub/c.jpg" is
        // looked up as ".../sub/" and "c.jpg". The query ignores DELETED, so a row marked deleted
        // is still found and -1 means the file has no row at all.
        return db.Int("SELECT ID FROM ARCHIV WHERE FOLDERNAME = :F AND FILENAME = :N",
                      {{":F", IncludeTrailingSlash(WideExtractDir(path))}, {":N", WideExtractFileName(path)}});
    }
    // SQLite changes this number for one connection when a different connection commits. Two equal
    // readings therefore show that nobody else wrote to the catalogue in between.
    qint64 DataVersion() { return db.Int("PRAGMA data_version"); }

    TCatalogueFixture db;
    // Lets short texts pass for pictures: "DATE=39000" becomes the shooting date, "BAD" cannot be
    // decoded, and the large thumbnail is "large:" followed by the contents, so a test can tell
    // which contents were read.
    TFakeImageSource m_source;
    TRecordingReceiver m_receiver;
    QStringList m_excluded;
    // Empty until a test adds an entry; a safe whose password is not in here counts as closed for
    // the scanner.
    TOpenSafeList m_safes;
    QString m_photos;
    QString m_common;
};

} // namespace

TEST_F(ImgThreadTest, FirstScanCataloguesAndAnUnchangedRescanWritesNothing)
{
    WriteFile(P("a.jpg"), "aaaa DATE=39000");
    WriteFile(P("b.jpg"), "bb");
    WriteFile(P("sub/c.jpg"), "cccccc");
    WriteFile(P("sub/copy.jpg"), "cccccc");
    WriteFile(P("notes.txt"), "not a picture");
    WriteFile(P("broken.jpg"), "BAD");
    WriteFile(P(".hidden/d.jpg"), "dd");
    auto scanner = NewScanner();

    // The leading "*" asks for the folder with everything below it; a request without it covers
    // that folder's own files only.
    Scan(*scanner, QStringLiteral("*") + m_photos);
    // Rows for a, b, sub/c and sub/copy. The text file, the undecodable file and the picture in
    // the hidden folder get none.
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM ARCHIV"), 4);
    // One fewer than the rows, because sub/c.jpg and sub/copy.jpg have the same contents and share
    // one thumbnail row.
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM IMAGES"), 3);
    EXPECT_EQ(scanner->DecodeCount(), 4); // the copy reuses its twin's thumbnails; the broken file is tried
    EXPECT_EQ(db.Int("SELECT EXIFDATETIME FROM ARCHIV WHERE FILENAME = 'a.jpg'"), 39000);
    EXPECT_EQ(db.Text("SELECT CAMERA FROM ARCHIV WHERE FILENAME = 'a.jpg'"), QStringLiteral("CAM"));
    EXPECT_EQ(db.Int("SELECT FILESIZE FROM ARCHIV WHERE FILENAME = 'b.jpg'"), 2);
    EXPECT_EQ(RowOf(P(".hidden/d.jpg")), -1);
    const std::vector<TNotice> first = m_receiver.Take();
    // rtProgress tells of a newly made thumbnail, so the twin that reuses one sends none: three of
    // these against four rtAdd.
    EXPECT_EQ(std::count_if(first.begin(), first.end(), [](const TNotice &n) { return n.Kind == rtProgress; }), 3);
    EXPECT_EQ(std::count_if(first.begin(), first.end(), [](const TNotice &n) { return n.Kind == rtAdd; }), 4);
    EXPECT_EQ(scanner->QueueItems(), QStringList());

    const qint64 version = DataVersion();
    // The scanner's own count of transactions and SQLite's data version are checked side by side:
    // the first would show an empty commit, the second a write made past the counter.
    const quint64 commits = scanner->CommitCount();
    Scan(*scanner, QStringLiteral("*") + m_photos);
    EXPECT_EQ(scanner->CommitCount(), commits);
    EXPECT_EQ(DataVersion(), version);
    // The broken file left nothing in the catalogue to recognise it by, so it is tried again: 4 +
    // 1 = 5.
    EXPECT_EQ(scanner->DecodeCount(), 5); // only the broken file again
    // Known files are still announced with rtAdd, though nothing was written for them.
    EXPECT_EQ(Kinds(m_receiver.Take()), std::vector<TRefreshType>(4, rtAdd));
}

// With the real image library: a picture the decoder reads with warnings
// (stray bytes before a marker, a file cut off) is catalogued with its size,
// the same damage two bytes further on alike; a file cut off inside its
// headers is not.
TEST_F(ImgThreadTest, DamagedPicturesTheDecoderReadsAreCatalogued)
{
    const QByteArray jpeg = korvane::test::MakeJpeg(320, 240);
    struct TCase
    {
        const char *Name;
        QByteArray Bytes;
        bool Catalogued;
    };
    const TCase cases[] = {
        {"stray2.jpg", korvane::test::WithStrayBytesBefore(jpeg, 0xDB, 2), true},
        {"stray4.jpg", korvane::test::WithStrayBytesBefore(jpeg, 0xDB, 4), true},
        {"stray-scan.jpg", korvane::test::WithStrayBytesBefore(jpeg, 0xDA, 2), true},
        {"cut.jpg", korvane::test::CutInScan(jpeg), true},
        {"cut2.jpg", korvane::test::CutInScan(jpeg, 2), true},
        {"stray-cut.jpg", korvane::test::CutInScan(korvane::test::WithStrayBytesBefore(jpeg, 0xDB, 2)), true},
        {"headers-only.jpg", jpeg.left(40), false},
    };
    for (const TCase &c : cases)
        WriteFile(P(QString::fromLatin1(c.Name)), c.Bytes);
    // NewScanner would pass the fake decoder, so the scanner is put together by hand. The library
    // object is declared first and is thus destroyed after the scanner that uses it.
    TLibraryImageSource library;
    auto scanner = std::make_unique<TImgThread>(db.Path(), m_common, &m_receiver, &library);
    scanner->SetExcludedFolders(m_excluded);
    scanner->SetOpenSafes(&m_safes);
    scanner->SetStartDelay(0);

    Scan(*scanner, m_photos);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const qint64 row = RowOf(P(QString::fromLatin1(c.Name)));
        // A missing row is the right result for the file cut inside its headers, so the comparison
        // covers both outcomes, and the columns are read only where a row exists.
        EXPECT_EQ(row != -1, c.Catalogued);
        if (row == -1)
            continue;
        EXPECT_EQ(db.Int("SELECT WIDTH FROM ARCHIV WHERE ID = :ID", {{":ID", row}}), 320);
        EXPECT_EQ(db.Int("SELECT HEIGHT FROM ARCHIV WHERE ID = :ID", {{":ID", row}}), 240);
        // Joins on IMAGE_ID because the thumbnail lives in IMAGES; both tables have an ID column,
        // hence the qualified names.
        EXPECT_GT(
            db.Int("SELECT length(THUMBNAIL) FROM IMAGES JOIN ARCHIV ON IMAGES.ID = IMAGE_ID WHERE ARCHIV.ID = :ID",
                   {{":ID", row}}),
            0);
    }
}

TEST_F(ImgThreadTest, AChangedFileGetsNewContentsSizeAndDate)
{
    WriteFile(P("a.jpg"), "aaaa DATE=39000");
    auto scanner = NewScanner();
    Scan(*scanner, m_photos);
    // Remembered to prove that the changed file keeps its row, to which ratings and categories are
    // tied.
    const qint64 row = RowOf(P("a.jpg"));
    const qint64 oldImage = db.Int("SELECT IMAGE_ID FROM ARCHIV WHERE ID = :ID", {{":ID", row}});
    m_receiver.Take();

    WriteFile(P("a.jpg"), "a changed picture DATE=41000");
    // The leading "!" asks for this one file instead of a pass over its folder.
    Scan(*scanner, QStringLiteral("!") + P("a.jpg"));
    EXPECT_EQ(RowOf(P("a.jpg")), row);
    // The row moves on to another thumbnail row instead of having the old one overwritten.
    EXPECT_NE(db.Int("SELECT IMAGE_ID FROM ARCHIV WHERE ID = :ID", {{":ID", row}}), oldImage);
    // The new text "a changed picture DATE=41000" is 28 bytes long: 18 up to and including the
    // last space, then 10.
    EXPECT_EQ(db.Int("SELECT FILESIZE FROM ARCHIV WHERE ID = :ID", {{":ID", row}}), 28);
    EXPECT_EQ(db.Int("SELECT EXIFDATETIME FROM ARCHIV WHERE ID = :ID", {{":ID", row}}), 41000);
    // New contents in a known row are announced as rtChange, after the notice for the new
    // thumbnail, and not as rtAdd.
    EXPECT_EQ(m_receiver.Take(),
              (std::vector<TNotice>{{static_cast<int>(row), rtProgress}, {static_cast<int>(row), rtChange}}));
}

TEST_F(ImgThreadTest, VanishedFilesAreMarkedDeleted)
{
    WriteFile(P("a.jpg"), "aaaa");
    WriteFile(P("b.jpg"), "bbbb");
    auto scanner = NewScanner();
    Scan(*scanner, m_photos);
    const qint64 a = RowOf(P("a.jpg"));
    const qint64 b = RowOf(P("b.jpg"));
    m_receiver.Take();

    QFile::remove(P("a.jpg"));
    // A folder pass also compares the folder's rows with the files it finds. The row of the
    // missing file stays in the table and only gets the deleted mark.
    Scan(*scanner, m_photos);
    EXPECT_TRUE(db.IsDeleted(a));
    EXPECT_FALSE(db.IsDeleted(b));
    // The deletion is announced before the file that is still there.
    EXPECT_EQ(m_receiver.Take(), (std::vector<TNotice>{{static_cast<int>(a), rtDelete}, {static_cast<int>(b), rtAdd}}));

    // A single vanished file, as the folder watcher reports it.
    QFile::remove(P("b.jpg"));
    Scan(*scanner, QStringLiteral("!") + P("b.jpg"));
    EXPECT_TRUE(db.IsDeleted(b));
    EXPECT_EQ(m_receiver.Take(), (std::vector<TNotice>{{static_cast<int>(b), rtDelete}}));
}

TEST_F(ImgThreadTest, AQueuedFolderThatIsGoneHasItsRowsMarkedDeleted)
{
    WriteFile(P("trip/a.jpg"), "aaaa");
    WriteFile(P("trip/b.jpg"), "bbbb");
    WriteFile(P("kept/c.jpg"), "cccc");
    auto scanner = NewScanner();
    Scan(*scanner, QStringLiteral("*") + m_photos);
    const qint64 a = RowOf(P("trip/a.jpg"));
    const qint64 b = RowOf(P("trip/b.jpg"));
    const qint64 c = RowOf(P("kept/c.jpg"));
    m_receiver.Take();

    ASSERT_TRUE(QDir(P("trip")).removeRecursively());
    // A folder never catalogued, and a path that stands for a gone folder by
    // its extension: neither touches anything.
    Scan(*scanner, QStringLiteral("*") + P("never-there"));
    // The folder "kept" exists and c.jpg is in it, yet naming a missing file by a plain path
    // neither deletes nor announces anything there.
    Scan(*scanner, P("kept/missing.jpg"));
    EXPECT_TRUE(m_receiver.Take().empty());

    // The folder is gone, so there is nothing to list; its rows are found by the folder name
    // stored in the catalogue.
    Scan(*scanner, QStringLiteral("*") + P("trip"));
    EXPECT_TRUE(db.IsDeleted(a));
    EXPECT_TRUE(db.IsDeleted(b));
    EXPECT_FALSE(db.IsDeleted(c));
    EXPECT_EQ(Kinds(m_receiver.Take()), (std::vector<TRefreshType>{rtDelete, rtDelete}));

    // The same folder named by a file path inside it.
    WriteFile(P("trip/a.jpg"), "aaaa");
    Scan(*scanner, P("trip"));
    EXPECT_FALSE(db.IsDeleted(a)) << "revived when it turns up again";
    ASSERT_TRUE(QDir(P("trip")).removeRecursively());
    m_receiver.Take();
    // With "trip" itself missing, the path of a file in it is taken as a request for the folder.
    Scan(*scanner, P("trip/a.jpg"));
    EXPECT_TRUE(db.IsDeleted(a));
    // One notice, not two: b.jpg was never written again, its row has been marked since the first
    // removal, and a row already marked is not announced again.
    EXPECT_EQ(Kinds(m_receiver.Take()), (std::vector<TRefreshType>{rtDelete}));
}

TEST_F(ImgThreadTest, AFolderTheWatcherSawGoHasItsWholeTreeMarkedDeleted)
{
    WriteFile(P("trip/a.jpg"), "aaaa");
    WriteFile(P("trip/day2/b.jpg"), "bbbb");
    WriteFile(P("tripper/c.jpg"), "cccc");
    WriteFile(P("d.jpg"), "dddd");
    auto scanner = NewScanner();
    Scan(*scanner, QStringLiteral("*") + m_photos);
    const qint64 a = RowOf(P("trip/a.jpg"));
    const qint64 b = RowOf(P("trip/day2/b.jpg"));
    // "tripper" begins with the letters of "trip", so a bare prefix comparison of folder names
    // would wrongly delete this row.
    const qint64 c = RowOf(P("tripper/c.jpg"));
    const qint64 d = RowOf(P("d.jpg"));
    m_receiver.Take();

    // A folder that is still there is scanned, not forgotten.
    scanner->AddChange(P("trip/"));
    scanner->ProcessQueue();
    EXPECT_FALSE(db.IsDeleted(a));

    ASSERT_TRUE(QDir(P("trip")).removeRecursively());
    // The trailing slash says that the path is a folder, which can no longer be read from the disk
    // once it is gone.
    scanner->AddChange(P("trip/"));
    scanner->ProcessQueue();
    EXPECT_TRUE(db.IsDeleted(a));
    EXPECT_TRUE(db.IsDeleted(b));
    EXPECT_FALSE(db.IsDeleted(c)) << "a folder whose name merely begins alike";
    EXPECT_FALSE(db.IsDeleted(d));
    const std::vector<TNotice> notices = m_receiver.Take();
    // One rtAdd for trip/a.jpg from the pass while the folder still existed, plus two deletions.
    // The picture in day2 was not announced by that pass, since it covers one folder.
    EXPECT_EQ(notices.size(), 3u);
    EXPECT_EQ(std::count(notices.begin(), notices.end(), TNotice{static_cast<int>(a), rtDelete}), 1);
    EXPECT_EQ(std::count(notices.begin(), notices.end(), TNotice{static_cast<int>(b), rtDelete}), 1);

    // A gone folder below an excluded one is left alone.
    ASSERT_TRUE(QDir(P("tripper")).removeRecursively());
    m_excluded = QStringList{P("tripper/")};
    // The scanner keeps the list it was given earlier, so the new one has to be passed on before
    // the request.
    scanner->SetExcludedFolders(m_excluded);
    Scan(*scanner, QStringLiteral("!") + P("tripper"));
    // A folder that must not be scanned says nothing about its pictures either: the row keeps its
    // state although the file is gone.
    EXPECT_FALSE(db.IsDeleted(c));
}

TEST_F(ImgThreadTest, ARenamedFolderReportedOldNameFirstKeepsOneRowPerPictureWithItsRatingAndCategories)
{
    WriteFile(P("trip/a.jpg"), "aaaa");
    WriteFile(P("trip/day2/b.jpg"), "bbbb");
    auto scanner = NewScanner();
    Scan(*scanner, QStringLiteral("*") + m_photos);
    const qint64 a = RowOf(P("trip/a.jpg"));
    const qint64 b = RowOf(P("trip/day2/b.jpg"));
    TDataBaseHelper helper = db.Helper();
    // The rating and the category below are what a user would lose if the renamed pictures got new
    // rows.
    helper.SetRating(static_cast<int>(a), 5);
    const int category = helper.AddVirtualFolder(0, QStringLiteral("Trips"), QStringLiteral("cap_my_albums/Trips"));
    helper.AddItemToVirtualFolder(QString(), QString(), category, static_cast<int>(b));

    ASSERT_TRUE(QDir().rename(P("trip"), P("journey")));
    // As the watcher reports it: the old folder, then each file it holds.
    scanner->AddChange(P("trip/"));
    // The request for the old folder marks both rows deleted. Each new file then matches a deleted
    // row by its contents and takes it over, path included, so the order of these calls matters.
    scanner->AddChange(P("journey/a.jpg"));
    scanner->AddChange(P("journey/day2/b.jpg"));
    scanner->ProcessQueue();

    EXPECT_EQ(RowOf(P("journey/a.jpg")), a);
    EXPECT_EQ(RowOf(P("journey/day2/b.jpg")), b);
    // Two rows in all and two not deleted rule out both a leftover of the old path and a second
    // row for the new one.
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM ARCHIV"), 2);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM ARCHIV WHERE DELETED = 0"), 2);
    EXPECT_EQ(db.Int("SELECT RATING FROM ARCHIV WHERE ID = :ID", {{":ID", a}}), 5);
    EXPECT_TRUE(helper.IsItemInVirtualFolder(category, static_cast<int>(b)));
}

TEST_F(ImgThreadTest, AMovedFileIsRevivedWithItsRatingAndCategories)
{
    WriteFile(P("old/c.jpg"), "cccccc");
    auto scanner = NewScanner();
    Scan(*scanner, P("old"));
    const qint64 row = RowOf(P("old/c.jpg"));
    TDataBaseHelper helper = db.Helper();
    helper.SetRating(static_cast<int>(row), 4);
    const int category = helper.AddVirtualFolder(0, QStringLiteral("Best"), QStringLiteral("cap_my_albums/Best"));
    helper.AddItemToVirtualFolder(QString(), QString(), category, static_cast<int>(row));
    // Taken before the move, so that the later comparison shows whether the revived row needed
    // another decode.
    const int decodes = scanner->DecodeCount();

    // QFile::rename does not create the target folder.
    QDir().mkpath(P("new"));
    ASSERT_TRUE(QFile::rename(P("old/c.jpg"), P("new/renamed.jpg")));
    // The watcher reports the old name, then the new one.
    scanner->AddFolder(QStringLiteral("!") + P("old/c.jpg"));
    // Both are requests for single files, and the old name has to be served first: its row must be
    // marked deleted before the new name can take it over.
    scanner->AddFolder(QStringLiteral("!") + P("new/renamed.jpg"));
    scanner->ProcessQueue();

    EXPECT_EQ(RowOf(P("new/renamed.jpg")), row);
    EXPECT_FALSE(db.IsDeleted(row));
    EXPECT_EQ(db.Int("SELECT RATING FROM ARCHIV WHERE ID = :ID", {{":ID", row}}), 4);
    EXPECT_TRUE(helper.IsItemInVirtualFolder(category, static_cast<int>(row)));
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM ARCHIV"), 1);
    // The contents are known by their fingerprint, so the thumbnails made before the move are used
    // again.
    EXPECT_EQ(scanner->DecodeCount(), decodes);
    const std::vector<TNotice> notices = m_receiver.Take();
    // The notices of the first scan are still in the list, so only the last two are compared: the
    // old name goes, then the same row comes back.
    EXPECT_EQ(Kinds({notices.end() - 2, notices.end()}), (std::vector<TRefreshType>{rtDelete, rtAdd}));
}

TEST_F(ImgThreadTest, ExcludedFoldersAndTheFilesDirectlyInsideThemAreNotCatalogued)
{
    WriteFile(P("keep/a.jpg"), "aaaa");
    WriteFile(P("skip/b.jpg"), "bbbb");
    WriteFile(P("skip/deeper/c.jpg"), "cccc");
    WriteFile(P("skipper/d.jpg"), "dddd");
    WriteFile(P("thumbCache/e.jpg"), "eeee");
    // Two kinds of entry: a folder path, which covers everything below it but not "skipper", and a
    // pattern, which matches "thumbCache" although the case differs.
    m_excluded = {P("skip/"), QStringLiteral("*CACHE*")};
    auto scanner = NewScanner();

    Scan(*scanner, QStringLiteral("*") + m_photos);
    // The exclusion also holds for a file or a folder asked for by name, not just for what a tree
    // pass comes across.
    Scan(*scanner, QStringLiteral("!") + P("skip/b.jpg"));
    Scan(*scanner, P("skip"));
    EXPECT_NE(RowOf(P("keep/a.jpg")), -1);
    EXPECT_NE(RowOf(P("skipper/d.jpg")), -1);
    EXPECT_EQ(RowOf(P("skip/b.jpg")), -1);
    EXPECT_EQ(RowOf(P("skip/deeper/c.jpg")), -1);
    EXPECT_EQ(RowOf(P("thumbCache/e.jpg")), -1);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM ARCHIV"), 2);
}

// A later start of the program scans the folder: the scanner's process began
// after the files were left.
KV_TEST_CHILD(ScanFolderInNewProcess)
{
    const TProgramContext context;
    TFakeImageSource source;
    TRecordingReceiver receiver;
    {
        // The arguments are the catalogue, the common folder and the folder to scan, in the order
        // the parent test passes them.
        TImgThread scanner(args.value(0), args.value(1), &receiver, &source);
        scanner.SetStartDelay(0);
        scanner.AddFolder(args.value(2));
        scanner.ProcessQueue();
    }
    // The parent test compares this exit code, so an early end of the child is noticed there.
    return 0;
}

TEST_F(ImgThreadTest, AbandonedTemporaryFilesAreRemovedAndBusyOrRecentOnesKept)
{
    WriteFile(P("a.jpg"), "aaaa");
    // Left by a writer that was killed, and one whose writer is at work.
    WriteFile(P(".b.jpg.part-Xy12Zq"), "a plain copy of b.jpg");
    // Holds its temporary file open until Commit, which is what tells it from the abandoned one.
    TAtomicFile busy;
    ASSERT_TRUE(busy.Create(P("c.jpg")));
    ASSERT_TRUE(busy.Write("being written"));
    // The scanner judges abandoned files against the start of its own process. The pause puts that
    // start clearly after the last write to the file above.
    QThread::msleep(50);

    ASSERT_EQ(test::RunChild(QStringLiteral("ScanFolderInNewProcess"), {db.Path(), m_common, m_photos}), 0);

    EXPECT_FALSE(QFileInfo::exists(P(".b.jpg.part-Xy12Zq")));
    EXPECT_TRUE(QFileInfo::exists(busy.Path()));
    EXPECT_NE(RowOf(P("a.jpg")), -1);
    // Just a.jpg: neither temporary file is catalogued, and c.jpg does not exist before the
    // commit.
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM ARCHIV"), 1);

    // This process began before them: what it finds may still be written.
    WriteFile(P(".e.jpg.part-Ef56Gh"), "recent");
    // This scanner runs in the test's own process, which is older than the file just written, so
    // the file has to stay.
    auto scanner = NewScanner();
    Scan(*scanner, m_photos);
    EXPECT_TRUE(QFileInfo::exists(P(".e.jpg.part-Ef56Gh")));
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM ARCHIV"), 1);
    // The commit still works after two scans, which shows that the temporary file was neither
    // removed nor replaced.
    ASSERT_TRUE(busy.Commit());
}

TEST_F(ImgThreadTest, SafeFilesAreMatchedToTheirOpenSafeAndClosedSafesAreAskedForOnce)
{
    WriteFile(P("open.jpg"), "picture in the open safe");
    WriteFile(P("closed1.jpg"), "first picture in the closed safe");
    WriteFile(P("closed2.jpg"), "second picture in the closed safe");
    TEncHelper enc;
    // Returns the path of the enciphered file, or an empty string on failure. That path is the one
    // the catalogue will hold.
    const QString openFile = enc.EncryptFile(P("open.jpg"), 2, QStringLiteral("open sesame"), QString(), false);
    ASSERT_FALSE(openFile.isEmpty()) << enc.LastError().toStdString();
    ASSERT_FALSE(enc.EncryptFile(P("closed1.jpg"), 1, QStringLiteral("locked"), QString(), false).isEmpty());
    ASSERT_FALSE(enc.EncryptFile(P("closed2.jpg"), 1, QStringLiteral("locked"), QString(), false).isEmpty());
    TDataBaseHelper helper = db.Helper();
    // The helper needs the passwords as well, because the test later reads an enciphered thumbnail
    // through it.
    helper.SetOpenSafes(&m_safes);
    bool isNew = false;
    const int safe = helper.AddFoundSafe(PasswordHash(QStringLiteral("open sesame")), 2, isNew);
    // The row made by AddFoundSafe makes the safe known; the entry here, with its password, makes
    // it open. The scanner needs both to read the file.
    m_safes.Add(safe, QStringLiteral("open sesame"), 2, false);
    auto scanner = NewScanner();

    Scan(*scanner, m_photos);
    const qint64 row = RowOf(openFile);
    ASSERT_NE(row, -1);
    EXPECT_EQ(db.Int("SELECT SAFEID FROM ARCHIV WHERE ID = :ID", {{":ID", row}}), safe);
    const TItemStruct item = helper.GetItem(QString(), static_cast<int>(row), -1);
    // The thumbnail would contain the word "picture" if it had been stored in plain form.
    EXPECT_FALSE(db.Text("SELECT THUMBNAIL FROM IMAGES WHERE ID = :ID", {{":ID", item.ImageId}})
                     .contains(QStringLiteral("picture")));
    // Read with the safe's ID the same thumbnail becomes readable. A missing blob turns into
    // "none", so the comparison fails instead of reading an empty optional.
    EXPECT_EQ(helper.LoadImageBlob(item.ImageId, 1, safe).value_or("none"),
              QByteArray("large:picture in the open safe"));
    // The decoder saw only a private working copy, removed after use.
    for (const QString &decoded : m_source.Decoded()) {
        EXPECT_FALSE(decoded.startsWith(m_photos));
        EXPECT_FALSE(QFileInfo::exists(decoded));
    }

    // The closed safe got a row and one question; its files wait for it.
    EXPECT_EQ(m_receiver.SafesFound().size(), 1);
    // The open safe and the closed one the scanner came across.
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM SAFES"), 2);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM ARCHIV"), 1);

    // Opened while the scanner asks: the file that asked is catalogued at once.
    auto again = NewScanner();
    // The scanner waits for this hook to return, so the password is in the list before it goes on
    // with the file. The hook uses the helper and the safe list, not the receiver, whose lock is
    // held here.
    m_receiver.m_onSafeFound = [&](const QString &) {
        TSafeInfo info;
        // Finds the row that the first scan made for the closed safe. On failure the assertion
        // leaves the hook only, not the test.
        ASSERT_TRUE(helper.GetSafeByPassword(QStringLiteral("locked"), info));
        m_safes.Add(info.Id, QStringLiteral("locked"), info.EncryptType, false);
    };
    Scan(*again, m_photos);
    // The file in the open safe plus the two whose safe has just been opened.
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM ARCHIV"), 3);
}

// A file renamed into a safe (method 0) keeps its fingerprint; its thumbnails
// are enciphered with the safe's password, so it must not share the
// thumbnail row of its plain twin, whichever of the two is met first.
TEST_F(ImgThreadTest, AFileInASafeAndItsPlainTwinKeepTheirOwnThumbnails)
{
    for (const bool safeFirst : {false, true}) {
        SCOPED_TRACE(safeFirst ? "safe file first" : "plain file first");
        // Each round needs an empty catalogue, or the rows of the first round would decide the
        // second.
        TCatalogueFixture fresh(TCatalogueFixture::TContext::Existing);
        const QString root = korvane::test::MakeTempFolder(QStringLiteral("twins"));
        WriteFile(root + QStringLiteral("/plain/a.jpg"), "the same picture twice");
        QDir().mkpath(root + QStringLiteral("/safe"));
        ASSERT_TRUE(QFile::copy(root + QStringLiteral("/plain/a.jpg"), root + QStringLiteral("/safe/a.jpg")));
        {
            // The inner block closes the file before it is enciphered.
            QFile copy(root + QStringLiteral("/safe/a.jpg"));
            ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
            // The modification time counts towards recognising equal contents, and a copy gets a
            // new one, so it is set back to the original's.
            copy.setFileTime(QFileInfo(root + QStringLiteral("/plain/a.jpg")).lastModified(),
                             QFileDevice::FileModificationTime);
        }
        TEncHelper enc;
        const QString safeFile =
            enc.EncryptFile(root + QStringLiteral("/safe/a.jpg"), 0, QStringLiteral("pw"), QString(), false);
        ASSERT_FALSE(safeFile.isEmpty()) << enc.LastError().toStdString();
        // The premise of the test: with different fingerprints the two files could not be confused
        // and the checks below would prove nothing.
        ASSERT_EQ(enc.GetFingerprint(safeFile), enc.GetFingerprint(root + QStringLiteral("/plain/a.jpg")));

        TDataBaseHelper helper = fresh.Helper();
        TOpenSafeList safes;
        helper.SetOpenSafes(&safes);
        bool isNew = false;
        const int safe = helper.AddFoundSafe(PasswordHash(QStringLiteral("pw")), 0, isNew);
        safes.Add(safe, QStringLiteral("pw"), 0, false);
        TImgThread scanner(fresh.Path(), m_common, &m_receiver, &m_source);
        scanner.SetOpenSafes(&safes);
        const QStringList order = safeFirst
                                      ? QStringList{root + QStringLiteral("/safe"), root + QStringLiteral("/plain")}
                                      : QStringList{root + QStringLiteral("/plain"), root + QStringLiteral("/safe")};
        // Each folder is served before the next is queued, because a newer request goes ahead of
        // older ones and would turn the order round.
        for (const QString &folder : order) {
            scanner.AddFolder(folder);
            scanner.ProcessQueue();
        }

        const TItemStruct plain = helper.GetItem(root + QStringLiteral("/plain/a.jpg"), -1, -1);
        const TItemStruct inSafe = helper.GetItem(safeFile, -1, -1);
        ASSERT_NE(plain.Id, -1);
        ASSERT_NE(inSafe.Id, -1);
        EXPECT_EQ(inSafe.SafeId, safe);
        EXPECT_NE(plain.ImageId, inSafe.ImageId);
        // The plain picture is read with safe 0 and the other with its safe's ID; both give the
        // same picture although the stored bytes differ.
        EXPECT_EQ(helper.LoadImageBlob(plain.ImageId, 1, 0).value_or("none"),
                  QByteArray("large:the same picture twice"));
        EXPECT_EQ(helper.LoadImageBlob(inSafe.ImageId, 1, safe).value_or("none"),
                  QByteArray("large:the same picture twice"));
        EXPECT_FALSE(fresh.Text("SELECT THUMBNAIL FROM IMAGES WHERE ID = :ID", {{":ID", inSafe.ImageId}})
                         .contains(QStringLiteral("picture")));
    }
}

// A file met while it is still being written is left alone and taken up
// again behind everything else queued; its half-written state leaves no
// row and no thumbnail.
TEST_F(ImgThreadTest, AFileStillBeingWrittenIsQueuedAgainAtTheEnd)
{
    // 29 bytes, of which the file first holds the nine of "a picture"; the remaining 20 are added
    // during the first decode.
    const QByteArray whole = "a picture written in two goes";
    struct TCase
    {
        const char *What;
        bool AsChangedFile; // "!file" from the watcher, else a folder pass
    };
    // Both ways to reach a file are tried, since each has to put the unfinished file back in the
    // queue.
    for (const TCase &c : {TCase{"changed file request", true}, TCase{"folder pass", false}}) {
        SCOPED_TRACE(c.What);
        TCatalogueFixture fresh(TCatalogueFixture::TContext::Existing);
        TFakeImageSource source;
        const QString root = korvane::test::MakeTempFolder(QStringLiteral("growing"));
        const QString growing = root + QStringLiteral("/w/a.jpg");
        WriteFile(growing, whole.left(9));
        WriteFile(root + QStringLiteral("/other/b.jpg"), "bbbb");
        // Without this flag the second decode would lengthen the file again, and it would never be
        // found at rest.
        bool grown = false;
        source.m_onDecode = [&](const QString &file) {
            if (file == growing && !grown) {
                grown = true;
                QFile f(growing);
                ASSERT_TRUE(f.open(QIODevice::Append));
                f.write(whole.mid(9));
            }
        };
        // A scanner may run without a receiver; this test looks at the catalogue only.
        TImgThread scanner(fresh.Path(), m_common, nullptr, &source);
        // Queued first and yet served second, since the newer request goes in front. That leaves
        // something in the queue for the growing file to wait behind.
        scanner.AddFolder(root + QStringLiteral("/other"));
        scanner.AddFolder(c.AsChangedFile ? QStringLiteral("!") + growing : root + QStringLiteral("/w"));
        scanner.ProcessQueue();

        // The first reading of the growing file is thrown away, the other folder gets its turn,
        // then the file is read again.
        EXPECT_EQ(source.Decoded(), (QStringList{growing, root + QStringLiteral("/other/b.jpg"), growing}));
        EXPECT_EQ(fresh.Int("SELECT COUNT(*) FROM ARCHIV"), 2);
        EXPECT_EQ(fresh.Int("SELECT FILESIZE FROM ARCHIV WHERE FILENAME = 'a.jpg'"), whole.size());
        // One thumbnail for each file: a third would be left over from the nine-byte state.
        EXPECT_EQ(fresh.Int("SELECT COUNT(*) FROM IMAGES"), 2);
        EXPECT_EQ(fresh.Text("SELECT THUMBNAIL FROM IMAGES WHERE ID = (SELECT IMAGE_ID FROM ARCHIV WHERE "
                             "FILENAME = 'a.jpg')"),
                  QString::fromLatin1("large:" + whole));
        EXPECT_TRUE(scanner.QueueItems().isEmpty());
    }
}

TEST_F(ImgThreadTest, AFileOpenForWritingIsNotReadUntilItIsClosed)
{
    WriteFile(P("w/a.jpg"), "aaaa");
    WriteFile(P("other/b.jpg"), "bbbb");
    // Held by pointer so that the hook below can close the file by letting it go.
    auto writer = std::make_unique<QFile>(P("w/a.jpg"));
    ASSERT_TRUE(writer->open(QIODevice::Append));
    // The writer is done once the other folder is served.
    m_source.m_onDecode = [&](const QString &file) {
        if (file.endsWith(QLatin1String("/b.jpg")))
            writer.reset();
    };
    auto scanner = NewScanner();
    scanner->AddFolder(P("other"));
    // Added last and thus met first, while the writer still has the file open; it has to go behind
    // "other" without being decoded.
    scanner->AddFolder(P("w"));
    scanner->ProcessQueue();

    // The open file appears once: it was not even tried before the writer closed it.
    EXPECT_EQ(m_source.Decoded(), (QStringList{P("other/b.jpg"), P("w/a.jpg")}));
    EXPECT_NE(RowOf(P("w/a.jpg")), -1);
    EXPECT_TRUE(scanner->QueueItems().isEmpty());
}

// The watcher reports a file again when it is written again while the
// scanner serves its first report: that second report must be served too.
TEST_F(ImgThreadTest, ARepeatRequestThatArrivesWhileItsFileIsServedIsServedAfterIt)
{
    WriteFile(P("a.jpg"), "aaaa");
    auto scanner = NewScanner();
    const QString request = QStringLiteral("!") + P("a.jpg");
    m_source.m_onDecode = [&](const QString &) {
        // The decoder has already noted the current file when it calls the hook, so a size of one
        // means the first decode; later decodes must not queue the request again.
        if (m_source.Decoded().size() == 1)
            scanner->AddFolder(request);
    };
    scanner->AddFolder(request);
    scanner->ProcessQueue();

    const int row = static_cast<int>(RowOf(P("a.jpg")));
    // The second report finds the row up to date, so it adds a plain rtAdd without a new
    // thumbnail. If it had been dropped as a duplicate of the request in progress, the last notice
    // would be missing.
    EXPECT_EQ(m_receiver.Take(), (std::vector<TNotice>{{row, rtProgress}, {row, rtAdd}, {row, rtAdd}}));
    EXPECT_TRUE(scanner->QueueItems().isEmpty());
}

// A file without a shooting date is dated by its last write, both when its
// row is made and when its row takes new contents.
TEST_F(ImgThreadTest, AFileWithoutShootingDateIsDatedByItsLastWrite)
{
    // A date long past, so that it cannot be mistaken for the time of the test run.
    const QDateTime written(QDate(2010, 5, 6), QTime(12, 30));
    auto setTime = [&](const QString &path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    };
    WriteFile(P("new.jpg"), "no date here");
    setTime(P("new.jpg"));
    WriteFile(P("changed.jpg"), "dated DATE=39000");
    auto scanner = NewScanner();
    Scan(*scanner, m_photos);
    // The row must really start with a shooting date, or the later check could not show that the
    // new contents replaced it.
    ASSERT_EQ(db.Int("SELECT EXIFDATETIME FROM ARCHIV WHERE FILENAME = 'changed.jpg'"), 39000);
    WriteFile(P("changed.jpg"), "other contents, no date");
    // Set after the write, which itself gives the file the current time.
    setTime(P("changed.jpg"));
    Scan(*scanner, QStringLiteral("!") + P("changed.jpg"));

    const TDateTime expected = DateTime::FromQDateTime(written);
    for (const char *name : {"new.jpg", "changed.jpg"}) {
        const TItemStruct item = db.Helper().GetItem(P(QString::fromLatin1(name)), -1, -1);
        ASSERT_NE(item.Id, -1) << name;
        // The dates are floating-point numbers, so they are compared with a small tolerance.
        EXPECT_NEAR(item.ExifDateTime, expected, 1e-6) << name;
        EXPECT_NEAR(item.DateTime, expected, 1e-6) << name;
    }
}

// Holds the scanner at the n-th decode of a file in "big", where the test
// does what a user would do meanwhile.
class ImgThreadPassTest : public ImgThreadTest
{
protected:
    void FillBig()
    {
        // The number in the contents makes every picture different. Equal ones would share
        // thumbnails, and the decodes could no longer be counted off.
        for (int i = 0; i < 6; ++i)
            WriteFile(P(QStringLiteral("big/%1.jpg").arg(i)), QByteArray("big picture ") + QByteArray::number(i));
    }
    void AtDecode(int n, const std::function<void()> &action)
    {
        // The count lives inside the stored lambda, hence `mutable`. It is a plain int because
        // these tests use one decoding thread. The action runs before decode n returns, so file n
        // has no row yet.
        m_source.m_onDecode = [n, action, seen = 0](const QString &file) mutable {
            if (file.contains(QLatin1String("/big/")) && ++seen == n)
                action();
        };
    }
    // Counts exact matches of row and kind, which shows a repeated notice as well as a missing
    // one.
    int Notices(const std::vector<TNotice> &notices, int id, TRefreshType kind)
    {
        return static_cast<int>(std::count(notices.begin(), notices.end(), TNotice{id, kind}));
    }
};

TEST_F(ImgThreadPassTest, RescanEmptiesTheQueueAndStopsTheRunningPassBeforeItsNextFile)
{
    FillBig();
    WriteFile(P("later/l.jpg"), "later");
    auto scanner = NewScanner();
    // Called from within the second decode, so that file is already under way when the queue is
    // emptied.
    AtDecode(2, [&] { scanner->Rescan(); });
    scanner->AddFolder(P("later"));
    // Added after "later" and so served first; "later" is still waiting when Rescan drops it.
    scanner->AddFolder(P("big"));
    scanner->ProcessQueue();

    // The decode in progress is completed and its row kept; the other four files are never begun.
    EXPECT_EQ(m_source.Decoded().size(), 2);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM ARCHIV"), 2);
    EXPECT_EQ(RowOf(P("later/l.jpg")), -1);
    EXPECT_TRUE(scanner->QueueItems().isEmpty());
}

TEST_F(ImgThreadPassTest, AFolderExcludedDuringItsPassKeepsNoRowOrThumbnailFromThen)
{
    FillBig();
    auto scanner = NewScanner();
    AtDecode(2, [&] {
        // The first file is written meanwhile; the exclusion comes after it.
        ASSERT_TRUE(m_receiver.WaitForNotices(rtAdd, 1));
        // Held while the shared list is changed and handed over, so that nobody reads a half-made
        // list.
        TFolderListsLocker lock;
        m_excluded.append(P("big/"));
        scanner->SetExcludedFolders(m_excluded);
    });
    Scan(*scanner, P("big"));

    const QStringList decoded = m_source.Decoded();
    ASSERT_FALSE(decoded.isEmpty());
    // The second file was being decoded when its folder was excluded, so its result is thrown
    // away, thumbnail included.
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM ARCHIV"), 1);
    EXPECT_NE(RowOf(decoded.first()), -1);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM IMAGES"), 1);
    const std::vector<TNotice> notices = m_receiver.Take();
    EXPECT_EQ(std::count_if(notices.begin(), notices.end(), [](const TNotice &n) { return n.Kind == rtAdd; }), 1);
}

TEST_F(ImgThreadPassTest, AFolderSwappedIntoTheListDuringItsPassKeepsNoRowFromThen)
{
    // The list keeps its length: another entry made way for the folder.
    FillBig();
    m_excluded = {P("elsewhere/")};
    auto scanner = NewScanner();
    AtDecode(2, [&] {
        ASSERT_TRUE(m_receiver.WaitForNotices(rtAdd, 1));
        // One entry before and one after: a check that compares lengths would miss this change, so
        // the contents of the lists have to count.
        scanner->SetExcludedFolders({P("big/")});
    });
    Scan(*scanner, P("big"));

    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM ARCHIV"), 1);
}

TEST_F(ImgThreadPassTest, AnEmptyRequestIsDroppedAndMakesTheRunningPassStartOver)
{
    FillBig();
    auto scanner = NewScanner();
    // An empty request names nothing to scan; its effect is on the pass that is running.
    AtDecode(2, [&] { scanner->AddFolder(QString()); });
    Scan(*scanner, P("big"));

    // In the order served, which need not be the order of the numbers in the names. Entries 0 and
    // 1 are therefore the files finished before the pass started over.
    const QStringList decoded = m_source.Decoded();
    ASSERT_EQ(decoded.size(), 6); // every picture once: the second round finds the first two known
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM ARCHIV"), 6);
    EXPECT_TRUE(scanner->QueueItems().isEmpty());
    const std::vector<TNotice> notices = m_receiver.Take();
    // The files served before the interruption are met again from the start.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Notices(notices, static_cast<int>(RowOf(decoded[i])), rtAdd), i < 2 ? 2 : 1) << i;
}

TEST_F(ImgThreadTest, NoLockIsHeldWhileANoticeIsSent)
{
    WriteFile(P("a.jpg"), "aaaa");
    WriteFile(P("b.jpg"), "bbbb");
    WriteFile(P("c.jpg"), "cccc");
    // Set before the scanner exists, so that its very first notice is probed too.
    m_receiver.m_probeLock = true;
    auto scanner = NewScanner();

    // A change to the files, the request that follows it and the kinds of notice expected from
    // that request.
    struct TStep
    {
        const char *What;
        std::function<void()> Change;
        QString Item;
        std::vector<TRefreshType> Kinds;
    };
    // The steps build on each other and must keep their order: the revived file of the last step
    // is the c.jpg moved away two steps before. Lists without rtProgress belong to files whose
    // thumbnails are already known.
    const std::vector<TStep> steps = {
        {"first scan", [] {}, m_photos, {rtProgress, rtAdd, rtProgress, rtAdd, rtProgress, rtAdd}},
        {"unchanged rescan", [] {}, m_photos, {rtAdd, rtAdd, rtAdd}},
        {"changed file",
         [&] { WriteFile(P("a.jpg"), "new contents"); },
         QStringLiteral("!") + P("a.jpg"),
         {rtProgress, rtChange}},
        {"copy elsewhere",
         [&] {
             // A copy keeps the original's time, so that it is the same contents.
             QFile::copy(P("b.jpg"), P("copies/b.jpg"));
             QFile copy(P("copies/b.jpg"));
             copy.open(QIODevice::ReadWrite);
             copy.setFileTime(QFileInfo(P("b.jpg")).lastModified(), QFileDevice::FileModificationTime);
         },
         P("copies"),
         {rtAdd}},
        {"vanished in a folder pass",
         [&] { QFile::rename(P("c.jpg"), P("moved/c.jpg")); },
         m_photos,
         {rtAdd, rtAdd, rtDelete}},
        {"vanished single file", [&] { QFile::remove(P("b.jpg")); }, QStringLiteral("!") + P("b.jpg"), {rtDelete}},
        {"moved file revived", [] {}, P("moved"), {rtAdd}},
    };
    // QFile::copy and QFile::rename fail when the target folder is missing.
    QDir().mkpath(P("copies"));
    QDir().mkpath(P("moved"));
    for (const TStep &step : steps) {
        step.Change();
        Scan(*scanner, step.Item);
        // The scan is over, so any probe still waiting can now get the lock and end before the
        // next step.
        m_receiver.EndProbes();
        std::vector<TRefreshType> kinds = Kinds(m_receiver.Take());
        // Files are met in the order the directory lists them, which a test cannot foresee, so
        // both lists are sorted first.
        std::sort(kinds.begin(), kinds.end());
        std::vector<TRefreshType> expected = step.Kinds;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(kinds, expected) << step.What;
        // Reads the count and sets it to zero, so one step's failure is not blamed on the next.
        EXPECT_EQ(m_receiver.m_lockedNotices.exchange(0), 0) << step.What;
    }
}

TEST_F(ImgThreadTest, TheQueueIsSavedAtTheEndAndTakenOnceAtTheNextStart)
{
    const QString queueFile = m_common + QStringLiteral("/LastScan.tree");
    {
        // The block ends the scanner, and its destructor writes the waiting requests to the file.
        auto scanner = NewScanner();
        scanner->AddFolder(QStringLiteral("*/x"));
        scanner->AddFolder(QStringLiteral("/y"));
        scanner->AddFolder(QStringLiteral("!/z/a.jpg"));
    }
    QFile f(queueFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Written in serving order, one request per line: the last one added stands first.
    EXPECT_EQ(f.readAll(), QByteArray("!/z/a.jpg\r\n/y\r\n*/x\r\n"));
    f.close();
    // The list names the user's folders: its owner's alone, and no temporary
    // file of the save is left beside it.
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(queueFile).constData(), &st), 0);
    // The mask removes the file type bits, leaving the permissions; they must be exactly read and
    // write for the owner.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The pattern looks for names starting with a dot, which QDir lists only with the Hidden flag.
    EXPECT_EQ(QDir(m_common).entryList({QStringLiteral(".LastScan*")}, QDir::Files | QDir::Hidden), QStringList());

    // A folder name may hold a line break; such a request cannot be written
    // as one line, and written as two it would come back as other requests
    // ("*/" would scan the whole computer).
    {
        // This scanner takes over the list saved above. Adding the same three requests again must
        // leave one of each.
        auto scanner = NewScanner();
        scanner->AddFolder(QStringLiteral("*/x"));
        scanner->AddFolder(QStringLiteral("/y"));
        scanner->AddFolder(QStringLiteral("!/z/a.jpg"));
        scanner->AddFolder(QStringLiteral("*/w/evil\n*/"));
        scanner->AddFolder(QStringLiteral("/w/cr\r/"));
    }
    auto next = NewScanner();
    // The two requests with a line break are gone; the other three come back in the order they
    // had.
    EXPECT_EQ(next->QueueItems(),
              (QStringList{QStringLiteral("!/z/a.jpg"), QStringLiteral("/y"), QStringLiteral("*/x")}));
    // The file is removed as soon as it has been read, so a list is not taken twice.
    EXPECT_FALSE(QFileInfo::exists(queueFile));
    next->ProcessQueue();
    next.reset();
    EXPECT_FALSE(QFileInfo::exists(queueFile)); // an empty queue leaves no file
}

TEST_F(ImgThreadTest, ANewRequestInterruptsARunningPassAfterTheCurrentFile)
{
    for (int i = 0; i < 6; ++i)
        WriteFile(P(QStringLiteral("big/%1.jpg").arg(i)), QByteArray("big picture ") + QByteArray::number(i));
    WriteFile(P("urgent/u.jpg"), "urgent");
    // `reached` tells the test that the second decode has begun; `release` holds that decode until
    // the urgent request is in the queue. This replaces any guess about timing.
    std::promise<void> reached;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    int seen = 0;
    m_source.m_onDecode = [&](const QString &file) {
        // True for one call only. A second set_value on the same promise would throw.
        if (file.contains(QLatin1String("/big/")) && ++seen == 2) {
            reached.set_value();
            released.wait();
        }
    };
    auto scanner = NewScanner();
    scanner->AddFolder(P("big"));
    // The scanner has to run on its own thread here: served by ProcessQueue, the held decode would
    // block the very thread that is to release it.
    scanner->Resume();
    ASSERT_EQ(reached.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // Queued while the second picture is still held, so it cannot arrive too early or too late.
    scanner->AddFolder(P("urgent"));
    release.set_value();
    ASSERT_TRUE(scanner->WaitIdle(20000));

    const QStringList decoded = m_source.Decoded();
    // Six pictures and the urgent one, each decoded once: the interrupted pass goes on where it
    // stopped.
    ASSERT_EQ(decoded.size(), 7);
    // Index 2 is the third decode, right after the two that had begun before the request.
    EXPECT_TRUE(decoded[2].endsWith(QLatin1String("/urgent/u.jpg"))) << decoded.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM ARCHIV"), 7);
}

TEST_F(ImgThreadTest, StoppingWhileANoticeWaitsForTheMainThreadDoesNotHang)
{
    WriteFile(P("a.jpg"), "aaaa");
    // Belongs to the thread that runs the test, so notices are to be delivered there.
    QObject mainThreadObject;
    std::atomic<int> handled{0};
    TMainThreadReceiver receiver(&mainThreadObject, [&](int, TRefreshType) { ++handled; });
    auto scanner = std::make_unique<TImgThread>(db.Path(), m_common, &receiver, &m_source);
    scanner->SetStartDelay(0);
    scanner->AddFolder(m_photos);
    scanner->Resume();
    // The main thread (this one) does not run its event loop: the scanner
    // waits in its first notice until it is stopped.
    while (scanner->GetCurrentFile().isEmpty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The current file is named before the notice is sent; the pause gives the scanner time to
    // reach the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Ending the scanner on another thread turns a hang into a timeout this thread can report.
    auto stopped = std::async(std::launch::async, [&] { scanner.reset(); });
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // Runs whatever is still queued for this thread, so that a late delivery would show in the
    // count.
    QCoreApplication::processEvents();
    EXPECT_EQ(handled.load(), 0); // a notice given up is not delivered late
}

TEST_F(ImgThreadTest, NoticesRunOnTheReceiversThreadAndTheScannerWaitsForThem)
{
    WriteFile(P("a.jpg"), "aaaa");
    WriteFile(P("b.jpg"), "bbbb");
    QObject mainThreadObject;
    std::vector<int> ids;
    // `ids` needs no lock, since the handler runs on this thread, inside processEvents.
    TMainThreadReceiver receiver(&mainThreadObject, [&](int id, TRefreshType kind) {
        EXPECT_EQ(QThread::currentThread(), mainThreadObject.thread());
        if (kind == rtAdd)
            ids.push_back(id);
    });
    auto scanner = std::make_unique<TImgThread>(db.Path(), m_common, &receiver, &m_source);
    scanner->SetStartDelay(0);
    scanner->AddFolder(m_photos);
    scanner->Resume();
    // The scanner waits in every notice until this thread handles its events, so the loop must
    // keep pumping. 2000 rounds of 5 ms give it at least ten seconds.
    for (int i = 0; i < 2000 && ids.size() < 2; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_TRUE(scanner->WaitIdle(20000));
}

TEST(MainThreadReceiverTest, ANoticeGivenUpIsNeverDeliveredAndLaterOnesFlowAfterAReset)
{
    QObject mainThreadObject;
    std::vector<int> ids;
    TMainThreadReceiver receiver(&mainThreadObject, [&](int id, TRefreshType) { ids.push_back(id); });
    // This thread runs no events yet: the first notice waits until given up.
    std::thread first([&] { receiver.CatalogRefresh(1, rtAdd); });
    // Gives the first sender time to get into its wait; a cancel before that would test something
    // else.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Frees the waiting sender. Without it the join below would never return, because this thread
    // handles no events meanwhile.
    receiver.CancelPending();
    first.join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ids.empty());

    // After a cancel the receiver has to be reset before notices are delivered again.
    receiver.Reset();
    // Set only after the call returns, so it shows that the sender was released and not merely
    // that the handler ran.
    std::atomic<bool> returned{false};
    std::thread second([&] {
        receiver.CatalogRefresh(2, rtAdd);
        returned = true;
    });
    for (int i = 0; i < 2000 && !returned; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(returned.load()) << "the second notice ran but its sender still waits";
    // If the loop above timed out, this lets the sender go, so that the join ends and the test can
    // report the failure.
    receiver.CancelPending();
    second.join();
    EXPECT_EQ(ids, std::vector<int>{2});
}

// The importer stores thumbnails of the pictures it shows while the scanner
// fills the catalogue; both programs' rows must all be there afterwards.
KV_TEST_CHILD(ImporterWritesImages)
{
    const QString catalogue = args.value(0);
    TDbConnection connection(QStringLiteral("importer"));
    // The exit codes tell the failures apart: 2 when the catalogue does not open, 3 when an insert
    // fails.
    if (!connection.Open(catalogue))
        return 2;
    TDataBaseObj db(&connection);
    for (int i = 0; i < 300; ++i) {
        // "IMPORTER" and 24 digits make 32 characters; number 7 gives 23 zeros and a 7. The prefix
        // keeps these rows apart from the scanner's and lets the test count them.
        const QByteArray hash = QByteArray("IMPORTER") + QByteArray::number(i).rightJustified(24, '0');
        if (db.InsertRow("INSERT INTO IMAGES (HASHCODE, ICON, THUMBNAIL) VALUES (:H, :I, :T)",
                         {{":H", TDbValue::Text(hash)}, {":I", TDbValue::Blob("i")}, {":T", TDbValue::Blob("t")}}) ==
            -1)
            return 3;
    }
    return 0;
}

TEST_F(ImgThreadTest, ScannerAndImporterWriteAtTheSameTimeWithoutLosingRows)
{
    // Sixty different contents, so that each file needs a thumbnail row of its own.
    for (int i = 0; i < 60; ++i)
        WriteFile(P(QStringLiteral("%1.jpg").arg(i)), QByteArray("photo number ") + QByteArray::number(i));
    auto scanner = NewScanner();
    scanner->AddFolder(m_photos);
    // The other process starts before the scanner is let go, so that their writes can overlap.
    const qint64 child = korvane::test::StartChild(QStringLiteral("ImporterWritesImages"), {db.Path()});
    ASSERT_GT(child, 0);
    scanner->Resume();
    ASSERT_TRUE(scanner->WaitIdle(60000));
    // Zero means that all 300 inserts succeeded although the scanner was writing to the same
    // catalogue.
    EXPECT_EQ(korvane::test::WaitChild(child), 0);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM ARCHIV"), 60);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM IMAGES WHERE HASHCODE LIKE 'IMPORTER%'"), 300);
    // 300 from the importer and 60 from the scanner; fewer would mean that one side's writes were
    // lost.
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM IMAGES"), 360);
}

namespace {

// The scanner with several decoding threads whose decodes take their own
// times, so that files finish out of the order they are served in.
class ImgThreadPoolTest : public ImgThreadTest
{
protected:
    static constexpr int k_Threads = 3;

    void FillFolder(const QString &folder, int count)
    {
        // Folder name and number together make the contents unique, also between two folders of
        // one test.
        for (int i = 0; i < count; ++i)
            WriteFile(P(QStringLiteral("%1/%2.jpg").arg(folder).arg(i)),
                      QByteArray("picture ") + folder.toUtf8() + QByteArray::number(i));
    }
    // The folder's pictures in the order the directory lists them, which is
    // the order the scanner takes them in.
    QStringList ListingOrder(const QString &folder) const
    {
        QStringList files;
        const QString path = P(folder);
        // Read with readdir and not with QDir, which would sort the names and so lose the order
        // the scanner sees.
        DIR *dir = opendir(QFile::encodeName(path).constData());
        if (!dir)
            return files;
        while (const dirent *entry = readdir(dir)) {
            const QString name = QFile::decodeName(entry->d_name);
            // The ending also leaves out the entries "." and "..".
            if (name.endsWith(QLatin1String(".jpg")))
                files.append(path + QLatin1Char('/') + name);
        }
        closedir(dir);
        return files;
    }
    // Every decode of a file in the folder takes `ms`.
    void SlowDecodes(const QString &folder, int ms, const std::function<void(int)> &atDecode = {})
    {
        // Slashes on both sides make the marker match the whole folder name. The count is atomic
        // because several decoding threads raise it, and shared because std::function needs a
        // lambda it can copy.
        m_source.m_onDecode = [marker = QLatin1Char('/') + folder + QLatin1Char('/'), ms, atDecode,
                               seen = std::make_shared<std::atomic<int>>(0)](const QString &file) {
            if (!file.contains(marker))
                return;
            // Kept in a local, so each decode has its own number and exactly one thread sees a
            // given n.
            const int n = ++*seen;
            // The action comes before the sleep, so it takes effect while this file and those of
            // the other threads are still being decoded.
            if (atDecode)
                atDecode(n);
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        };
    }
    // Keeps the order of the files; one without a row shows up as -1.
    std::vector<int> RowsOf(const QStringList &files)
    {
        std::vector<int> rows;
        rows.reserve(static_cast<size_t>(files.size()));
        for (const QString &file : files)
            rows.push_back(static_cast<int>(RowOf(file)));
        return rows;
    }
    // The rows in the order of their rtAdd notices, repeats included.
    static std::vector<int> Added(const std::vector<TNotice> &notices)
    {
        std::vector<int> ids;
        for (const TNotice &n : notices)
            if (n.Kind == rtAdd)
                ids.push_back(n.Id);
        return ids;
    }
};

TEST_F(ImgThreadPoolTest, RowsAreWrittenInBatchesAndAnnouncedInTheListingOrderThoughThreadsFinishOutOfIt)
{
    FillFolder(QStringLiteral("many"), 12);
    const QStringList listing = ListingOrder(QStringLiteral("many"));
    // The first file in the listing takes longest: the files behind it are
    // decoded meanwhile and wait for it.
    m_source.m_onDecode = [first = listing.first()](const QString &file) {
        if (file == first)
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
    };
    auto scanner = NewScanner(k_Threads);
    Scan(*scanner, P("many"));

    const std::vector<TNotice> notices = m_receiver.Take();
    // Later files are finished first here, yet their rows are announced in listing order, so
    // results have to be held back until their turn comes.
    EXPECT_EQ(Added(notices), RowsOf(listing));
    // Each row's thumbnail notice comes right before its own.
    for (size_t i = 0; i < notices.size(); i += 2) {
        // An odd number of notices would break the pairing; this stops the test before it reads
        // past the end.
        ASSERT_LT(i + 1, notices.size());
        EXPECT_EQ(notices[i], (TNotice{notices[i + 1].Id, rtProgress})) << i;
    }
    EXPECT_EQ(m_source.Decoded().size(), 12);
    // No two pictures are alike, so none may share a thumbnail row.
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM IMAGES"), 12);
    // The files that waited for the first one went into one transaction.
    EXPECT_LT(scanner->CommitCount(), 12U);
}

TEST_F(ImgThreadPoolTest, AFrontRequestIsServedBeforeTheRestOfABusyPassAndEveryFileIsDecodedOnce)
{
    FillFolder(QStringLiteral("big"), 24);
    FillFolder(QStringLiteral("urgent"), 1);
    auto scanner = NewScanner(k_Threads);
    // The 10 ms for each decode keep the pass busy long enough for the urgent request to find most
    // of the 24 files not yet begun.
    SlowDecodes(QStringLiteral("big"), 10, [&](int n) {
        if (n == 4)
            scanner->AddFolder(P("urgent"));
    });
    scanner->AddFolder(P("big"));
    scanner->Resume();
    ASSERT_TRUE(scanner->WaitIdle(30000));

    const std::vector<int> added = Added(m_receiver.Take());
    const int urgent = static_cast<int>(RowOf(P("urgent/0.jpg")));
    // Its position is the number of files announced before it. The limit is 4 + 2 * 3 = 10: the
    // four decodes begun when the request came, and two files for each thread.
    const auto at = std::find(added.begin(), added.end(), urgent);
    ASSERT_NE(at, added.end());
    // Only files the pool had started on went before it.
    EXPECT_LE(at - added.begin(), 4 + 2 * k_Threads);
    const QStringList decoded = m_source.Decoded();
    // 24 + 1. Files set aside when the pass was interrupted must not be decoded a second time, and
    // the set below confirms that no name repeats.
    EXPECT_EQ(decoded.size(), 25);
    EXPECT_EQ(QSet<QString>(decoded.begin(), decoded.end()).size(), 25);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM ARCHIV"), 25);
    EXPECT_EQ(std::set<int>(added.begin(), added.end()).size(), 25U);
}

TEST_F(ImgThreadPoolTest, RescanMidBatchKeepsExactlyTheFilesThePoolHadStartedOn)
{
    FillFolder(QStringLiteral("big"), 12);
    FillFolder(QStringLiteral("later"), 1);
    auto scanner = NewScanner(k_Threads);
    SlowDecodes(QStringLiteral("big"), 20, [&](int n) {
        // Exactly one decode gets number 3, so Rescan is called once although three threads run.
        if (n == 3)
            scanner->Rescan();
    });
    scanner->AddFolder(P("later"));
    scanner->AddFolder(P("big"));
    scanner->ProcessQueue();

    const QStringList listing = ListingOrder(QStringLiteral("big"));
    const QStringList decoded = m_source.Decoded();
    // How many files had begun depends on timing, so the checks use the count found instead of a
    // fixed one; it lies between 3 and 11.
    const qsizetype started = decoded.size();
    ASSERT_GE(started, 3);
    EXPECT_LT(started, 12);
    // The files started on are the first of the listing, and each was kept.
    EXPECT_EQ(QSet<QString>(decoded.begin(), decoded.end()), QSet<QString>(listing.begin(), listing.begin() + started));
    // The threads may begin neighbouring files in either order, so the decodes were compared as
    // sets; the announcements must follow the listing exactly.
    EXPECT_EQ(Added(m_receiver.Take()), RowsOf(listing.mid(0, started)));
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM ARCHIV"), started);
    EXPECT_EQ(RowOf(P("later/0.jpg")), -1);
    EXPECT_TRUE(scanner->QueueItems().isEmpty());
}

TEST_F(ImgThreadPoolTest, AFileWrittenAgainWhileThePoolDecodesItIsTakenUpAgainWithItsNewContents)
{
    FillFolder(QStringLiteral("w"), 6);
    const QString changed = P("w/2.jpg");
    // exchange returns the former value, so the first decode of this file rewrites it and the
    // later one passes through unchanged.
    m_source.m_onDecode = [&, done = std::make_shared<std::atomic<bool>>(false)](const QString &file) {
        if (file != changed || done->exchange(true))
            return;
        WriteFile(changed, "written again");
        QFile f(changed);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // A time one minute ahead differs from the first write's, however coarse the file system's
        // clock is.
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    };
    auto scanner = NewScanner(k_Threads);
    Scan(*scanner, P("w"));

    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM ARCHIV"), 6);
    // The first result was outdated before it could be stored, so the file is decoded once more.
    EXPECT_EQ(m_source.Decoded().count(changed), 2);
    // The thumbnail must show the new contents, which proves that the first result was not the one
    // kept.
    EXPECT_EQ(db.Text("SELECT THUMBNAIL FROM IMAGES WHERE ID = (SELECT IMAGE_ID FROM ARCHIV WHERE "
                      "FILENAME = '2.jpg')"),
              QStringLiteral("large:written again"));
    EXPECT_TRUE(scanner->QueueItems().isEmpty());
}

TEST_F(ImgThreadPoolTest, ARawHelperKilledByAFileCostsOnlyThatFile)
{
    // A helper that dies on every request, as one a crafted raw brings down.
    const QString script = korvane::test::MakeTempFolder(QStringLiteral("helper")) + QStringLiteral("/crash.sh");
    WriteFile(script, "#!/bin/sh\nkill -SEGV $$\n");
    // The script can only be started as a program with its execute bit set.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TRawHelperOptions options;
    options.Program = script;
    // Declared before the scanner, so the options stay in force until the scanner has ended.
    korvane::test::ScopedHelperOptions helper(options);
    // Widths of 64, 128, 192 and 256 make four different pictures, so none is spared its decode.
    for (int i = 0; i < 4; ++i)
        WriteFile(P(QStringLiteral("card/%1.jpg").arg(i)), korvane::test::MakeJpeg(64 * (i + 1), 48));
    for (int i = 0; i < 3; ++i)
        WriteFile(P(QStringLiteral("card/raw%1.nef").arg(i)),
                  "not a picture the helper lives through " + QByteArray::number(i));
    TLibraryImageSource library;
    TImgThread scanner(db.Path(), m_common, &m_receiver, &library);
    scanner.SetDecodeThreads(k_Threads);
    scanner.SetStartDelay(0);
    Scan(scanner, P("card"));

    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM ARCHIV WHERE FILEEXT = '.JPG'"), 4);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM ARCHIV"), 4);
    // Four pictures and three raw files, each tried once: a helper's death neither ends the pass
    // nor leads to another attempt.
    EXPECT_EQ(scanner.DecodeCount(), 7);
    // A file that cannot be decoded is finished with; unlike one still being written, it does not
    // go back into the queue.
    EXPECT_TRUE(scanner.QueueItems().isEmpty());
}

} // namespace
