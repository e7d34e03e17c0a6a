// The importer as a user meets it: started on a card with two bursts taken
// days apart, under a virtual X server, with the shipped settings and only
// a target folder added; its import question answered with a click on Copy,
// the closing dialog left with Exit. Afterwards each burst stands in a
// folder of its own under the names the file pattern gives, counted from
// its oldest shot; the copies are byte for byte the card's pictures, the
// card's originals are gone (the shipped settings delete them), the import
// history knows them, the catalogue holds their rows, and the main program,
// started as the shipped settings ask, is told where the last import went.
// Screenshots of the window go to <build>/pictures.
#include "database/DbConnection.h"
#include "database/DbQuery.h"
#include "e2e/X11Session.h"
#include "importer/ImporterDBHelper.h"
#include "importer/MainProgramStart.h"
#include "platform/MessagePort.h"
#include "platform/SpecialFolders.h"
#include "shared/IniRegistry.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include <cerrno>
#include <csignal>

using namespace korvane;

namespace {

constexpr int k_Burst = 6;
constexpr int k_Pictures = 2 * k_Burst;

// One shot of a burst: its card name, its moment and the name the shipped
// file pattern "[YEAR4]-[MONTH]-[DAY]_[####]" gives it.
struct TShot
{
    QString CardName;
    QDateTime Taken;
    QString Expected;
    QByteArray Bytes;
};

// Two bursts two days apart in one camera folder; the card's numbering runs
// against the shooting order, so only the pattern can give the names.
std::vector<TShot> MakeCard(const QString &card)
{
    std::vector<TShot> shots;
    const QDateTime starts[] = {QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0)),
                                QDateTime(QDate(2024, 3, 3), QTime(16, 30, 0))};
    QDir().mkpath(card + "/DCIM/100CANON");
    for (int b = 0; b < 2; ++b) {
        for (int i = 0; i < k_Burst; ++i) {
            TShot shot;
            shot.CardName = QStringLiteral("DCIM/100CANON/IMG_%1.JPG").arg(4000 + b * 100 + k_Burst - i);
            shot.Taken = starts[b].addSecs(2LL * i);
            shot.Expected = starts[b].toString(QStringLiteral("yyyy-MM-dd")) +
                            QStringLiteral("_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0'));
            QImage image(640, 480, QImage::Format_RGB32);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    image.setPixel(x, y, qRgb((x + i * 60) % 256, (y / 5 + b * 90) % 256, 90 + i * 20));
            const QString path = card + "/" + shot.CardName;
            EXPECT_TRUE(image.save(path, "JPG", 90));
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadWrite));
            EXPECT_TRUE(file.setFileTime(shot.Taken, QFileDevice::FileModificationTime));
            file.close();
            shot.Bytes = test::ReadTestFile(path);
            shots.push_back(shot);
        }
    }
    return shots;
}

int CatalogueRows(const QString &catalogue)
{
    TDbConnection db;
    if (!db.Open(catalogue, {QStringLiteral("IMAGES")}))
        return -1;
    TDbQuery query(db, "SELECT COUNT(*) AS N FROM IMAGES");
    if (!query.Open() || query.Eof())
        return -1;
    return query.AsInteger("N");
}

// The main program the importer started on leaving, found by its window's
// message port; 0 when none appeared.
qint64 StartedMainProgram()
{
    qint64 pid = 0;
    test::WaitUntil(
        [&] {
            const QList<TPortInfo> ports = TMessagePort::FindByTitlePrefix(
                QString::fromUtf8(MainProgramStart::k_MainProgramTitle), Qt::CaseInsensitive);
            pid = ports.isEmpty() ? 0 : ports.first().Pid;
            return pid > 0;
        },
        120000);
    return pid;
}

// Ends a program this test did not start itself, as logging out would.
bool EndProgram(qint64 pid)
{
    if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0)
        return errno == ESRCH;
    if (test::WaitUntil([&] { return ::kill(static_cast<pid_t>(pid), 0) != 0; }, 120000))
        return true;
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    return false;
}

} // namespace

