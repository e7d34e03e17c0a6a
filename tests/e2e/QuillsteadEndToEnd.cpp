// The main program as a user meets it: started under a virtual X server with
// its left panel pointed at a folder of new photographs, it catalogues them,
// shows their thumbnails, is resized by hand and closed through its close
// box. Afterwards the catalogue holds the pictures with their shooting
// dates, the process has ended cleanly and the window's settings are stored.
// On a first start, with nothing stored, it catalogues the user's pictures
// folder by itself; two pictures picked by mouse and rated by keyboard are
// then exactly what its rating navigator shows. Screenshots of the window go
// to <build>/pictures.
#include "browser/BrowserMessages.h"
#include "browser/ThumbViewTestSupport.h"
#include "database/DM.h"
#include "database/DbConnection.h"
#include "database/DbQuery.h"
#include "e2e/X11Session.h"
#include "platform/DateTime.h"
#include "platform/MessagePort.h"
#include "platform/RegistryStore.h"
#include "platform/SpecialFolders.h"
#include "shared/IniRegistry.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

using namespace korvane;

namespace {

const QString k_Title = QStringLiteral("Korvane Quillstead 2.02 Beta");
constexpr int k_Photos = 6;

// The shooting date of the n-th photograph, as its camera wrote it.
QDateTime ShotAt(int n)
{
    return QDateTime(QDate(2019, 7, 3 + n), QTime(9 + n, 15 + n, 30));
}

// Camera JPEGs in the folder (made when missing), each with its own shooting
// date; by default a holiday folder in the user's pictures.
QString MakePhotoFolder(const QString &folder = QDir::homePath() + "/Pictures/Holiday")
{
    QDir().mkpath(folder);
    for (int n = 0; n < k_Photos; ++n) {
        const QString path = folder + QStringLiteral("/DSC_%1.JPG").arg(1000 + n);
        EXPECT_TRUE(test::Photo(n, 1600, 1200).save(path, "JPG", 90));
        test::EditMetadata(path, [n](Exiv2::Image &image) {
            Exiv2::ExifData &exif = image.exifData();
            exif["Exif.Image.Make"] = "Lumenar";
            exif["Exif.Image.Model"] = "LX-7";
            exif["Exif.Photo.DateTimeOriginal"] =
                ShotAt(n).toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toStdString();
        });
    }
    return folder;
}

// The catalogue's rating of every live row in the folder, by file name.
std::map<QString, int> RatingsIn(const QString &folder)
{
    std::map<QString, int> rows;
    TDbConnection db;
    if (!db.Open(SpecialFolders::CommonFolder() + "/" + TDM::k_CatalogueFileName, {QStringLiteral("ARCHIV")}))
        return rows;
    TDbQuery query(db, "SELECT FILENAME, FOLDERNAME, RATING FROM ARCHIV WHERE DELETED = 0");
    if (!query.Open())
        return rows;
    for (; !query.Eof(); query.Next())
        if (QDir::cleanPath(query.AsString("FOLDERNAME")) == QDir::cleanPath(folder))
            rows[query.AsString("FILENAME")] = query.AsInteger("RATING");
    return rows;
}

// A click of the left button at a point of the window, with the keys held.
void ClickAt(const QString &window, const QPoint &at, const QStringList &keys = {})
{
    test::Xdo(QStringList{"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y())});
    QThread::msleep(200);
    for (const QString &key : keys)
        test::Xdo({"keydown", key});
    test::Xdo({"click", "1"});
    for (const QString &key : keys)
        test::Xdo({"keyup", key});
    QThread::msleep(200);
}

// The catalogue's shooting date of every live row in the folder, by file name.
std::map<QString, TDateTime> CataloguedIn(const QString &folder)
{
    std::map<QString, TDateTime> rows;
    TDbConnection db;
    if (!db.Open(SpecialFolders::CommonFolder() + "/" + TDM::k_CatalogueFileName, {QStringLiteral("ARCHIV")}))
        return rows;
    TDbQuery query(db, "SELECT FILENAME, FOLDERNAME, EXIFDATETIME, IMAGE_ID FROM ARCHIV WHERE DELETED = 0");
    if (!query.Open())
        return rows;
    for (; !query.Eof(); query.Next())
        if (QDir::cleanPath(query.AsString("FOLDERNAME")) == QDir::cleanPath(folder) && query.AsInteger("IMAGE_ID") > 0)
            rows[query.AsString("FILENAME")] = query.AsFloat("EXIFDATETIME");
    return rows;
}

// Where the picture shows suns: each thumbnail of the photographs has one in
// a colour no part of the window's own furniture has, so this finds the
// thumbnails drawn. A sun is a patch of such pixels of a thumbnail's size;
// the far smaller preview of the scan-progress window does not count. Each
// sun's centre, top to bottom and left to right.
std::vector<QPoint> SunsAt(const QImage &picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const auto isSun = [&](int x, int y) {
        const QRgb c = rgb.pixel(x, y);
        return std::abs(qRed(c) - 255) < 25 && std::abs(qGreen(c) - 220) < 25 && std::abs(qBlue(c) - 90) < 35;
    };
    std::vector<bool> seen(static_cast<size_t>(rgb.width()) * rgb.height());
    std::vector<QPoint> suns;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            if (seen[static_cast<size_t>(y) * rgb.width() + x] || !isSun(x, y))
                continue;
            int size = 0;
            QPoint sum;
            std::vector<QPoint> stack{{x, y}};
            seen[static_cast<size_t>(y) * rgb.width() + x] = true;
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                ++size;
                sum += p;
                for (const QPoint next : {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)}) {
                    if (!rgb.rect().contains(next))
                        continue;
                    const size_t index = static_cast<size_t>(next.y()) * rgb.width() + next.x();
                    if (!seen[index] && isSun(next.x(), next.y())) {
                        seen[index] = true;
                        stack.push_back(next);
                    }
                }
            }
            if (size >= 150)
                suns.push_back(sum / size);
        }
    // Rows of thumbnails, each from the left: the suns of one row differ in
    // height by a pixel or two at most.
    std::sort(suns.begin(), suns.end(), [](const QPoint &a, const QPoint &b) {
        return std::abs(a.y() - b.y()) > 20 ? a.y() < b.y() : a.x() < b.x();
    });
    return suns;
}

