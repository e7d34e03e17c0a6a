// The importer's main window started offscreen: what its first ticks do with
// the argument, the restore message of a second start, the removal of the
// source volume, and pictures of the window in two colour schemes.
#include "importer/widgets/FmMain.h"

#include "importer/ImporterInstance.h"
#include "importer/widgets/StripView.h"
#include "platform/MessagePort.h"
#include "shared/IniRegistry.h"
#include "shared/MultiLang.h"
#include "shared/widgets/SlideBar.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QThread>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace korvane;

namespace {

bool PumpUntil(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

void WritePicture(const QString &path, int seed)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 53) % 360, 120, 220));
    ASSERT_TRUE(image.save(path, "JPG"));
}

QString MakeCard(int pictures)
{
    const QString card = test::MakeTempFolder("CARD");
    for (int i = 0; i < pictures; ++i)
        WritePicture(card + QStringLiteral("/DCIM/100TEST/IMG_%1.jpg").arg(1000 + i), i);
    return card;
}

void WriteTable(const QString &path, const QByteArray &text)
{
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    ASSERT_TRUE(file.commit());
}

class FmMainStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_env = std::make_unique<test::ScopedEnvironment>();
        // The window's mount watcher reads the test's table.
        m_mountInfo = test::MakeTempFolder("mounts") + "/mountinfo";
        WriteTable(m_mountInfo, "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n");
        qputenv("KV_MOUNTINFO", QFile::encodeName(m_mountInfo));
        qputenv("KV_MOUNT_POLL_MS", "20");
    }
    void TearDown() override
    {
        qunsetenv("KV_MOUNTINFO");
        qunsetenv("KV_MOUNT_POLL_MS");
        m_env.reset();
    }

    std::unique_ptr<test::ScopedEnvironment> m_env;
    QString m_mountInfo;
};

} // namespace

TEST_F(FmMainStart, FolderArgumentIsScannedWithoutTheChooser)
{
    const QString card = MakeCard(3);
    TfmMain window({card});
    int chooserCalls = 0;
    window.SourceChooser = [&] {
        ++chooserCalls;
        return QString();
    };
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return window.Strip().ItemCount() == 3 && !window.ScanInProgress(); }));
    EXPECT_EQ(chooserCalls, 0);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.gbtnStop->isVisible());
    EXPECT_TRUE(window.acCopyFiles->isEnabled());
    EXPECT_EQ(window.lblStateStripView->text(), "3 / 3");
    EXPECT_FALSE(window.Scheduler().TimerEnabled());
}

TEST_F(FmMainStart, MissingFolderClosesAtOnce)
{
    TfmMain window({test::MakeTempFolder("x") + "/missing", "DEBUG"});
    window.SourceChooser = [] { return QString(); };
    window.show();
    EXPECT_TRUE(PumpUntil([&] { return !window.isVisible(); }));
    EXPECT_EQ(window.Strip().ItemCount(), 0);
}

TEST_F(FmMainStart, NoArgumentOpensTheChooserAndACancelLeavesItEmpty)
{
    TfmMain window({});
    int chooserCalls = 0;
    window.SourceChooser = [&] {
        ++chooserCalls;
        return QString();
    };
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return chooserCalls == 1; }));
    QApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.Strip().ItemCount(), 0);
    EXPECT_TRUE(window.lblStateStripView->text().isEmpty());

    // The chooser's answer is scanned on the next tick.
    const QString card = MakeCard(2);
    window.SourceChooser = [&] { return card; };
    window.gbtnOpen->click();
    ASSERT_TRUE(PumpUntil([&] { return window.Strip().ItemCount() == 2 && !window.ScanInProgress(); }));
    EXPECT_EQ(chooserCalls, 1);
}

TEST_F(FmMainStart, SecondStartsRestoreMessageIsAnsweredOne)
{
    TfmMain window({});
    window.SourceChooser = [] { return QString(); };
    window.show();
    window.showMinimized();
    QApplication::processEvents();
    const QList<TPortInfo> ports =
        TMessagePort::FindByClass(QString::fromUtf8(ImporterInstance::k_MainWindowClassName));
    ASSERT_EQ(ports.size(), 1);
    EXPECT_TRUE(ports.first().Title.startsWith("Korvane Gathermere"));
    EXPECT_EQ(TMessagePort::Send(ports.first().Address, ImporterInstance::k_ImporterRestoreMessage), 1);
    EXPECT_FALSE(window.isMinimized());
    // Other numbers are not the importer's to answer.
    EXPECT_EQ(TMessagePort::Send(ports.first().Address, 0x3892), 0);
}