TEST(GathermereEndToEnd, CopiesACardAsAUserDrivesIt)
{
    if (const QString missing = test::X11SessionMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();

    const QString card = test::MakeTempFolder("CARD");
    const std::vector<TShot> shots = MakeCard(card);
    std::vector<TImportKey> keys;
    for (const TShot &shot : shots) {
        const std::optional<TImportKey> key = ImportKeyOf(card + "/" + shot.CardName);
        ASSERT_TRUE(key);
        keys.push_back(*key);
    }
    const QString target = test::MakeTempFolder("Pictures");
    const QString common = SpecialFolders::CommonFolder();
    // The settings a new user starts from, with a target folder chosen.
    const QByteArray shipped = test::ReadTestFile(SpecialFolders::ProgramFolder() + "/importer.ini");
    ASSERT_FALSE(shipped.isEmpty()) << "the shipped importer.ini is missing";
    test::WriteTestFile(common + "/importer.ini",
                        shipped + "\n[IMPORT_FOLDERS]\nCOUNT=1\nVALUE0=" + QFile::encodeName(target) + "\n");

    QProcess importer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    importer.setProcessEnvironment(env);
    importer.setProcessChannelMode(QProcess::ForwardedChannels);
    importer.start(QCoreApplication::applicationDirPath() + "/Gathermere", {card});
    ASSERT_TRUE(importer.waitForStarted(10000));

    // The scan ends with the question whether to copy the new pictures.
    const QString question = test::FindWindow(QStringLiteral("Import"));
    ASSERT_FALSE(question.isEmpty()) << "the import question did not appear; " << test::ShownWindows();
    QThread::msleep(1500); // thumbnails arrive for the screenshot
    test::Screenshot(QStringLiteral("gathermere_e2e_scanned.png"));
    ASSERT_TRUE(test::ClickAway(QStringLiteral("Import"), question, 307, 123)) << "Copy was not taken"; // Copy

    const QString finished = test::FindWindow(QStringLiteral("Import finished"));
    ASSERT_FALSE(finished.isEmpty()) << "the copy did not end with the closing dialog";
    test::Screenshot(QStringLiteral("gathermere_e2e_copied.png"));
    ASSERT_TRUE(test::ClickAway(QStringLiteral("Import finished"), finished, 442, 101)) << "Exit was not taken";

    ASSERT_TRUE(importer.waitForFinished(180000)) << "the importer did not close after Exit";
    EXPECT_EQ(importer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(importer.exitCode(), 0);

    const qint64 mainProgram = StartedMainProgram();
    EXPECT_GT(mainProgram, 0) << "the main program did not start after Exit";
    if (mainProgram > 0) {
        EXPECT_TRUE(EndProgram(mainProgram)) << "the main program did not end on SIGTERM";
    }

    // <target>/<today's sub-folder>/<one folder per series>/<pattern name>
    const QStringList copied = test::FilesBelow(target);
    ASSERT_EQ(copied.size(), k_Pictures) << copied.join(' ').toStdString();
    const QString subFolder = copied.first().section(QLatin1Char('/'), 0, 0);
    std::map<QString, QString> folderOfDay;
    for (const QString &path : copied) {
        EXPECT_EQ(path.section(QLatin1Char('/'), 0, 0), subFolder) << path.toStdString();
        folderOfDay[path.section(QLatin1Char('/'), 2).left(10)] = path.section(QLatin1Char('/'), 1, 1);
    }
    ASSERT_EQ(folderOfDay.size(), 2u) << copied.join(' ').toStdString();
    QStringList seriesFolders{folderOfDay.begin()->second, folderOfDay.rbegin()->second};
    seriesFolders.sort();
    EXPECT_EQ(seriesFolders, QStringList({"100canon", "100canon(1)"}));

    for (size_t i = 0; i < shots.size(); ++i) {
        const TShot &shot = shots[i];
        const QString copy = target + "/" + subFolder + "/" + folderOfDay[shot.Expected.left(10)] + "/" + shot.Expected;
        EXPECT_EQ(test::ReadTestFile(copy), shot.Bytes) << shot.CardName.toStdString() << " -> " << copy.toStdString();
        EXPECT_FALSE(QFile::exists(card + "/" + shot.CardName))
            << "the original stayed: " << shot.CardName.toStdString();
    }

    TImporterDBHelper history(common, SpecialFolders::ProgramFolder());
    ASSERT_TRUE(history.IsOpen());
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_TRUE(history.IsImported(keys[i])) << shots[i].CardName.toStdString();
    EXPECT_EQ(CatalogueRows(common + "/korvane.dat"), k_Pictures);
    EXPECT_EQ(TRegestrySettings().GetLastMediaPath(), target + "/" + subFolder + "/");
}
