/*
 * Tests three parts of the browser window that work apart from each other: which folder texts
 * received in a message are accepted, how panel modes are stored and folders carried to a newly
 * shown panel, and how long the scan indicator stays on. The first two compare tables or settings
 * with expected values. The indicator depends on a timer, so its test has to run the event loop
 * itself.
 */
#include "browser/BrowserMessages.h"
#include "browser/PanelLayout.h"
#include "browser/ScanIndicator.h"
#include "shared/IniRegistry.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(BrowserMessages, OnlyAbsoluteExistingFoldersWithoutControlCharactersPass)
{
    const QString root = test::MakeTempFolder(QStringLiteral("msg"));
    QDir().mkpath(root + QStringLiteral("/Card/DCIM"));
    test::WriteTestFile(root + QStringLiteral("/file.jpg"), "x");
    struct TCase
    {
        QString Text;
        QString Expected; // empty: refused
    } cases[] = {
        {root + QStringLiteral("/Card"), root + QStringLiteral("/Card/")},
        {root + QStringLiteral("/Card/"), root + QStringLiteral("/Card/")},
        {root + QStringLiteral("/Card/DCIM/../DCIM"), root + QStringLiteral("/Card/DCIM/")},
        {QStringLiteral("Card"), QString()},               // relative
        {QStringLiteral("E:"), QString()},                 // a drive letter is no path here
        {root + QStringLiteral("/missing"), QString()},    // gone
        {root + QStringLiteral("/file.jpg"), QString()},   // not a folder
        {root + QStringLiteral("/Card\n/etc"), QString()}, // control characters
        {root + QStringLiteral("/Card") + QChar(0x1b), QString()},
        {QString(), QString()},
    };
    // An accepted folder comes back cleaned and with one closing slash, so "/Card/DCIM/../DCIM"
    // gives "/Card/DCIM/". A refusal holds no value, which value_or turns into the empty text of
    // the table.
    for (const TCase &c : cases) {
        const std::optional<QString> folder = BrowserMessages::CheckedFolder(c.Text);
        EXPECT_EQ(folder.value_or(QString()), c.Expected) << qPrintable(c.Text);
    }
}

// Modes 1 to 3 are stored as 0 to 2, and an unknown mode is stored as 2. Reading back adds one,
// while a stored value outside 0 to 2 gives mode 0.
TEST(PanelLayout, ModesAndStoredValues)
{
    const int modes[][2] = {{1, 0}, {2, 1}, {3, 2}, {0, 2}, {7, 2}};
    for (const auto &m : modes)
        EXPECT_EQ(PanelLayout::VisPanelsForMode(m[0]), m[1]) << m[0];
    const int stored[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {-1, 0}, {65535, 0}};
    for (const auto &s : stored)
        EXPECT_EQ(PanelLayout::ModeForVisPanels(s[0]), s[1]) << s[0];
    // 50 is the smallest tree width: 30 is raised to it and 51 stays.
    EXPECT_EQ(PanelLayout::StoredTreeWidth(30), 50);
    EXPECT_EQ(PanelLayout::StoredTreeWidth(50), 50);
    EXPECT_EQ(PanelLayout::StoredTreeWidth(51), 51);
}

// Mode 1 shows the left panel, 2 the right, and 3 both. Going from 1 to 2 copies nothing; going to
// 3 gives the panel that was hidden the folder of the one that was visible.
TEST(PanelLayout, TheNewPanelOpensTheFolderOfTheVisibleOne)
{
    test::ScopedEnvironment env;
    TRegestrySettings settings;
    settings.SetLeftPath(QStringLiteral("/left/"));
    settings.SetRightPath(QStringLiteral("/right/"));
    PanelLayout::CopyVisibleFolder(settings, 1, 2);
    EXPECT_EQ(settings.GetRightPath(), QStringLiteral("/right/"));
    PanelLayout::CopyVisibleFolder(settings, 1, 3);
    EXPECT_EQ(settings.GetRightPath(), QStringLiteral("/left/"));
    settings.SetRightPath(QStringLiteral("/right/"));
    PanelLayout::CopyVisibleFolder(settings, 2, 3);
    EXPECT_EQ(settings.GetLeftPath(), QStringLiteral("/right/"));
}

// Spins the event loop until the condition holds or the time is up.
template <class TCondition> bool WaitFor(TCondition condition, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more after the loop, so a condition met in the last round counts even if the time
    // ran out.
    return condition();
}

TEST(ScanIndicator, ABurstOfNoticesKeepsItOnUntilTheDelayAfterTheLast)
{
    TScanIndicator indicator;
    indicator.SetDelay(1000);
    QList<bool> changes;
    QObject::connect(&indicator, &TScanIndicator::Changed, [&](bool on) { changes << on; });
    indicator.Notice();
    EXPECT_TRUE(indicator.Spinning());
    // The second notice comes before the delay is up; by the check the first
    // delay has run out, the second has not: it must still spin.
    QThread::msleep(600);
    indicator.Notice();
    // The check falls about 1200 ms after the first notice and 600 ms after the second, between
    // their ends at 1000 and 1600 ms. Sleeping runs no timers, so an expired one would act in
    // processEvents.
    QThread::msleep(600);
    QCoreApplication::processEvents();
    EXPECT_TRUE(indicator.Spinning());
    EXPECT_TRUE(WaitFor([&] { return !indicator.Spinning(); }, 5000));
    // The second notice reports no further change, because the indicator was already on.
    EXPECT_EQ(changes, (QList<bool>{true, false}));
}

} // namespace
} // namespace korvane