TEST_F(FmMainStart, RemovalOfTheSourceVolumeClosesOnlyForThatVolume)
{
    const QString card = MakeCard(1);
    const QString stick = test::MakeTempFolder("STICK");
    const QByteArray base = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
    const QByteArray cardLine = "30 1 8:33 / " + QFile::encodeName(card) + " rw - vfat /dev/sdc1 rw\n";
    const QByteArray stickLine = "31 1 8:49 / " + QFile::encodeName(stick) + " rw - vfat /dev/sdd1 rw\n";
    WriteTable(m_mountInfo, base + cardLine + stickLine);

    TfmMain window({card});
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return window.Strip().ItemCount() == 1 && !window.ScanInProgress(); }));

    // Another volume leaves: nothing happens.
    WriteTable(m_mountInfo, base + cardLine);
    QElapsedTimer settle;
    settle.start();
    PumpUntil([&] { return settle.elapsed() > 300; });
    EXPECT_TRUE(window.isVisible());

    WriteTable(m_mountInfo, base);
    EXPECT_TRUE(PumpUntil([&] { return !window.isVisible(); }));
}

TEST_F(FmMainStart, ASourceBelowTheVolumeStaysWhenTheVolumeLeaves)
{
    const QString card = MakeCard(1);
    const QByteArray base = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
    WriteTable(m_mountInfo, base + "30 1 8:33 / " + QFile::encodeName(card) + " rw - vfat /dev/sdc1 rw\n");
    TfmMain window({card + "/DCIM"});
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return window.Strip().ItemCount() == 1 && !window.ScanInProgress(); }));
    WriteTable(m_mountInfo, base);
    QElapsedTimer settle;
    settle.start();
    PumpUntil([&] { return settle.elapsed() > 300; });
    EXPECT_TRUE(window.isVisible());
}

TEST_F(FmMainStart, RunningDisablesEveryStripCommandButStop)
{
    TfmMain window({});
    window.SourceChooser = [] { return QString(); };
    window.show();
    QApplication::processEvents();
    window.SetRunning(true);
    for (QAction *action : {window.acMarkAll, window.acUnmarkAll, window.acMarkNew, window.acReload, window.acOptions,
                            window.acCopyFiles, window.acDeleteImageFile, window.acRenameFile})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_FALSE(window.gbtnOpen->isEnabled());
    EXPECT_FALSE(window.btnCopy->isEnabled());
    EXPECT_TRUE(window.gbtnStop->isVisible());
    EXPECT_TRUE(window.gbtnStop->isEnabled());
    window.SetRunning(false);
    EXPECT_TRUE(window.acCopyFiles->isEnabled());
    EXPECT_FALSE(window.gbtnStop->isVisible());
}

class FmMainPictures : public FmMainStart, public ::testing::WithParamInterface<int>
{
};

TEST_P(FmMainPictures, MainWindowWithAStrip)
{
    TImporterRegestrySettings().SetColorScheme(GetParam());
    const QString card = MakeCard(6);
    TfmMain window({card});
    window.resize(980, 560);
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return window.Strip().ItemCount() == 6 && !window.ScanInProgress(); }));
    // Let the loader bring the thumbnails, so the picture shows them.
    int loaded = 0;
    QObject::connect(window.svThumb, &TStripView::ItemLoadedNotify, [&] { ++loaded; });
    PumpUntil([&] { return loaded >= 6; }, 5000);
    QApplication::processEvents();
    const QString folder = QCoreApplication::applicationDirPath() + "/../pictures";
    QDir().mkpath(folder);
    const char *names[] = {"classic", "blue", "silver", "olive"};
    const QString path = folder + QStringLiteral("/importer_main_%1.png").arg(names[GetParam() & 3]);
    EXPECT_TRUE(window.grab().save(path));
    EXPECT_EQ(window.btnCopy->width(), 250);
    EXPECT_GE(window.Slider->x(), window.AdvToolBar1->geometry().right());
}

INSTANTIATE_TEST_SUITE_P(Schemes, FmMainPictures, ::testing::Values(1, 0));

TEST_F(FmMainStart, SettingsFileDecidesTheFolderGroups)
{
    const QString card = MakeCard(2);
    WritePicture(card + "/DCIM/101TEST/IMG_2000.jpg", 7);
    WritePicture(card + "/DCIM/101TEST/IMG_2001.jpg", 8);
    for (const bool keepFolders : {true, false}) {
        test::WriteTestFile(m_env->DataHome() + "/Korvane/Common/importer.ini",
                            keepFolders ? "[MAIN]\nCHECKBOX1=1\n" : "[MAIN]\nCHECKBOX1=0\n");
        TfmMain window({card});
        window.show();
        ASSERT_TRUE(PumpUntil([&] { return window.Strip().ItemCount() == 4 && !window.ScanInProgress(); }));
        EXPECT_EQ(window.Options().KeepFolders, keepFolders);
        EXPECT_EQ(window.Strip().GroupCount(), keepFolders ? 2 : 1);
    }
}
