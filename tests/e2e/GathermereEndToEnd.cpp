// The importer as a user meets it: started on a card folder under a virtual
// X server, its import question answered with a click on Copy, the closing
// dialog left with Exit. Afterwards the pictures stand in the target folder,
// the import history knows them, the catalogue holds their rows and the
// main program is told where the last import went. Screenshots of the
// window go to <build>/pictures.
#include "database/DbConnection.h"
#include "database/DbQuery.h"
#include "e2e/X11Session.h"
#include "importer/ImporterDBHelper.h"
#include "platform/SpecialFolders.h"
#include "shared/IniRegistry.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

constexpr int k_Pictures = 4;

QString MakeCard()
{
    const QString card = test::MakeTempFolder("CARD");
    QDir().mkpath(card + "/DCIM/100CAMRA");
    for (int i = 0; i < k_Pictures; ++i) {
        QImage image(1600, 1200, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb((x + i * 60) % 256, (y / 5) % 256, 90 + i * 40));
        EXPECT_TRUE(image.save(card + QStringLiteral("/DCIM/100CAMRA/IMG_%1.JPG").arg(4000 + i), "JPG", 90));
    }
    return card;
}

QStringList FilesBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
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

} // namespace

TEST(GathermereEndToEnd, CopiesACardAsAUserDrivesIt)
{
    if (const QString missing = test::X11SessionMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();

    const QString card = MakeCard();
    const QString target = test::MakeTempFolder("Pictures");
    const QString common = SpecialFolders::CommonFolder();
    test::WriteTestFile(common + "/importer.ini", "[MAIN]\nCHECKBOX1=1\n[COPY]\nDeleteAfterCopy=0\nRunSafe=1\n"
                                                  "[FILE_PATTERN]\nCOUNT=1\nVALUE0=[name]\n"
                                                  "[IMPORT_FOLDERS]\nCOUNT=1\nVALUE0=" +
                                                      QFile::encodeName(target) + "\n");

    QProcess importer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    importer.setProcessEnvironment(env);
    importer.setProcessChannelMode(QProcess::ForwardedChannels);
    importer.start(QCoreApplication::applicationDirPath() + "/Gathermere", {card});
    ASSERT_TRUE(importer.waitForStarted(10000));

    // The scan ends with the question whether to copy the new pictures.
    const QString question = test::FindWindow(QStringLiteral("Import"));
    ASSERT_FALSE(question.isEmpty()) << "the import question did not appear";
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

    QStringList expected;
    for (int i = 0; i < k_Pictures; ++i)
        expected << QStringLiteral("DCIM/100CAMRA/IMG_%1.JPG").arg(4000 + i);
    QStringList copied = FilesBelow(target);
    // The sub-folder is today's expansion of the folder pattern.
    ASSERT_EQ(copied.size(), k_Pictures) << copied.join(' ').toStdString();
    const QString subFolder = copied.first().section(QLatin1Char('/'), 0, 0);
    for (QString &path : copied)
        path = path.section(QLatin1Char('/'), 1);
    EXPECT_EQ(copied, expected);
    for (const QString &name : expected)
        EXPECT_EQ(test::ReadTestFile(card + "/" + name), test::ReadTestFile(target + "/" + subFolder + "/" + name));

    TImporterDBHelper history(common, SpecialFolders::ProgramFolder());
    ASSERT_TRUE(history.IsOpen());
    for (const QString &name : expected) {
        const std::optional<TImportKey> key = ImportKeyOf(card + "/" + name);
        ASSERT_TRUE(key);
        EXPECT_TRUE(history.IsImported(*key)) << name.toStdString();
    }
    EXPECT_EQ(CatalogueRows(common + "/korvane.dat"), k_Pictures);
    EXPECT_EQ(TRegestrySettings().GetLastMediaPath(), target + "/" + subFolder + "/");
}
