/*
 * Tests the floating information window and its variant that holds the program-wide lock. The
 * plain window is checked for its remembered size, its rating, rotation and section buttons, and
 * the way it disables its owner while unpinned. The variant takes the lock when shown and gives it
 * up when hidden, closed or freed, and it calls the editor and viewer through a fake set of
 * actions. Since the lock belongs to the context, the tests ask a second thread whether it is
 * free.
 */
#include "shared/widgets/HintForm.h"
#include "shared/IniRegistry.h"
#include "shared/ProgramContext.h"
#include "shared/widgets/HintFormMy.h"
#include "shared/widgets/InfoFrame.h"
#include "support/FakeInfoWindowActions.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <QFile>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include <thread>

using namespace korvane;
using namespace korvane::test;

namespace {

// True when another thread cannot take the program-wide lock now.
bool LockedElsewhere(TSyncObj &sync)
{
    // The thread gives back at once what it got, so asking leaves the lock as it was. The join
    // comes before the result is read, so the flag needs no guard of its own.
    bool got = false;
    std::thread other([&] {
        got = sync.TryLockFolderLists();
        if (got)
            sync.UnlockFolderLists();
    });
    other.join();
    return !got;
}

class HintWindows : public ::testing::Test
{
protected:
    // The order of members matters: the environment exists before the context is built and
    // outlives it, and m_sync refers into the context.
    ScopedEnvironment m_env;
    TProgramContext m_context;
    TSyncObj &m_sync = m_context.Lock();
};

} // namespace

TEST_F(HintWindows, SizeComesFromTheSettingsAndGoesBack)
{
    {
        const TfmHint importer(nullptr, TfmHint::ssImporter);
        EXPECT_EQ(importer.size(), QSize(620, 720)); // the importer's own defaults
    }
    // A second environment keeps the importer's window above from influencing the sizes checked
    // next.
    ScopedEnvironment fresh;
    {
        TfmHint hint;
        EXPECT_EQ(hint.size(), QSize(400, 600));
        // This window is neither shown nor closed, yet the next one opens at 450 x 520, so keeping
        // the size does not depend on a close event.
        hint.resize(450, 520);
    }
    TfmHint again;
    EXPECT_EQ(again.size(), QSize(450, 520));
}

TEST_F(HintWindows, RatingClosesAnUnpinnedWindowFirst)
{
    TfmHint hint;
    QWidget owner;
    hint.OwnerForm = &owner;
    std::vector<std::pair<int, bool>> rated; // rating, window still visible
    // Visibility is noted inside the callback, as afterwards it could not be told whether the
    // window closed before or after the rating was passed on.
    hint.OnRate = [&](int rating) { rated.emplace_back(rating, hint.isVisible()); };
    std::vector<bool> rotated;
    hint.OnRotate = [&](bool clockwise) { rotated.push_back(clockwise); };

    hint.show();
    // While unpinned, the shown window keeps its owner disabled, so each way of closing it has to
    // enable the owner again.
    hint.SetPinned(false);
    EXPECT_FALSE(owner.isEnabled());
    hint.GlBtnR4->click();
    ASSERT_EQ(rated.size(), 1u);
    EXPECT_EQ(rated[0], std::make_pair(4, false));
    EXPECT_TRUE(owner.isEnabled()); // closing gave the owner back

    hint.show();
    hint.gbtnPin->click();
    EXPECT_TRUE(hint.Pinned());
    // Pinned, the window stays open for the same kind of click, so the pair now ends in true.
    hint.GlBtnR0->click();
    hint.GlBtnR90plus->click();
    EXPECT_EQ(rated.back(), std::make_pair(0, true));
    EXPECT_EQ(rotated, std::vector<bool>({true}));
    EXPECT_TRUE(hint.isVisible());

    // Closing also drops the pin, so the next show starts unpinned.
    hint.gbtnCloseWin->click();
    EXPECT_FALSE(hint.isVisible());
    EXPECT_FALSE(hint.Pinned());
}

