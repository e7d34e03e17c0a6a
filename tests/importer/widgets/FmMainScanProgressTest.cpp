// The importer's main window while it scans and names: the count in the state
// label, the strip filling during the walk, the scroll to the oldest picture
// after a newest-first scan, and the progress window for naming a large group.
#include "importer/widgets/FmMain.h"

#include "RecordingPrompts.h"

#include "importer/widgets/FormGlobalProgress.h"
#include "importer/widgets/FormSelectAlgo.h"
#include "importer/widgets/StripView.h"
#include "support/EventPump.h"
#include "support/FakeMountTable.h"
#include "support/TestEnvironment.h"
#include "support/WindowContext.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace korvane;
using test::PumpUntil;

namespace {

// folders camera folders of perFolder small pictures each.
QString MakeCard(int folders, int perFolder)
{
    // MakeCard(6, 30) gives 180 files in 100TEST to 105TEST, numbered from IMG_1000 in each
    // folder. One image is refilled for each file, with the hue moved on by 11 degrees.
    QString card = test::MakeTempFolder("CARD");
    QImage image(24, 16, QImage::Format_RGB32);
    for (int f = 0; f < folders; ++f)
        for (int i = 0; i < perFolder; ++i) {
            const QString path = card + QStringLiteral("/DCIM/%1TEST/IMG_%2.jpg").arg(100 + f).arg(1000 + i);
            QDir().mkpath(QFileInfo(path).path());
            image.fill(QColor::fromHsv((f * 37 + i * 11) % 360, 120, 220));
            EXPECT_TRUE(image.save(path, "JPG"));
        }
    return card;
}

// allWidgets also lists hidden windows, so a progress window that was closed but not destroyed is
// still found. Null means that none exists.
TfmProgress *ProgressWindow()
{
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *progress = qobject_cast<TfmProgress *>(widget))
            return progress;
    return nullptr;
}

class FmMainScanProgress : public ::testing::Test
{
protected:
    // No window is built here: a test writes its settings first and then calls Open.
    void SetUp() override
    {
        m_env = std::make_unique<test::ScopedEnvironment>();
        m_mounts = std::make_unique<test::TFakeMountTable>();
        m_context = test::MakeWindowContext();
    }
    void TearDown() override
    {
        m_window.reset();
        m_context.reset();
        m_mounts.reset();
        m_env.reset();
    }
    void WriteSettings(const QByteArray &main)
    {
        test::WriteTestFile(m_env->DataHome() + "/Korvane/Common/importer.ini", "[MAIN]\n" + main);
    }
    // The window is returned unshown, so a test can attach its watchers before the scan starts. On
    // a second call the new window is built before the old one is destroyed, and references to the
    // old one are then dead.
    TfmMain &Open(const QString &card, const QSize &size = QSize(1000, 700))
    {
        m_window = std::make_unique<TfmMain>(*m_context, QStringList{card}, m_prompts);
        m_prompts.ImportQuestion = test::MarkOnly;
        m_window->resize(size);
        return *m_window;
    }
    // An idle window alone proves nothing, as it is idle before the scan starts too; the count
    // alone could be reached while the walk still runs.
    bool ScanDone(int count) const { return m_window->Strip().ItemCount() == count && !m_window->ScanInProgress(); }

    std::unique_ptr<test::ScopedEnvironment> m_env;
    std::unique_ptr<test::TFakeMountTable> m_mounts;
    std::unique_ptr<TProgramContext> m_context;
    test::TRecordingPrompts m_prompts;
    std::unique_ptr<TfmMain> m_window;
};

} // namespace

TEST_F(FmMainScanProgress, TheCountShowsAndTheStripFillsWhileTheScanRuns)
{
    WriteSettings("CHECKBOX1=1\n");
    TfmMain &window = Open(MakeCard(6, 30));
    QStringList labels;
    int shownDuringScan = 0;
    QTimer watch;
    // With an interval of 0 the timer fires whenever the window lets events through, so its ticks
    // during the scan show that the walk does not block the window.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Ticks before and after the walk are dropped; otherwise the finished strip would raise
        // the maximum to 180 and the upper bound below would fail.
        if (!window.ScanInProgress())
            return;
        labels << window.lblStateStripView->text();
        shownDuringScan = std::max(shownDuringScan, window.svThumb->ItemCount());
        // A slow card: each answer of the window during the walk takes a while.
        QThread::msleep(4);
    });
    watch.start();
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return ScanDone(180); }, 30000));
    watch.stop();

    // Matches a number, three blanks and the slash that begins an absolute path. The closing text,
    // "180 pictures marked", does not match, so a hit comes from the running count.
    const QRegularExpression progress(QStringLiteral("^\\d+   /"));
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const QString &l) {
        return progress.match(l).hasMatch();
    })) << "the count, three blanks and the folder or file";
    EXPECT_GT(shownDuringScan, 0) << "the strip shows pictures before the walk ends";
    EXPECT_LT(shownDuringScan, 180);
    EXPECT_TRUE(window.lblStateStripView->text().startsWith("180 pictures marked"));
    EXPECT_EQ(ProgressWindow(), nullptr) << "no group reaches 200 pictures";
}

