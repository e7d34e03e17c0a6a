// Moving pictures into safes and back through the add-to-safe loops, on a
// temporary catalogue and real files: what happens to the files, the rows and
// the thumbnails, and that every picture exists exactly once whatever stops
// or breaks the run.
#include "ScannerTestSupport.h"
#include "shared/ProgramContext.h"

#include "database/FileSystemWatcher.h"
#include "database/SafeMoveJournal.h"
#include "database/SafeMoveRecovery.h"
#include "database/SafeMover.h"
#include "safes/EncHelper.h"
#include "safes/Fingerprint.h"
#include "safes/OpenSafeList.h"
#include "safes/SafeFileOps.h"
#include "safes/SafeTrailer.h"
#include "support/CatalogueLockProbe.h"
#include "support/ChildProcess.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <stdexcept>
#include <thread>
#include <unistd.h>

using namespace korvane;
using namespace korvane::test;
using korvane::test::scanner::TCatalogueFixture;

namespace {

const QString k_Password = QStringLiteral("m0ve-p\u00e4ss");

QByteArray MakePicture(int seed)
{
    QImage image(48 + seed, 32, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 37) % 360, 180, 200));
    for (int x = 0; x < image.width(); x += 3)
        image.setPixel(x, (x * seed) % image.height(), qRgb(seed * 11 % 256, x % 256, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// A folder of generated pictures, each catalogued as the scanner would: a
// thumbnail row under its fingerprint, a row with a rating, and a place in a
// category.
class TPictureFolder
{
public:
    TPictureFolder(TCatalogueFixture &db, const QString &folder, int count) : m_db(db), m_folder(folder)
    {
        TDataBaseHelper helper = db.Helper();
        m_category = helper.AddVirtualFolder(0, QStringLiteral("Trips"), QStringLiteral("Trips"));
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("pic%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
            const QByteArray bytes = MakePicture(i);
            WriteFile(m_folder + QLatin1Char('/') + name, bytes);
            m_bytes[name] = bytes;
            QByteArray fingerprint;
            FileFingerprint(m_folder + QLatin1Char('/') + name, 0, fingerprint);
            const qint64 image = db.AddImage(fingerprint, "icon-" + name.toLatin1(), "thumb-" + name.toLatin1());
            const auto row = static_cast<int>(db.AddRow(m_folder, name, image));
            helper.SetRating(row, i % 5 + 1);
            if (i % 2 == 0)
                helper.AddItemToVirtualFolder(QString(), QString(), m_category, row);
            m_rows[name] = row;
        }
    }

    TItemStructArr Items() { return m_db.Helper().GetFolderTreeItems(m_folder + QLatin1Char('/')); }
    QStringList Paths(const QString &suffix = QString()) const
    {
        QStringList paths;
        for (const QString &name : m_bytes.keys())
            paths << m_folder + QLatin1Char('/') + name + suffix;
        return paths;
    }
    QString Folder() const { return m_folder; }
    const QMap<QString, QByteArray> &Originals() const { return m_bytes; }
    int Row(const QString &name) const { return m_rows.value(name); }
    int Category() const { return m_category; }

    // Each picture is on disk exactly once, plain and intact or as a safe
    // file, and nothing else lies in the folder (no temporary file left).
    void ExpectEachPictureOnce(const QString &password) const
    {
        QStringList expected;
        for (auto it = m_bytes.begin(); it != m_bytes.end(); ++it) {
            const QString plain = m_folder + QLatin1Char('/') + it.key();
            const bool isPlain = QFileInfo::exists(plain);
            const bool isSafe = QFileInfo::exists(plain + QStringLiteral(".enc"));
            EXPECT_NE(isPlain, isSafe) << it.key().toStdString();
            if (isPlain) {
                EXPECT_EQ(ReadFile(plain), it.value()) << it.key().toStdString();
                expected << it.key();
            } else if (isSafe) {
                const QString restored = MakeTempFolder(QStringLiteral("check")) + QStringLiteral("/x");
                EXPECT_TRUE(TEncHelper().DecryptFile(plain + QStringLiteral(".enc"), restored, password));
                EXPECT_EQ(ReadFile(restored), it.value()) << it.key().toStdString();
                expected << it.key() + QStringLiteral(".enc");
            }
        }
        expected.sort();
        QStringList present = QDir(m_folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        EXPECT_EQ(present, expected);
    }

    // Every row names the file that is on disk, with its rating and category.
    void ExpectRowsMatchDisk(int safeId, const TOpenSafeList &safes)
    {
        TDataBaseHelper helper = m_db.Helper();
        helper.SetOpenSafes(&safes);
        for (auto it = m_bytes.begin(); it != m_bytes.end(); ++it) {
            const int row = m_rows.value(it.key());
            const TItemStruct item = helper.GetItem(QString(), row, -1);
            ASSERT_EQ(item.Id, row);
            EXPECT_TRUE(QFileInfo::exists(item.FullPath)) << item.FullPath.toStdString();
            const bool inSafe = HasSafeExtension(item.FileName);
            EXPECT_EQ(item.SafeId, inSafe ? safeId : 0) << item.FullPath.toStdString();
            const int index = static_cast<int>(std::distance(m_bytes.begin(), it));
            EXPECT_EQ(item.Rating, index % 5 + 1);
            EXPECT_EQ(helper.IsItemInVirtualFolder(m_category, row), index % 2 == 0);
            // The large thumbnail reads back as it was, deciphered for a safe file.
            EXPECT_EQ(helper.LoadImageBlob(item.ImageId, 1, item.SafeId).value_or("none"),
                      "thumb-" + it.key().toLatin1())
                << item.FullPath.toStdString();
        }
    }

private:
    TCatalogueFixture &m_db;
    QString m_folder;
    QMap<QString, QByteArray> m_bytes;
    QMap<QString, int> m_rows;
    int m_category = 0;
};

int AddSafe(TCatalogueFixture &db, TOpenSafeList &safes, int method, bool withRecovery, const QString &password)
{
    bool isNew = false;
    TDataBaseHelper helper = db.Helper();
    const int id = helper.AddFoundSafe(PasswordHash(password), method, isNew);
    TDataBaseObj(&db.Connection())
        .WriteSql("UPDATE SAFES SET WITHRECOVERY = :R, EMAIL = :E WHERE ID = :ID",
                  {{":R", withRecovery}, {":E", QStringLiteral("ann@example.org")}, {":ID", id}});
    safes.Add(id, password, method, withRecovery);
    return id;
}

// Makes the body writes of the n-th file (counted from 1) fail as on a full disk.
class TFullDiskOps : public TSafeFileOps
{
public:
    explicit TFullDiskOps(int failingFile) : m_failingFile(failingFile) {}
    bool Allow(TSafeStep step) override
    {
        if (step == TSafeStep::OpenSource)
            ++m_file;
        m_step = step;
        return true;
    }
    ssize_t Write(int fd, const void *data, size_t count) override
    {
        if (m_file == m_failingFile && m_step == TSafeStep::WriteBody) {
            // Part of the body lands before the disk fills up.
            if (!m_landed) {
                m_landed = true;
                return ::write(fd, data, std::min<size_t>(count, 100));
            }
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, data, count);
    }

private:
    int m_failingFile;
    int m_file = 0;
    TSafeStep m_step = TSafeStep::OpenSource;
    bool m_landed = false;
};

struct TMethodCase
{
    const char *Name;
    int Method;
    bool WithRecovery;
};

class SafeMoverRoundTrip : public ::testing::TestWithParam<TMethodCase>
{
};

} // namespace

// Twenty pictures into a safe of each method and back: the files are
// restored byte for byte, the rows keep their ids, ratings and categories,
// and the thumbnails are enciphered only while the files are in the safe.
TEST_P(SafeMoverRoundTrip, PicturesGoIntoTheSafeAndBackWithTheirCatalogueData)
{
    const TMethodCase c = GetParam();
    TCatalogueFixture db;
    TPictureFolder pictures(db, MakeTempFolder(QStringLiteral("pictures")), 20);
    TOpenSafeList safes;
    const int safe = AddSafe(db, safes, c.Method, c.WithRecovery, k_Password);

    {
        TSafeMover mover(&db.Connection(), &safes);
        mover.SetMode(TSafeMoveMode::EncryptItems);
        mover.SetItems(pictures.Items());
        mover.SelectSafe(safe);
        const TSafeMoveResult result = mover.EncryptItems(false);
        EXPECT_EQ(result.Done, 20);
        EXPECT_TRUE(result.Skipped.isEmpty());
    }
    for (const QString &path : pictures.Paths()) {
        EXPECT_FALSE(QFileInfo::exists(path));
        TEncRec rec;
        ASSERT_TRUE(ReadTrailerFromFile(path + QStringLiteral(".enc"), rec));
        EXPECT_EQ(rec.Method, c.Method);
        EXPECT_EQ(rec.PasswordHash, PasswordHash(k_Password));
        // Recovery texts only for a safe that keeps them, and never the password itself.
        EXPECT_EQ(rec.Password.isEmpty(), !c.WithRecovery);
        EXPECT_EQ(rec.Email.isEmpty(), !c.WithRecovery);
        EXPECT_NE(rec.Password, k_Password);
    }
    pictures.ExpectEachPictureOnce(k_Password);
    pictures.ExpectRowsMatchDisk(safe, safes);
    // No thumbnail of a picture in the safe lies in the clear.
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM IMAGES WHERE THUMBNAIL LIKE 'thumb-%'"), 0);

    {
        TSafeMover mover(&db.Connection(), &safes);
        mover.SetMode(TSafeMoveMode::DecryptItems);
        mover.SetItems(pictures.Items());
        const TSafeMoveResult result = mover.DecryptItems(false);
        EXPECT_EQ(result.Done, 20);
        EXPECT_TRUE(result.Skipped.isEmpty());
    }
    for (const QString &path : pictures.Paths())
        EXPECT_EQ(ReadFile(path), pictures.Originals().value(QFileInfo(path).fileName()));
    pictures.ExpectEachPictureOnce(k_Password);
    pictures.ExpectRowsMatchDisk(safe, safes);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM IMAGES"), 20);
}

INSTANTIATE_TEST_SUITE_P(Methods, SafeMoverRoundTrip,
                         ::testing::Values(TMethodCase{"Rename", 0, false}, TMethodCase{"Xor", 1, false},
                                           TMethodCase{"Aes", 2, false}, TMethodCase{"AesWithRecovery", 2, true},
                                           TMethodCase{"Zip", 3, false}),
                         [](const auto &info) { return std::string(info.param.Name); });

// Stopping between two pictures leaves the done ones in the safe and the
// others plain; answering "go on" to the stop question clears the request.
TEST(SafeMover, StoppingInTheMiddleLeavesEveryPictureOnceAndItsRowInStep)
{
    struct TCase
    {
        const char *Name;
        bool ConfirmStop;
        int ExpectedDone;
    };
    const TCase cases[] = {{"stop confirmed", true, 7}, {"stop declined", false, 20}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TCatalogueFixture db;
        TPictureFolder pictures(db, MakeTempFolder(QStringLiteral("pictures")), 20);
        TOpenSafeList safes;
        const int safe = AddSafe(db, safes, 2, false, k_Password);

        TSafeMover mover(&db.Connection(), &safes);
        mover.SetMode(TSafeMoveMode::EncryptItems);
        mover.SetItems(pictures.Items());
        mover.SelectSafe(safe);
        int steps = 0;
        int questions = 0;
        bool abortRequested = false;
        bool finished = false;
        TSafeMoveHooks hooks;
        hooks.Step = [&] {
            if (++steps == 7)
                abortRequested = true; // the user presses Cancel while the 7th picture is worked on
        };
        hooks.AbortRequested = [&] { return abortRequested; };
        hooks.ConfirmAbort = [&] {
            ++questions;
            abortRequested = false;
            return c.ConfirmStop;
        };
        hooks.Finish = [&](const TSafeMoveResult &) { finished = true; };
        mover.SetHooks(hooks);
        const TSafeMoveResult result = mover.EncryptItems(false);

        EXPECT_EQ(result.Done, c.ExpectedDone);
        EXPECT_EQ(result.Stopped, c.ConfirmStop);
        EXPECT_EQ(questions, 1);
        // A declined stop does not advance the bar for the entry it interrupted.
        EXPECT_EQ(steps, c.ConfirmStop ? 7 : 19);
        EXPECT_TRUE(finished);
        pictures.ExpectEachPictureOnce(k_Password);
        pictures.ExpectRowsMatchDisk(safe, safes);
    }
}

// A full disk while one picture is written: that picture stays plain and
// intact, is named in the summary, and the run goes on with the others.
TEST(SafeMover, AFullDiskSkipsThePictureItHitsAndTheRunGoesOn)
{
    TCatalogueFixture db;
    TPictureFolder pictures(db, MakeTempFolder(QStringLiteral("pictures")), 6);
    TOpenSafeList safes;
    const int safe = AddSafe(db, safes, 2, false, k_Password);
    TFullDiskOps fullDisk(3);

    TSafeMover mover(&db.Connection(), &safes);
    mover.SetFileOps(&fullDisk);
    mover.SetMode(TSafeMoveMode::EncryptItems);
    const TItemStructArr items = pictures.Items();
    mover.SetItems(items);
    mover.SelectSafe(safe);
    const TSafeMoveResult result = mover.EncryptItems(false);

    EXPECT_EQ(result.Done, 5);
    ASSERT_EQ(result.Skipped.size(), 1);
    EXPECT_EQ(result.Skipped[0].FileName, items[2].FullPath);
    EXPECT_EQ(result.Skipped[0].Reason, TSkipReason::EncryptFailed);
    EXPECT_TRUE(QFileInfo::exists(items[2].FullPath));
    EXPECT_TRUE(TSafeMover::SkippedSummary(result).contains(items[2].FullPath));
    pictures.ExpectEachPictureOnce(k_Password);
    pictures.ExpectRowsMatchDisk(safe, safes);
}

// The same on the way out: the safe file stays, the user is asked about it,
// and declining keeps its row.
TEST(SafeMover, AFullDiskWhileDecryptingKeepsTheSafeFileAndAsks)
{
    TCatalogueFixture db;
    TPictureFolder pictures(db, MakeTempFolder(QStringLiteral("pictures")), 4);
    TOpenSafeList safes;
    const int safe = AddSafe(db, safes, 1, false, k_Password);
    {
        TSafeMover mover(&db.Connection(), &safes);
        mover.SetItems(pictures.Items());
        mover.SelectSafe(safe);
        ASSERT_EQ(mover.EncryptItems(false).Done, 4);
    }
    TFullDiskOps fullDisk(2);
    TSafeMover mover(&db.Connection(), &safes);
    mover.SetFileOps(&fullDisk);
    mover.SetMode(TSafeMoveMode::DecryptItems);
    const TItemStructArr items = pictures.Items();
    mover.SetItems(items);
    QStringList asked;
    TSafeMoveHooks hooks;
    hooks.AskDecryptError = [&](const QString &file) {
        asked << file;
        return false;
    };
    mover.SetHooks(hooks);
    const TSafeMoveResult result = mover.DecryptItems(false);

    EXPECT_EQ(result.Done, 3);
    EXPECT_EQ(asked, QStringList{items[1].FullPath});
    ASSERT_EQ(result.Skipped.size(), 1);
    EXPECT_EQ(result.Skipped[0].Reason, TSkipReason::DecryptFailed);
    pictures.ExpectEachPictureOnce(k_Password);
    pictures.ExpectRowsMatchDisk(safe, safes);
}

// Answering the decrypt question with OK removes the row, never the file.
TEST(SafeMover, AnUnreadableSafeFileCanLoseItsRowButKeepsItsFile)
{
    TCatalogueFixture db;
    const QString folder = MakeTempFolder(QStringLiteral("pictures"));
    TOpenSafeList safes;
    AddSafe(db, safes, 2, false, k_Password);
    const QString broken = folder + QStringLiteral("/broken.jpg.enc");
    WriteFile(broken, PatternBytes(5000));
    const qint64 image = db.AddImage("BROKEN0000000000000000000000000", "icon", "thumb");
    const qint64 row = db.AddRow(folder, QStringLiteral("broken.jpg.enc"), image);

    TSafeMover mover(&db.Connection(), &safes);
    mover.SetMode(TSafeMoveMode::DecryptNames);
    mover.SetFileNames({broken});
    TSafeMoveHooks hooks;
    hooks.AskDecryptError = [](const QString &) { return true; };
    mover.SetHooks(hooks);
    const TSafeMoveResult result = mover.DecryptItems(true);

    ASSERT_EQ(result.Skipped.size(), 1);
    EXPECT_EQ(result.Skipped[0].Reason, TSkipReason::UnreadableTrailer);
    EXPECT_FALSE(db.RowExists(row));
    EXPECT_EQ(ReadFile(broken), PatternBytes(5000));
}

// By names: a name without a row is skipped and the others are worked on; a
// safe file of a closed safe is left alone without a word; a plain name that
// is taken gets a free variant.
TEST(SafeMover, DecryptingByNamesSkipsWhatItCannotTakeAndGoesOn)
{
    TCatalogueFixture db;
    TPictureFolder pictures(db, MakeTempFolder(QStringLiteral("pictures")), 3);
    TOpenSafeList safes;
    const int open = AddSafe(db, safes, 2, false, k_Password);
    const int closed = AddSafe(db, safes, 2, false, QStringLiteral("other"));
    const QStringList paths = pictures.Paths();
    {
        TSafeMover mover(&db.Connection(), &safes);
        mover.SetMode(TSafeMoveMode::EncryptNames);
        mover.SetFileNames(paths.mid(0, 2));
        mover.SelectSafe(open);
        ASSERT_EQ(mover.EncryptItems(true).Done, 2);
        mover.SetFileNames(paths.mid(2));
        mover.SelectSafe(closed);
        ASSERT_EQ(mover.EncryptItems(true).Done, 1);
    }
    safes.Remove(closed);
    // Somebody put a new file under the first picture's plain name meanwhile.
    WriteFile(paths[0], "a newer file");
    const QString stray = pictures.Folder() + QStringLiteral("/stray.jpg.enc");
    WriteFile(stray, "not catalogued");

    TSafeMover mover(&db.Connection(), &safes);
    mover.SetMode(TSafeMoveMode::DecryptNames);
    mover.SetFileNames({stray, paths[0] + ".enc", paths[1] + ".enc", paths[2] + ".enc", paths[1]});
    EXPECT_EQ(mover.FileNames().size(), 4); // the plain name does not fit the mode
    const TSafeMoveResult result = mover.DecryptItems(true);

    EXPECT_EQ(result.Done, 2);
    ASSERT_EQ(result.Skipped.size(), 2);
    EXPECT_EQ(result.Skipped[0].Reason, TSkipReason::NoCatalogueRow);
    EXPECT_EQ(result.Skipped[1].Reason, TSkipReason::SafeClosed);
    EXPECT_EQ(ReadFile(paths[0]), "a newer file");
    const TItemStruct first = db.Helper().GetItem(QString(), pictures.Row(QFileInfo(paths[0]).fileName()), -1);
    EXPECT_NE(first.FullPath, paths[0]);
    EXPECT_EQ(ReadFile(first.FullPath), pictures.Originals().value(QFileInfo(paths[0]).fileName()));
    EXPECT_EQ(first.SafeId, 0);
    EXPECT_TRUE(QFileInfo::exists(paths[2] + ".enc"));
    // The closed safe's file is not mentioned; the stray name is.
    const QString summary = TSafeMover::SkippedSummary(result);
    EXPECT_TRUE(summary.contains(stray));
    EXPECT_FALSE(summary.contains(paths[2]));
}

// Which entries each mode keeps.
TEST(SafeMover, EachModeKeepsTheEntriesThatFitIt)
{
    TCatalogueFixture db;
    TOpenSafeList safes;
    const QStringList names{QStringLiteral("/p/a.jpg"), QStringLiteral("/p/b.JPG.ENC"), QStringLiteral("/p/c.enc"),
                            QStringLiteral("/p/d.png")};
    TItemStructArr items;
    for (const QString &name : names) {
        TItemStruct item;
        item.FullPath = name;
        item.FileName = QFileInfo(name).fileName();
        items << item;
    }
    struct TCase
    {
        TSafeMoveMode Mode;
        int Items;
        QStringList Names;
    };
    const TCase cases[] = {
        {TSafeMoveMode::EncryptItems, 2, {names[0], names[3]}},
        {TSafeMoveMode::DecryptItems, 2, {names[1], names[2]}},
        {TSafeMoveMode::EncryptNames, 4, {names[0], names[3]}},
        {TSafeMoveMode::DecryptNames, 4, {names[1], names[2]}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Mode));
        TSafeMover mover(&db.Connection(), &safes);
        mover.SetMode(c.Mode);
        mover.SetItems(items);
        mover.SetFileNames(names);
        EXPECT_EQ(mover.Items().size(), c.Items);
        EXPECT_EQ(mover.FileNames(), c.Names);
    }
}

// Without an open safe selected nothing would know the password: the run
// refuses and no file or row changes.
TEST(SafeMover, EncryptingWithoutAnOpenSafeTouchesNothing)
{
    TCatalogueFixture db;
    TPictureFolder pictures(db, MakeTempFolder(QStringLiteral("pictures")), 2);
    TOpenSafeList safes;
    const int safe = AddSafe(db, safes, 2, false, k_Password);
    safes.Remove(safe);
    for (const int selected : {-1, safe}) {
        TSafeMover mover(&db.Connection(), &safes);
        mover.SetItems(pictures.Items());
        mover.SelectSafe(selected);
        bool started = false;
        TSafeMoveHooks hooks;
        hooks.Start = [&](int) { started = true; };
        mover.SetHooks(hooks);
        const TSafeMoveResult result = mover.EncryptItems(false);
        EXPECT_TRUE(result.Refused);
        EXPECT_EQ(result.Done, 0);
        EXPECT_FALSE(started);
    }
    pictures.ExpectEachPictureOnce(k_Password);
    pictures.ExpectRowsMatchDisk(safe, safes);
}

// The progress texts after each picture and the watcher's pause.
TEST(SafeMover, ProgressCountsDownAndTheWatcherIsPausedOnlyDuringTheRun)
{
    TCatalogueFixture db;
    TPictureFolder pictures(db, MakeTempFolder(QStringLiteral("pictures")), 3);
    TOpenSafeList safes;
    const int safe = AddSafe(db, safes, 0, false, k_Password);
    TFileSystemWatcher watcher;
    TSafeMover mover(&db.Connection(), &safes);
    mover.SetWatcher(&watcher);
    mover.SetItems(pictures.Items());
    mover.SelectSafe(safe);
    QStringList labels;
    int maximum = 0;
    TSafeMoveHooks hooks;
    hooks.Start = [&](int max) { maximum = max; };
    hooks.Progress = [&](const QString &caption, const QString &label) {
        EXPECT_TRUE(watcher.Paused);
        labels << caption + QLatin1Char('|') + label;
    };
    mover.SetHooks(hooks);
    mover.EncryptItems(false);

    EXPECT_EQ(maximum, 3);
    EXPECT_EQ(labels, (QStringList{"menu_encrypting_images|2 ALS_OF 3", "menu_encrypting_images|1 ALS_OF 3",
                                   "menu_encrypting_images|0 ALS_OF 3"}));
    EXPECT_FALSE(watcher.Paused);
}

// The mover holds the program-wide lock for its whole life, so the scanner
// waits, and lets it go when it ends.
TEST(SafeMover, HoldsTheCatalogueLockFromConstructionToDestruction)
{
    TCatalogueFixture db;
    TOpenSafeList safes;
    {
        TSafeMover mover(&db.Connection(), &safes);
        EXPECT_FALSE(test::OtherThreadCanTakeCatalogueLock());
        mover.DecryptItems(false);
        EXPECT_FALSE(test::OtherThreadCanTakeCatalogueLock());
    }
    EXPECT_TRUE(test::OtherThreadCanTakeCatalogueLock());

    // An error out of the window's hooks still ends the run properly.
    TPictureFolder pictures(db, MakeTempFolder(QStringLiteral("pictures")), 3);
    const int safe = AddSafe(db, safes, 2, false, k_Password);
    TFileSystemWatcher watcher;
    bool finished = false;
    {
        TSafeMover mover(&db.Connection(), &safes);
        mover.SetWatcher(&watcher);
        mover.SetItems(pictures.Items());
        mover.SelectSafe(safe);
        TSafeMoveHooks hooks;
        hooks.Progress = [](const QString &, const QString &) { throw std::runtime_error("window gone"); };
        hooks.Finish = [&](const TSafeMoveResult &) { finished = true; };
        mover.SetHooks(hooks);
        EXPECT_THROW(mover.EncryptItems(false), std::runtime_error);
        EXPECT_FALSE(watcher.Paused);
        EXPECT_TRUE(finished);
    }
    EXPECT_TRUE(test::OtherThreadCanTakeCatalogueLock());
    pictures.ExpectEachPictureOnce(k_Password);
    pictures.ExpectRowsMatchDisk(safe, safes);
}

// Encrypts the pictures of a read-only folder as an ordinary user (the
// superuser may write anywhere). Answers 0 when every picture was reported
// and none was moved.
KV_TEST_CHILD(EncryptReadOnlyFolder)
{
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        return 2;
    const TProgramContext context;
    TDbConnection connection;
    if (!connection.Open(args.value(0)))
        return 3;
    TOpenSafeList safes;
    safes.Add(args.value(1).toInt(), k_Password, 2, false);
    TSafeMover mover(&connection, &safes);
    mover.SetItems(TDataBaseHelper(&connection).GetFolderTreeItems(args.value(2) + QLatin1Char('/')));
    mover.SelectSafe(args.value(1).toInt());
    const TSafeMoveResult result = mover.EncryptItems(false);
    if (result.Total != 3 || result.Done != 0 || result.Skipped.size() != 3)
        return 4;
    for (const TSkippedFile &skipped : result.Skipped)
        if (skipped.Reason != TSkipReason::EncryptFailed)
            return 5;
    return 0;
}

TEST(SafeMover, AReadOnlyFolderReportsEveryPictureAndKeepsThemAll)
{
    // Below /tmp, so that an unprivileged child can reach it.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kv-safemove-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    QFile::setPermissions(dir.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    TCatalogueFixture db;
    const QString folder = dir.path() + QStringLiteral("/pictures");
    TPictureFolder pictures(db, folder, 3);
    TOpenSafeList safes;
    const int safe = AddSafe(db, safes, 2, false, k_Password);
    // The catalogue goes where the child may write it and its side files.
    const QString catalogueFolder = dir.path() + QStringLiteral("/catalogue");
    QDir().mkpath(catalogueFolder);
    db.Connection().Close();
    ASSERT_TRUE(QFile::copy(db.Path(), catalogueFolder + QStringLiteral("/korvane.dat")));
    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther;
    const auto enter = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(catalogueFolder, all | enter);
    QFile::setPermissions(catalogueFolder + QStringLiteral("/korvane.dat"), all);
    QFile::setPermissions(folder, enter);

    const int code = RunChild(QStringLiteral("EncryptReadOnlyFolder"),
                              {catalogueFolder + QStringLiteral("/korvane.dat"), QString::number(safe), folder});
    QFile::setPermissions(folder, enter | QFile::WriteOwner);
    if (code == 2)
        GTEST_SKIP() << "cannot drop root rights here";
    EXPECT_EQ(code, 0);
    pictures.ExpectEachPictureOnce(k_Password);
    TDbConnection after;
    ASSERT_TRUE(after.Open(catalogueFolder + QStringLiteral("/korvane.dat")));
    for (const TItemStruct &item : TDataBaseHelper(&after).GetFolderTreeItems(folder + QLatin1Char('/'))) {
        EXPECT_EQ(item.SafeId, 0);
        EXPECT_FALSE(HasSafeExtension(item.FileName));
    }
}

// When the catalogue refuses to name the safe file, the move is undone: the
// picture stays plain under its row, with nothing left beside it, and the run
// goes on with the others.
TEST(SafeMover, ACatalogueThatRefusesTheChangeKeepsThePicturePlainUnderItsRow)
{
    TCatalogueFixture db;
    TPictureFolder pictures(db, MakeTempFolder(QStringLiteral("pictures")), 3);
    TOpenSafeList safes;
    const int safe = AddSafe(db, safes, 2, false, k_Password);
    const TItemStructArr items = pictures.Items();
    ASSERT_TRUE(db.Connection().ExecuteScript(QStringLiteral("CREATE TRIGGER KeepRow BEFORE UPDATE ON ARCHIV "
                                                             "WHEN OLD.ID = %1 BEGIN SELECT RAISE(ABORT, 'kept'); END")
                                                  .arg(items[1].Id)
                                                  .toUtf8()
                                                  .constData()));

    TSafeMover mover(&db.Connection(), &safes);
    mover.SetItems(items);
    mover.SelectSafe(safe);
    const TSafeMoveResult result = mover.EncryptItems(false);

    EXPECT_EQ(result.Done, 2);
    ASSERT_EQ(result.Skipped.size(), 1);
    EXPECT_EQ(result.Skipped[0].Reason, TSkipReason::EncryptFailed);
    EXPECT_EQ(result.Skipped[0].FileName, items[1].FullPath);
    pictures.ExpectEachPictureOnce(k_Password);
    EXPECT_FALSE(QFileInfo::exists(items[1].FullPath + QStringLiteral(".enc")));
    const TItemStruct kept = db.Helper().GetItem(QString(), items[1].Id, -1);
    EXPECT_EQ(kept.FullPath, items[1].FullPath);
    EXPECT_EQ(kept.ImageId, items[1].ImageId);
    EXPECT_TRUE(TSafeMoveJournal(&db.Connection()).Pending().isEmpty());
    ASSERT_TRUE(db.Connection().ExecuteScript("DROP TRIGGER KeepRow"));
    pictures.ExpectRowsMatchDisk(safe, safes);
}

// --- interrupted moves ------------------------------------------------------

namespace {

// Stops the process (as a kill would) or refuses one step, at a given step of
// the n-th file of a run (counted from 1).
class TStepOps : public TSafeFileOps
{
public:
    TStepOps(int file, TSafeStep step, bool exit) : m_file(file), m_step(step), m_exit(exit) {}
    bool Allow(TSafeStep step) override
    {
        if (step == TSafeStep::OpenSource)
            ++m_current;
        if (m_current != m_file || step != m_step)
            return true;
        if (m_exit)
            ::_exit(42);
        return false;
    }

private:
    int m_file;
    TSafeStep m_step;
    bool m_exit;
    int m_current = 0;
};

const TSafeStep k_AllSteps[] = {
    TSafeStep::OpenSource, TSafeStep::CreateTemp, TSafeStep::WriteBody, TSafeStep::WriteTrailer, TSafeStep::Sync,
    TSafeStep::Verify,     TSafeStep::Publish,    TSafeStep::Commit,    TSafeStep::RemoveSource, TSafeStep::Done};

// Moves every picture of a folder into the safe (or out of it), the second
// one stopped by a kill at the given step.
int RunMoveUntilKilled(const QString &catalogue, int safe, int method, const QString &folder, bool intoSafe,
                       TSafeStep step)
{
    return RunChild(QStringLiteral("MoveUntilKilled"),
                    {catalogue, QString::number(safe), QString::number(method), folder,
                     QString::number(intoSafe ? 1 : 0), QString::number(static_cast<int>(step))});
}

void EncryptAll(TCatalogueFixture &db, TOpenSafeList &safes, int safe, TPictureFolder &pictures)
{
    TSafeMover mover(&db.Connection(), &safes);
    mover.SetItems(pictures.Items());
    mover.SelectSafe(safe);
    ASSERT_EQ(mover.EncryptItems(false).Done, static_cast<int>(pictures.Originals().size()));
}

} // namespace

KV_TEST_CHILD(MoveUntilKilled)
{
    const TProgramContext context;
    TDbConnection connection;
    if (!connection.Open(args.value(0)))
        return 3;
    const int safe = args.value(1).toInt();
    TOpenSafeList safes;
    safes.Add(safe, k_Password, args.value(2).toInt(), false);
    const bool intoSafe = args.value(4) == QLatin1String("1");
    TStepOps ops(2, static_cast<TSafeStep>(args.value(5).toInt()), true);
    TSafeMover mover(&connection, &safes);
    mover.SetFileOps(&ops);
    mover.SetMode(intoSafe ? TSafeMoveMode::EncryptItems : TSafeMoveMode::DecryptItems);
    mover.SetItems(TDataBaseHelper(&connection).GetFolderTreeItems(args.value(3) + QLatin1Char('/')));
    mover.SelectSafe(safe);
    if (intoSafe)
        mover.EncryptItems(false);
    else
        mover.DecryptItems(false);
    return 0; // the step was never reached
}

// A kill at every step of a move, into a safe and out of it: after the next
// start has settled the journal, each picture is on disk exactly once,
// readable, and its row names it with its rating, category and thumbnail.
TEST(SafeMoverKill, AKillAtEveryStepIsFinishedOrUndoneAtTheNextStart)
{
    for (const int method : {1, 3}) {
        for (const bool intoSafe : {true, false}) {
            for (const TSafeStep step : k_AllSteps) {
                if (!intoSafe && step == TSafeStep::WriteTrailer)
                    continue;
                SCOPED_TRACE(QStringLiteral("method %1, %2, step %3")
                                 .arg(method)
                                 .arg(intoSafe ? "encrypting" : "decrypting")
                                 .arg(static_cast<int>(step))
                                 .toStdString());
                TCatalogueFixture db;
                TPictureFolder pictures(db, MakeTempFolder(QStringLiteral("pictures")), 3);
                TOpenSafeList safes;
                const int safe = AddSafe(db, safes, method, false, k_Password);
                if (!intoSafe)
                    EncryptAll(db, safes, safe, pictures);

                ASSERT_EQ(RunMoveUntilKilled(db.Path(), safe, method, pictures.Folder(), intoSafe, step), 42);
                const TSafeMoveRecovery::TCounts counts = TSafeMoveRecovery(&db.Connection()).SettleAll();

                // Before the first file step nothing is recorded, and nothing
                // needs to be.
                EXPECT_EQ(counts.Finished + counts.Undone, step == TSafeStep::OpenSource ? 0 : 1);
                EXPECT_EQ(counts.Left + counts.Waiting, 0);
                // Stopped before the row named the target, the move is
                // undone; after, it is finished.
                const bool committed = step == TSafeStep::RemoveSource || step == TSafeStep::Done;
                EXPECT_EQ(counts.Finished, committed ? 1 : 0);
                pictures.ExpectEachPictureOnce(k_Password);
                pictures.ExpectRowsMatchDisk(safe, safes);
                EXPECT_TRUE(TSafeMoveJournal(&db.Connection()).Pending().isEmpty());
            }
        }
    }
}

// A move whose folder is gone at the next start (a card that was pulled)
// waits for it instead of being judged on missing files.
TEST(SafeMoverKill, AMoveOnAMissingFolderWaitsForIt)
{
    TCatalogueFixture db;
    TPictureFolder pictures(db, MakeTempFolder(QStringLiteral("pictures")), 3);
    TOpenSafeList safes;
    const int safe = AddSafe(db, safes, 2, false, k_Password);
    ASSERT_EQ(RunMoveUntilKilled(db.Path(), safe, 2, pictures.Folder(), true, TSafeStep::RemoveSource), 42);
    const QString away = pictures.Folder() + QStringLiteral("-away");
    ASSERT_TRUE(QDir().rename(pictures.Folder(), away));

    EXPECT_EQ(TSafeMoveRecovery(&db.Connection()).SettleAll().Waiting, 1);
    EXPECT_EQ(TSafeMoveJournal(&db.Connection()).Pending().size(), 1);

    ASSERT_TRUE(QDir().rename(away, pictures.Folder()));
    EXPECT_EQ(TSafeMoveRecovery(&db.Connection()).SettleAll().Finished, 1);
    pictures.ExpectEachPictureOnce(k_Password);
    pictures.ExpectRowsMatchDisk(safe, safes);
}

// When the file a move came from cannot be removed after the row named the
// new file, both stay for the moment, and the next run of the mover removes
// the old one before it starts.
TEST(SafeMoverKill, ASourceThatCannotBeRemovedGoesAtTheNextRun)
{
    for (const bool intoSafe : {true, false}) {
        SCOPED_TRACE(intoSafe ? "encrypting" : "decrypting");
        TCatalogueFixture db;
        TPictureFolder pictures(db, MakeTempFolder(QStringLiteral("pictures")), 3);
        TOpenSafeList safes;
        const int safe = AddSafe(db, safes, 2, false, k_Password);
        if (!intoSafe)
            EncryptAll(db, safes, safe, pictures);
        TStepOps refuse(2, TSafeStep::RemoveSource, false);
        {
            TSafeMover mover(&db.Connection(), &safes);
            mover.SetFileOps(&refuse);
            mover.SetMode(intoSafe ? TSafeMoveMode::EncryptItems : TSafeMoveMode::DecryptItems);
            const TItemStructArr items = pictures.Items();
            mover.SetItems(items);
            mover.SelectSafe(safe);
            bool asked = false;
            TSafeMoveHooks hooks;
            hooks.AskDecryptError = [&](const QString &) { return asked = true; };
            mover.SetHooks(hooks);
            const TSafeMoveResult result = intoSafe ? mover.EncryptItems(false) : mover.DecryptItems(false);
            EXPECT_EQ(result.Done, 2);
            ASSERT_EQ(result.Skipped.size(), 1);
            EXPECT_EQ(result.Skipped[0].Reason, TSkipReason::SourceKept);
            EXPECT_EQ(result.Skipped[0].FileName, items[1].FullPath);
            EXPECT_FALSE(asked);
        }
        pictures.ExpectRowsMatchDisk(safe, safes);
        EXPECT_EQ(TSafeMoveJournal(&db.Connection()).Pending().size(), 1);

        TSafeMover next(&db.Connection(), &safes);
        next.SelectSafe(safe);
        next.EncryptItems(false);
        pictures.ExpectEachPictureOnce(k_Password);
        pictures.ExpectRowsMatchDisk(safe, safes);
        EXPECT_TRUE(TSafeMoveJournal(&db.Connection()).Pending().isEmpty());
    }
}

// Settling removes only files that are the move's own: a file that merely
// took the target's name, or a source that was changed since, stays.
TEST(SafeMoverKill, SettlingLeavesFilesThatAreNotTheMoves)
{
    struct TCase
    {
        const char *Name;
        TSafeStep KilledAt;
        std::function<void(const QString &plain, const QString &safe)> Meanwhile;
        bool PlainStays;
        bool SafeStays;
    };
    const TCase cases[] = {
        {"another file took the safe file's name", TSafeStep::CreateTemp,
         [](const QString &, const QString &safe) { WriteFile(safe, "somebody else's"); }, true, true},
        {"the plain file was changed after the row named the safe file", TSafeStep::RemoveSource,
         [](const QString &plain, const QString &) { SetModified(plain, LocalTime(2020, 1, 2, 3, 4, 5)); }, true, true},
        {"the safe file lost its end before the row named it", TSafeStep::Commit,
         [](const QString &, const QString &safe) { QFile(safe).resize(QFileInfo(safe).size() - 1); }, true, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TCatalogueFixture db;
        TPictureFolder pictures(db, MakeTempFolder(QStringLiteral("pictures")), 3);
        TOpenSafeList safes;
        const int safe = AddSafe(db, safes, 2, false, k_Password);
        ASSERT_EQ(RunMoveUntilKilled(db.Path(), safe, 2, pictures.Folder(), true, c.KilledAt), 42);
        const QString plain = pictures.Paths().at(1);
        const QString safeFile = plain + QStringLiteral(".enc");
        c.Meanwhile(plain, safeFile);

        EXPECT_EQ(TSafeMoveRecovery(&db.Connection()).SettleAll().Left, 1);
        EXPECT_EQ(QFileInfo::exists(plain), c.PlainStays);
        EXPECT_EQ(QFileInfo::exists(safeFile), c.SafeStays);
        EXPECT_TRUE(TSafeMoveJournal(&db.Connection()).Pending().isEmpty());
    }
}