int SunsShown(const QImage &picture)
{
    return static_cast<int>(SunsAt(picture).size());
}

// A setting straight from the store (each is a key with a default value):
// whether it was written at all matters, so no getter's default stands in.
std::optional<int> StoredNumber(const QString &name)
{
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(QStringLiteral("\\SOFTWARE\\Korvane\\Quillstead\\Settings\\") + name) ||
        !registry.ValueExists(QString()) || registry.GetDataType(QString()) != TRegistry::rdInteger)
        return std::nullopt;
    return registry.ReadInteger(QString());
}

// Starts the program on the virtual display; its main window's id, empty
// when it did not appear.
QString StartProgram(QProcess &program)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QCoreApplication::applicationDirPath() + "/Quillstead", {});
    if (!program.waitForStarted(10000))
        return QString();
    return test::FindWindow(k_Title);
}

// Closes the window as its close box would; true when the program then
// ended by itself, cleanly.
bool CloseProgram(QProcess &program, const QString &window)
{
    if (!test::RequestClose(window))
        return false;
    if (!program.waitForFinished(120000)) {
        program.kill();
        program.waitForFinished(10000);
        return false;
    }
    return program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

} // namespace

TEST(QuillsteadEndToEnd, AFirstStartCataloguesThePicturesWithNoInputAndTheRatingNavigatorShowsTheTwoRated)
{
    if (const QString missing = test::X11SessionMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    // A user who has never run the program: no settings, no catalogue, and
    // photographs straight in the pictures folder.
    const test::ScopedEnvironment fresh;
    ASSERT_FALSE(QDir::homePath().startsWith(QLatin1String("/tmp/")))
        << "HOME is below /tmp, which the program does not scan: run with TMPDIR elsewhere";
    const QString pictures = MakePhotoFolder(QDir::homePath() + "/Pictures");

    QProcess program;
    const QString window = StartProgram(program);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear; " << test::ShownWindows();
    std::map<QString, TDateTime> rows;
    const bool catalogued = test::WaitUntil([&] {
        rows = CataloguedIn(pictures);
        return rows.size() == k_Photos;
    });
    EXPECT_TRUE(catalogued) << "catalogued " << rows.size() << " of " << k_Photos
                            << " photographs without being asked to";
    test::Screenshot(QStringLiteral("quillstead_e2e_first_start.png"), window);

    // The user picks two pictures, the first by a click and the third by a
    // Ctrl-click, and gives them three stars by the keyboard.
    test::Xdo({"windowsize", window, "1000", "740"});
    // The window takes its new size before its panels are laid out again:
    // the thumbnails stand where they will be clicked once two screenshots
    // half a second apart show them in the same places.
    QImage shot;
    std::vector<QPoint> suns;
    std::vector<QPoint> before;
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            before = suns;
            QThread::msleep(500);
            shot = test::Screenshot(QStringLiteral("quillstead_e2e_rating_before.png"), window);
            suns = SunsAt(shot);
            return shot.size() == QSize(1000, 740) && suns.size() == k_Photos && suns == before;
        },
        60000))
        << suns.size() << " of " << k_Photos << " thumbnails drawn in a " << shot.width() << "x" << shot.height()
        << " screenshot, or still moving";
    ClickAt(window, suns[0]);
    ClickAt(window, suns[2], {QStringLiteral("ctrl")});
    shot = test::Screenshot(QStringLiteral("quillstead_e2e_rating_selected.png"), window);
    const std::vector<QPoint> after = SunsAt(shot);
    ASSERT_TRUE(std::equal(after.begin(), after.end(), suns.begin(), suns.end(), [](const QPoint &a, const QPoint &b) {
        return (a - b).manhattanLength() <= 4;
    })) << "the thumbnails moved while they were clicked";
    test::Xdo({"key", "ctrl+3"});
    const std::map<QString, int> expected = {{"DSC_1000.JPG", 3}, {"DSC_1001.JPG", 0}, {"DSC_1002.JPG", 3},
                                             {"DSC_1003.JPG", 0}, {"DSC_1004.JPG", 0}, {"DSC_1005.JPG", 0}};
    std::map<QString, int> ratings;
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            ratings = RatingsIn(pictures);
            return ratings == expected;
        },
        30000))
        << "the catalogue holds other ratings than the two three-star pictures: " << [&] {
               std::string text;
               for (const auto &[name, rating] : ratings)
                   text += name.toStdString() + "=" + std::to_string(rating) + " ";
               return text;
           }();

    // The rating navigator's page, third from the navigator's bottom; open,
    // it lies below the headers of the first three pages, and its "3" node
    // is its third row.
    ClickAt(window, QPoint(30, shot.height() - 67));
    ClickAt(window, QPoint(30, 226));
    // Exactly the two rated pictures are shown.
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            shot = test::Screenshot(QStringLiteral("quillstead_e2e_rating_navigator.png"), window);
            suns = SunsAt(shot);
            return suns.size() == 2;
        },
        30000))
        << suns.size() << " thumbnails shown for three stars";
    EXPECT_TRUE(CloseProgram(program, window));
}

