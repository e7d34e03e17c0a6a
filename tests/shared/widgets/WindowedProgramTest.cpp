/*
 * Checks the start sequence of a windowed program with a fake catalogue module. Start runs
 * RunWindowedProgram once with callbacks for the instance claim and the window, and returns what
 * they saw. The order under test is that the catalogue must open first, then the claim decides
 * whether this start goes on, and only then do the context and the window exist. Afterwards the
 * global pointers must be null again.
 */
#include "shared/widgets/WindowedProgram.h"

#include "support/ModalDialog.h"

#include <QMessageBox>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// A catalogue module whose opening the test decides.
struct TFakeCatalogue
{
    static inline bool Opens = true;
    // Counts over the whole test program, so tests compare it with the value before their own
    // start.
    static inline int Ended = 0;
    TFakeCatalogue() = default;
    ~TFakeCatalogue() { ++Ended; }
    // A copy would add its own destruction to Ended.
    TFakeCatalogue(const TFakeCatalogue &) = delete;
    TFakeCatalogue &operator=(const TFakeCatalogue &) = delete;
    bool IsOpen() const { return Opens; }
    QString ErrorMessage() const { return QStringLiteral("The catalogue file cannot be opened."); }
};

TFakeCatalogue *g_catalogue = nullptr;

// What the start did, seen from the claim and from the window.
struct TRun
{
    bool Claimed = false;
    bool CatalogueDuringClaim = false;
    bool WindowRan = false;
    bool CatalogueDuringWindow = false;
    bool ContextDuringWindow = false;
    QString Shown; // the text of the message shown
    // Differs from 0, 1 and 7, the codes the tests expect.
    int Code = -1;
};

TRun Start(bool opens, InstanceStart::TInstanceStart claimAnswer)
{
    TFakeCatalogue::Opens = opens;
    TRun run;
    if (!opens)
        test::WhenOpen<QMessageBox>([&run](QMessageBox *box) {
            run.Shown = box->text();
            box->reject();
        });
    run.Code = RunWindowedProgram(
        g_catalogue, QStringLiteral("windowed-program-test"),
        [&](TSingleInstanceLock &lock) {
            run.Claimed = lock.Name() == QStringLiteral("windowed-program-test");
            run.CatalogueDuringClaim = g_catalogue != nullptr;
            return claimAnswer;
        },
        [&](TProgramContext &context) {
            run.WindowRan = true;
            run.CatalogueDuringWindow = g_catalogue != nullptr;
            // The global pointers must refer to the context's own objects, not to other instances.
            run.ContextDuringWindow = SyncObj == &context.Lock() && MultiLangObj == &context.Language() &&
                                      FormList == &context.Forms() && ImageCollection != nullptr;
            return 7;
        });
    return run;
}

} // namespace

TEST(WindowedProgram, ACatalogueThatDoesNotOpenIsShownAndEndsTheStart)
{
    const int endedBefore = TFakeCatalogue::Ended;
    const TRun run = Start(false, InstanceStart::TInstanceStart::First);
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Shown, QStringLiteral("The catalogue file cannot be opened."));
    EXPECT_FALSE(run.Claimed) << "the lock is not taken by a start that cannot run";
    EXPECT_FALSE(run.WindowRan);
    EXPECT_EQ(TFakeCatalogue::Ended, endedBefore + 1);
}

TEST(WindowedProgram, ASecondStartHandsOverWithoutAContextOrAWindow)
{
    const int endedBefore = TFakeCatalogue::Ended;
    const TRun run = Start(true, InstanceStart::TInstanceStart::HandedOver);
    EXPECT_EQ(run.Code, 0);
    EXPECT_TRUE(run.Claimed);
    // The module has already been checked for opening, but the global pointer is not set before
    // the claim is decided.
    EXPECT_FALSE(run.CatalogueDuringClaim);
    EXPECT_FALSE(run.WindowRan);
    EXPECT_TRUE(run.Shown.isEmpty());
    // Handing over must still destroy the module, exactly once.
    EXPECT_EQ(TFakeCatalogue::Ended, endedBefore + 1);
    EXPECT_EQ(SyncObj, nullptr);
}

TEST(WindowedProgram, TheFirstStartRunsTheWindowOnTheContextAndEndsIt)
{
    const int endedBefore = TFakeCatalogue::Ended;
    const TRun run = Start(true, InstanceStart::TInstanceStart::First);
    EXPECT_EQ(run.Code, 7) << "the window's exit code is the program's";
    EXPECT_TRUE(run.Claimed);
    EXPECT_TRUE(run.WindowRan);
    EXPECT_TRUE(run.CatalogueDuringWindow);
    EXPECT_TRUE(run.ContextDuringWindow);
    EXPECT_EQ(TFakeCatalogue::Ended, endedBefore + 1);
    EXPECT_EQ(g_catalogue, nullptr);
    EXPECT_EQ(SyncObj, nullptr);
    EXPECT_EQ(ImageCollection, nullptr);
}