TEST_F(HintWindows, SectionButtonsScrollTheFrame)
{
    const QString path = MakeTempFolder("hint") + "/pier.jpg";
    WriteTestFile(path, MakeJpeg(64, 48));
    TfmHint hint;
    hint.SetFileName(path);
    hint.SetThumbnail(UprightPattern(64, 48));
    hint.show();
    hint.RefreshLayout();
    hint.gbExif->click();
    EXPECT_EQ(hint.GetSection(), 4);
    EXPECT_TRUE(hint.gbExif->isChecked());
    // Choosing a section in code moves the checked state just as a click does, and the button
    // checked before is released.
    hint.SelectSection(2);
    EXPECT_TRUE(hint.gbHistogram->isChecked());
    EXPECT_FALSE(hint.gbExif->isChecked());
    EXPECT_EQ(hint.lbFileName->text(), "pier.jpg");
}

TEST_F(HintWindows, CatalogueLockHeldOnlyWhileShown)
{
    test::TFakeInfoWindowActions actions;
    // Created on the heap so that it can be freed while still shown, the last case below.
    auto *hint = new TfmHintMy(actions);
    EXPECT_FALSE(LockedElsewhere(m_sync));
    hint->show();
    EXPECT_TRUE(hint->HoldsCatalogueLock());
    EXPECT_TRUE(LockedElsewhere(m_sync));
    hint->hide(); // hidden without closing
    EXPECT_FALSE(LockedElsewhere(m_sync));
    hint->show();
    hint->close();
    EXPECT_FALSE(LockedElsewhere(m_sync));
    hint->show();
    // Were the second show to take the lock again, the single release on delete would leave it
    // held and the last check would fail.
    hint->show(); // shown twice, still one hold
    EXPECT_TRUE(LockedElsewhere(m_sync));
    delete hint; // freed while shown
    EXPECT_FALSE(LockedElsewhere(m_sync));
}

TEST_F(HintWindows, EditorRunsUnderTheLockAndViewingDropsACopy)
{
    const QString dir = MakeTempFolder("hint");
    const QString copy = dir + "/qsvt_temp_0042.jpg";
    WriteTestFile(copy, MakeJpeg(32, 24));
    test::TFakeInfoWindowActions actions;
    TfmHintMy hint(actions);
    hint.ItemId = 42;
    // Both flags start at the opposite of what is expected, so a callback that never ran would
    // fail the checks.
    bool lockedDuringEdit = false, visibleDuringEdit = true;
    int editedId = 0;
    actions.IptcEditor = [&](const QString &file, int id) {
        lockedDuringEdit = LockedElsewhere(m_sync);
        visibleDuringEdit = hint.isVisible();
        editedId = id;
        return file == copy;
    };
    hint.SetFileName(copy);
    hint.show();
    hint.EditIptc();
    EXPECT_TRUE(lockedDuringEdit);
    EXPECT_FALSE(visibleDuringEdit); // unpinned: closed before the editor
    // The window is closed by now, so it is not handed over as the editor's owner; the pinned case
    // below passes it.
    EXPECT_EQ(actions.IptcOwner, nullptr);
    EXPECT_EQ(editedId, 42);
    EXPECT_FALSE(LockedElsewhere(m_sync));

    // A pinned window stays open on top of everything: the editor must be
    // its own dialog, or the window would hide it.
    hint.SetPinned(true);
    hint.show();
    hint.EditIptc();
    EXPECT_TRUE(visibleDuringEdit);
    EXPECT_EQ(actions.IptcOwner, &hint);
    hint.SetPinned(false);

    QString viewed;
    actions.Viewer = [&](const QString &file) {
        viewed = file;
        return true;
    };
    hint.show();
    hint.ViewImage();
    EXPECT_EQ(viewed, copy);
    EXPECT_FALSE(hint.isVisible());
    EXPECT_FALSE(QFile::exists(copy));
}