TEST(QuillsteadEndToEnd, CataloguesAndShowsAFolderAndClosesCleanly)
{
    if (const QString missing = test::X11SessionMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();

    // The program never scans below /tmp, so the test's home must lie elsewhere.
    ASSERT_FALSE(QDir::homePath().startsWith(QLatin1String("/tmp/")))
        << "HOME is below /tmp, which the program does not scan: run with TMPDIR elsewhere";
    const QString folder = MakePhotoFolder();
    {
        // The state a user leaves behind: one panel on the holiday folder, a
        // window that is not maximised; its size is left to the program.
        TRegestrySettings settings;
        settings.SetVisPanels(0);
        settings.SetLeftPath(folder);
        settings.SetMaximized(false);
    }
    ASSERT_FALSE(StoredNumber(QStringLiteral("MainForm\\Width")));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QCoreApplication::applicationDirPath() + "/Quillstead", {});
    ASSERT_TRUE(program.waitForStarted(10000));

    const QString window = test::FindWindow(k_Title);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear; " << test::ShownWindows();

    // A user widens the window as soon as it is there, keeping it on the
    // 1280 by 1024 screen and clear of the scan-progress window, which sits
    // in the screen's bottom-right corner: a part of the window off screen or
    // under another window would not be in the screenshot.
    test::Xdo({"windowsize", window, "1000", "740"});

    std::map<QString, TDateTime> rows;
    const bool catalogued = test::WaitUntil([&] {
        rows = CataloguedIn(folder);
        return rows.size() == k_Photos;
    });
    EXPECT_TRUE(catalogued) << "catalogued " << rows.size() << " of " << k_Photos << " photographs";
    for (int n = 0; n < k_Photos; ++n) {
        const QString name = QStringLiteral("DSC_%1.JPG").arg(1000 + n);
        const auto row = rows.find(name);
        if (row == rows.end()) {
            ADD_FAILURE() << name.toStdString() << " is not in the catalogue";
            continue;
        }
        EXPECT_NEAR(row->second, DateTime::FromQDateTime(ShotAt(n)), 1.0 / 86400) << name.toStdString();
    }

    // Every photograph's thumbnail must be drawn.
    QImage shot;
    const bool shown = test::WaitUntil(
        [&] {
            shot = test::Screenshot(QStringLiteral("quillstead_e2e_main.png"), window);
            return SunsShown(shot) == k_Photos;
        },
        120000);
    EXPECT_TRUE(shown) << SunsShown(shot) << " of " << k_Photos << " thumbnails drawn in a " << shot.width() << "x"
                       << shot.height() << " screenshot of the window";

    ASSERT_TRUE(test::RequestClose(window));
    const bool ended = program.waitForFinished(120000);
    if (!ended) {
        program.kill();
        program.waitForFinished(10000);
    }
    ASSERT_TRUE(ended) << "the program did not end after its window was asked to close";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "the program crashed while closing";
    EXPECT_EQ(program.exitCode(), 0);

    EXPECT_EQ(StoredNumber(QStringLiteral("MainForm\\Width")), 1000);
    EXPECT_EQ(StoredNumber(QStringLiteral("MainForm\\Height")), 740);
    EXPECT_EQ(StoredNumber(QStringLiteral("MainForm\\Maxinized")), 0);
    EXPECT_EQ(StoredNumber(QStringLiteral("VisPanels")), 0);
    TRegestrySettings settings;
    EXPECT_EQ(QDir::cleanPath(settings.GetLeftPath()), QDir::cleanPath(folder));
}

// Logging out, a shutdown or `kill` end the program as File > Exit does: the
// window's settings are stored and its message port is gone.
TEST(QuillsteadEndToEnd, AnEndingSignalClosesItAsFileExitDoes)
{
    if (const QString missing = test::X11SessionMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    // A width no window keeps: whatever is stored afterwards was stored at the end.
    TRegestrySettings().SetMainWidth(1);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QCoreApplication::applicationDirPath() + "/Quillstead", {});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_FALSE(test::FindWindow(k_Title).isEmpty()) << "the main window did not appear; " << test::ShownWindows();
    QList<TPortInfo> ports;
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            ports = TMessagePort::FindByClass(QString::fromLatin1(BrowserMessages::k_ClassName));
            return !ports.isEmpty();
        },
        30000))
        << "the program has no message port";

    program.terminate(); // SIGTERM
    const bool ended = program.waitForFinished(120000);
    if (!ended) {
        program.kill();
        program.waitForFinished(10000);
    }
    ASSERT_TRUE(ended) << "the program did not end on SIGTERM";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "the signal killed the program instead of closing it";
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_GT(StoredNumber(QStringLiteral("MainForm\\Width")).value_or(1), 1);
    EXPECT_FALSE(QFile::exists(ports.first().Address));
}