TEST_F(FmMainScanProgress, NewestFirstScrollsToTheLastPicture)
{
    const QString card = MakeCard(1, 40);
    for (const bool ascending : {false, true}) {
        // Written before Open, so that each pass builds its window under its own order.
        WriteSettings(ascending ? "SORT_UP=1\n" : "SORT_UP=0\n");
        TfmMain &window = Open(card, QSize(700, 420));
        window.show();
        ASSERT_TRUE(PumpUntil([&] { return ScanDone(40); }));
        // Leaves time for scrolling that follows the end of the scan.
        test::Pump(50);
        TStripView *strip = window.svThumb;
        const std::vector<TStripItemDataObj *> items = window.Strip().Items();
        const QRect view = strip->viewport()->rect();
        // An item counts as shown when its whole rectangle lies in the viewport; one cut off at
        // the edge does not.
        auto shown = [&](const TStripItemDataObj *item) {
            return view.contains(strip->ItemRect(strip->GridItem(item)));
        };
        ASSERT_GT(strip->verticalScrollBar()->maximum(), 0) << "the strip is longer than the window";
        // Both ends are checked: newest first must show the last item and hide the first, oldest
        // first the reverse. On a strip that fits the window both would be visible, hence the
        // assertion on the scroll bar.
        EXPECT_EQ(shown(items.back()), !ascending) << "ascending " << ascending;
        EXPECT_EQ(shown(items.front()), ascending) << "ascending " << ascending;
    }
}

TEST_F(FmMainScanProgress, NamingTwoHundredPicturesShowsTheProgressWindow)
{
    // One group for the whole card.
    WriteSettings("CHECKBOX1=0\n");
    TfmMain &window = Open(MakeCard(1, 200));
    window.show();
    // The window is looked up after the naming is over, which works because it is hidden, not
    // destroyed.
    ASSERT_TRUE(PumpUntil([&] { return ScanDone(200); }, 30000));
    TfmProgress *progress = ProgressWindow();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->Label1->text(), "Naming the pictures...");
    // The bar ends at 100 after 200 pictures, so it does not count single pictures.
    EXPECT_EQ(progress->ProgressBar->value(), 100);
    EXPECT_FALSE(progress->isVisible()) << "closed when the naming is done";
}

namespace {

bool SavePicture(QWidget &widget, const QString &name, const QRect &part = QRect())
{
    // Pending layout and paint events run first, so the grab shows the current state. A null
    // rectangle stands for the whole widget; an empty grab or a failed save gives false.
    QApplication::processEvents();
    const QPixmap shot = part.isNull() ? widget.grab() : widget.grab(part);
    return !shot.isNull() && shot.save(test::PictureFolder() + QStringLiteral("/importer_") + name + ".png");
}

} // namespace

// Pictures under <build>/pictures for anyone to look at: the window while it
// scans, the sort button in both orders, the series selector and the naming
// progress window.
TEST_F(FmMainScanProgress, PicturesOfTheScanSortSeriesAndNamingWindows)
{
    WriteSettings("CHECKBOX1=0\n");
    // Without folder groups the 2 x 110 pictures form one group of 220, enough to bring up the
    // naming window needed at the end. Groups of 110 would stay below 200.
    TfmMain &window = Open(MakeCard(2, 110));
    bool scanShot = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QThread::msleep(3);
        // The three blanks occur in the label while the count is running, so the shot is not taken
        // before the first count is up.
        if (!scanShot && window.ScanInProgress() && window.lblStateStripView->text().contains("   ")) {
            scanShot = SavePicture(window, "main_scanning");
        }
    });
    watch.start();
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return ScanDone(220); }, 30000));
    watch.stop();
    EXPECT_TRUE(scanShot);

    const QRect bar = window.AdvDockPanel1->geometry();
    // The file name comes from the current order, so the shots before and after the click go to
    // different files.
    EXPECT_TRUE(SavePicture(window, window.Controller().SortUp() ? "sort_up" : "sort_down", bar));
    window.gbtnSortClick();
    EXPECT_TRUE(SavePicture(window, window.Controller().SortUp() ? "sort_up" : "sort_down", bar));
    EXPECT_NE(window.gbtnSort->toolTip(), "IMP_SORT_UP");

    window.acSelectAlgo->trigger();
    ASSERT_NE(window.SeriesSelector(), nullptr);
    EXPECT_TRUE(SavePicture(*window.SeriesSelector(), "series_selector"));
    window.SeriesSelector()->close();

    TfmProgress *progress = ProgressWindow();
    ASSERT_NE(progress, nullptr);
    // The naming is long over, so the hidden window is set to 60 by hand to show a bar that is
    // partly filled.
    progress->ProgressBar->setValue(60);
    progress->show();
    EXPECT_TRUE(SavePicture(*progress, "pattern_progress"));
    progress->hide();
}
