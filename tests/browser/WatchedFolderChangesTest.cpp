/*
 * Builds a small catalogued drive, changes one of its folders from outside, and checks that the
 * catalogue follows without losing or doubling a picture. Changes on disk reach the watcher, whose
 * callback passes each path to the scanner, which brings the ARCHIV rows up to date. Settle has to
 * run between the change and the checks, because that work goes on in the background. Ratings and
 * categories hang on the row's ID, so an unchanged ID is the first thing compared.
 */
#include "NavigatorTestSupport.h"

#include "browser/DateTree.h"
#include "database/FileSystemWatcher.h"
#include "database/ImgThreads.h"
#include "platform/DateTime.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>

#include <gtest/gtest.h>

#include <map>
#include <thread>

using namespace korvane;
using korvane::test::scanner::TCatalogueFixture;
using korvane::test::scanner::TFakeImageSource;
using korvane::test::scanner::WriteFile;

namespace {

// The scanner needs somewhere to send its refresh notices; with no window to update, they are
// dropped here.
class TQuietReceiver : public TScanReceiver
{
public:
    void CatalogRefresh(int, TRefreshType) override {}
};

// Pictures of one summer, each with contents of its own.
const QStringList k_Pictures = {QStringLiteral("2021/trip/a.jpg"), QStringLiteral("2021/trip/b.jpg"),
                                QStringLiteral("2021/trip/day2/c.jpg"), QStringLiteral("2021/home/d.jpg")};

// What the user gave a picture.
struct TGiven
{
    qint64 Id = -1;
    int Rating = 0;
};

// A drive whose pictures are catalogued, rated and put into a category, then
// watched and scanned as the main program does it: the watcher's reports go
// to the scanner's thread as the main window hands them on.
class TWatchedDrive
{
public:
    // The order matters: the files are written and scanned before the watcher starts, so the rows
    // and what the user gave them exist before the first change is reported.
    TWatchedDrive()
    {
        m_drive = korvane::test::MakeTempFolder(QStringLiteral("drive"));
        // All pictures carry the same date, so the date tree must end up with a single year, 2021.
        const QString summer = QString::number(DateTime::Encode(2021, 6, 1));
        for (const QString &picture : k_Pictures)
            WriteFile(Path(picture), (picture + QStringLiteral(" DATE=") + summer).toUtf8());
        m_scanner = std::make_unique<TImgThread>(db.Path(), korvane::test::MakeTempFolder(QStringLiteral("common")),
                                                 &m_receiver, &m_source);
        m_scanner->SetExcludedFolders(m_excluded);
        m_scanner->SetStartDelay(0);
        m_scanner->AddFolder(QStringLiteral("*") + m_drive);
        // Runs the first scan here, ahead of Resume, because RowOf below needs the finished rows.
        m_scanner->ProcessQueue();

        TDataBaseHelper helper = db.Helper();
        m_category = helper.AddVirtualFolder(0, QStringLiteral("Summer"), QStringLiteral("cap_my_albums/Summer"));
        int rating = 0;
        for (const QString &picture : k_Pictures) {
            // Ratings run from 1 for a.jpg to 4 for d.jpg, so a row that took over another
            // picture's data shows up.
            TGiven given{RowOf(picture), ++rating};
            helper.SetRating(static_cast<int>(given.Id), given.Rating);
            helper.AddItemToVirtualFolder(QString(), QString(), m_category, static_cast<int>(given.Id));
            m_given[picture] = given;
        }

        m_watcher.SetDrives({m_drive});
        // Counting the report lets Settle see that something arrived even if the scanner is idle
        // again by then.
        m_watcher.SetOnFileChange([this](const QString &path, int) {
            ++m_reports;
            TDBLocker lock;
            m_scanner->AddChange(path);
        });
        m_watcher.StartAll();
        m_scanner->Resume();
        // The watch's worker watches the subtree as it starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    // The watcher stops first because its callback uses m_scanner, which is null after the reset.
    ~TWatchedDrive()
    {
        m_watcher.StopAll();
        m_scanner.reset();
    }
    TWatchedDrive(const TWatchedDrive &) = delete;
    TWatchedDrive &operator=(const TWatchedDrive &) = delete;

    QString Path(const QString &relative) const { return m_drive + QLatin1Char('/') + relative; }
    // ARCHIV keeps folder and file name in separate columns, the folder with its trailing slash,
    // so the path is split the same way before the lookup.
    qint64 RowOf(const QString &relative)
    {
        const QString path = Path(relative);
        return db.Int("SELECT ID FROM ARCHIV WHERE FOLDERNAME = :F AND FILENAME = :N AND DELETED = 0",
                      {{":F", IncludeTrailingSlash(WideExtractDir(path))}, {":N", WideExtractFileName(path)}});
    }
    qint64 PresentRows() { return db.Int("SELECT COUNT(*) FROM ARCHIV WHERE DELETED = 0"); }
    // Counts subfolders too. The slash on the prefix keeps "2021/trip" from matching a folder such
    // as "2021/trip2", and comparing with substr takes % and _ in names literally, which LIKE
    // would not.
    qint64 PresentRowsUnder(const QString &relative)
    {
        return db.Int("SELECT COUNT(*) FROM ARCHIV WHERE DELETED = 0 AND substr(FOLDERNAME, 1, length(:P)) = :P",
                      {{":P", IncludeTrailingSlash(Path(relative))}});
    }
    bool InCategory(qint64 id) { return db.Helper().IsItemInVirtualFolder(m_category, static_cast<int>(id)); }
    const TGiven &Given(const QString &picture) const { return m_given.at(picture); }

    // Lets the watcher report and the scanner work until both have been quiet
    // for a while.
    void Settle()
    {
        // Returns after more than 400 ms without a new report or a busy scanner. After 15 seconds
        // it gives up without failing, and leaves it to the caller's checks to show what is
        // missing.
        QElapsedTimer timer;
        timer.start();
        QElapsedTimer quiet;
        quiet.start();
        int reports = m_reports;
        while (timer.elapsed() < 15000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (reports != m_reports || !m_scanner->IsIdle()) {
                reports = m_reports;
                quiet.restart();
            }
            if (quiet.elapsed() > 400)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    TCatalogueFixture db;

private:
    QString m_drive;
    TFakeImageSource m_source;
    TQuietReceiver m_receiver;
    QStringList m_excluded;
    // Holds pointers to m_receiver and m_source, so it is declared after them and goes before
    // them.
    std::unique_ptr<TImgThread> m_scanner;
    TFileSystemWatcher m_watcher;
    int m_category = 0;
    int m_reports = 0;
    std::map<QString, TGiven> m_given;
};

} // namespace

TEST(WatchedFolderChangesTest, APictureIsCountedOnceWithWhatTheUserGaveItAfterItsFolderChangedOutside)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    struct TCase
    {
        const char *What;
        QString From;
        QString To; // empty: removed; hidden: out of sight
    };
    const std::vector<TCase> cases = {
        {"folder renamed", QStringLiteral("2021/trip"), QStringLiteral("2021/journey")},
        {"nested folder renamed", QStringLiteral("2021/trip/day2"), QStringLiteral("2021/trip/second day")},
        {"parent folder renamed", QStringLiteral("2021"), QStringLiteral("Summer 2021")},
        {"folder moved into another", QStringLiteral("2021/trip"), QStringLiteral("2021/home/trip")},
        {"folder removed", QStringLiteral("2021/trip"), QString()},
        {"folder moved to the trash", QStringLiteral("2021/trip"), QStringLiteral(".trash/trip")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        // A new drive for each case, so every case starts from the same four rows.
        TWatchedDrive drive;
        if (c.To.isEmpty()) {
            ASSERT_TRUE(QDir(drive.Path(c.From)).removeRecursively());
        } else {
            // Renaming does not create missing parents, and ".trash" does not exist yet.
            QDir().mkpath(WideExtractDir(drive.Path(c.To)));
            ASSERT_TRUE(QDir().rename(drive.Path(c.From), drive.Path(c.To)));
        }
        drive.Settle();

        int onDisk = 0;
        for (const QString &picture : k_Pictures) {
            QString now = picture;
            if (picture.startsWith(c.From + QLatin1Char('/'))) {
                if (c.To.isEmpty() || c.To.startsWith(QLatin1Char('.')))
                    continue;
                // For "2021/trip/day2" renamed to "2021/trip/second day", mid(14) leaves "/c.jpg",
                // giving "2021/trip/second day/c.jpg".
                now = c.To + picture.mid(c.From.size());
            }
            ++onDisk;
            const qint64 id = drive.RowOf(now);
            EXPECT_EQ(id, drive.Given(picture).Id) << now.toStdString();
            EXPECT_EQ(drive.db.Int("SELECT RATING FROM ARCHIV WHERE ID = :ID", {{":ID", id}}),
                      drive.Given(picture).Rating)
                << now.toStdString();
            EXPECT_TRUE(drive.InCategory(id)) << now.toStdString();
        }
        // Four after a rename or move within sight, one (d.jpg) when the trip folder was removed
        // or hidden. A picture counted under both its old and new folder would make this too high.
        EXPECT_EQ(drive.PresentRows(), onDisk);
        EXPECT_EQ(drive.PresentRowsUnder(c.From), 0);

        TDateTree dates(&drive.db.Connection());
        dates.Reload();
        ASSERT_EQ(dates.Years().size(), 1u);
        EXPECT_EQ(dates.Years().front()->Caption, QStringLiteral("2021 (%1)").arg(onDisk));
    }
}
