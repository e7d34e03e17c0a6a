// The importer's main window built as the program builds it, driven command
// by command: every action, tool-bar button, pop-up entry and shortcut of the
// window reaches its handler and changes what it should.
#include "importer/widgets/ImporterComposition.h"

#include "CardPictures.h"
#include "RecordingPrompts.h"

#include "importer/widgets/AdvHintForm.h"
#include "importer/widgets/FmMain.h"
#include "importer/widgets/FormSelectAlgo.h"
#include "importer/widgets/StripView.h"
#include "platform/ProcessStart.h"
#include "platform/RegistryStore.h"
#include "shared/IniRegistry.h"
#include "shared/widgets/SlideBar.h"
#include "shared/widgets/vqz_messages.h"
#include "support/EventPump.h"
#include "support/FakeMountTable.h"
#include "support/TestEnvironment.h"
#include "support/WindowContext.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace korvane;
using test::PumpUntil;

namespace {

// A key as the focused widget of the window receives it; shortcuts are
// offered the key before the widget sees it.
void PressKey(QWidget *target, const QKeySequence &keys)
{
    // Takes the first combination only, so a sequence of several strokes is not played in full.
    const QKeyCombination combination = keys[0];
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    QApplication::sendEvent(target, &release);
}

// Serves widgets without a click() of their own, such as the path label. Press and release both
// land in the middle; the release names the left button as its cause but reports no button as
// still held. Both events are delivered before the function returns.
void LeftClick(QWidget *widget)
{
    const QPointF pos(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, pos, widget->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, widget->mapToGlobal(pos), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// The whole importer window over a temporary card of three pictures, with recorded prompts in
// place of dialogs. SetUp returns only when the first scan and the loading of thumbnails are over,
// so tests work by index on a strip at rest. Marks and selection are separate states here: marks
// decide what is imported, the selection decides what commands such as rotating act on.
class ImporterComposition : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_env = std::make_unique<test::ScopedEnvironment>();
        m_mounts = std::make_unique<test::TFakeMountTable>();
        m_context = test::MakeWindowContext();
        m_card = test::MakeTempFolder("CARD");
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(test::WriteHalfRedPicture(m_card + QStringLiteral("/DCIM/100TEST/IMG_%1.jpg").arg(1000 + i)));
        auto prompts = std::make_unique<test::TRecordingPrompts>();
        // The composition takes ownership below; this plain pointer stays usable until m_importer
        // is reset.
        m_prompts = prompts.get();
        // Has to be set before Show, since the first scan ends with this question.
        m_prompts->ImportQuestion = [](TfrmMessageCopy &) { return 2; };
        m_importer = std::make_unique<TImporterComposition>(*m_context, QStringList{m_card}, std::move(prompts));
        Window().resize(1000, 700);
        m_importer->Show();
        // Show returns before the scan is done. The count alone is not enough: three items can be
        // present while the scan is still finishing.
        ASSERT_TRUE(PumpUntil([&] { return Strip().ItemCount() == 3 && !Window().ScanInProgress(); }));
        ASSERT_TRUE(PumpUntil([&] { return Window().svThumb->LoaderIdle(); }));
    }
    void TearDown() override
    {
        // Takes things down in the reverse of the order they were built in; the importer holds on
        // to the context it was given, so it goes first.
        m_importer.reset();
        m_context.reset();
        m_mounts.reset();
        m_env.reset();
    }

    TfmMain &Window() const { return m_importer->Window(); }
    const TStripModel &Strip() const { return Window().Strip(); }
    TStripItemDataObj *Item(int index) const { return Strip().Items().at(static_cast<size_t>(index)); }

    // Replaces the selection instead of adding to it; an empty list leaves nothing selected.
    void Select(std::initializer_list<int> indexes)
    {
        Window().svThumb->ClearSelection();
        for (int i : indexes)
            Window().svThumb->SetSelected(Window().svThumb->GridItem(Item(i)), true);
    }
    std::set<int> Selected() const
    {
        std::set<int> selected;
        for (int i = 0; i < Strip().ItemCount(); ++i)
            if (Window().svThumb->GridItem(Item(i))->Selected())
                selected.insert(i);
        return selected;
    }
    // Sets every item one way or the other, so a mark not named in the set is removed.
    void SetChecked(const std::set<int> &checked)
    {
        for (int i = 0; i < Strip().ItemCount(); ++i)
            Window().svThumb->SetChecked(Item(i), checked.contains(i));
    }
    // Reads the marks from the model although SetChecked goes through the view, so a mark that
    // stays in the view alone would not be counted.
    std::set<int> Checked() const
    {
        std::set<int> checked;
        for (int i = 0; i < Strip().ItemCount(); ++i)
            if (Strip().IsChecked(Item(i)))
                checked.insert(i);
        return checked;
    }
    // Asks the file and not the thumbnail. QImageReader::size() ignores an orientation tag, so a
    // changed size means that the stored picture itself was turned.
    QSize PictureSize(int index) const { return QImageReader(Item(index)->Path).size(); }

    std::unique_ptr<test::ScopedEnvironment> m_env;
    std::unique_ptr<test::TFakeMountTable> m_mounts;
    std::unique_ptr<TProgramContext> m_context;
    QString m_card;
    test::TRecordingPrompts *m_prompts = nullptr;
    std::unique_ptr<TImporterComposition> m_importer;
};

} // namespace

// The window the program shows is the one its composition builds, and its
// questions are the composition's.
TEST_F(ImporterComposition, BuildsTheProgramsWindowWithItsQuestions)
{
    EXPECT_TRUE(Window().isVisible());
    // Compares addresses: the composition has to use the very object it was handed.
    EXPECT_EQ(&m_importer->Prompts(), m_prompts);
    EXPECT_TRUE(m_prompts->Asked.contains("import")) << "the question after the scan went through the prompts";
}

// Each command as the user reaches it: the action, its tool-bar button and
// its pop-up entry, each time from the same starting marks and selection.
TEST_F(ImporterComposition, EveryCommandReachesItsHandler)
{
    TfmMain &w = Window();
    const auto entry = [&w](QAction *action) {
        // The pop-up entry is the action itself: the menu shows and runs it.
        EXPECT_TRUE(w.AdvPopupMenu1->actions().contains(action)) << action->objectName().toStdString();
        return action;
    };
    // One way to reach one command. The marks and the selection are set before invoke, and check
    // follows without running the event loop, so the effect has to be there when invoke returns.
    struct Case
    {
        const char *command;
        std::set<int> checked;
        std::set<int> selected;
        std::function<void()> invoke;
        std::function<void()> check;
    };
    // All rows share one window and one card, so changes to the pictures carry over and the order
    // matters. The clockwise turn leaves picture 0 at 48 by 64, and the next row expects the
    // opposite turn to bring back 64 by 48. In the same way acMirror starts from the orientation 2
    // that acFlip left on picture 1.
    const Case cases[] = {
        {"acSelectAll",
         {},
         {1},
         [&] { w.acSelectAll->trigger(); },
         [&] {
             // The extra parentheses around the set keep the macro from taking its commas as
             // separate arguments.
             EXPECT_EQ(Selected(), (std::set<int>{0, 1, 2}));
         }},
        {"acSelectAll entry",
         {},
         {},
         [&] { entry(w.acSelectAll)->trigger(); },
         [&] {
             EXPECT_EQ(Selected(), (std::set<int>{0, 1, 2}));
         }},
        {"acUnselectAll entry",
         {},
         {0, 2},
         [&] { entry(w.acUnselectAll)->trigger(); },
         [&] { EXPECT_TRUE(Selected().empty()); }},
        {"acInvertSelected entry",
         {},
         {0},
         [&] { entry(w.acInvertSelected)->trigger(); },
         [&] {
             // Picture 0 was selected, so the inverse is the other two.
             EXPECT_EQ(Selected(), (std::set<int>{1, 2}));
         }},
        {"acMarkAll button",
         {1},
         {},
         [&] { w.AdvGlowBtnCheckAll->click(); },
         [&] {
             EXPECT_EQ(Checked(), (std::set<int>{0, 1, 2}));
         }},
        {"acMarkAll entry",
         {},
         {},
         [&] { entry(w.acMarkAll)->trigger(); },
         [&] {
             EXPECT_EQ(Checked(), (std::set<int>{0, 1, 2}));
         }},
        {"acUnmarkAll button",
         {0, 1, 2},
         {},
         [&] { w.AdvGlowBtnUncheckAll->click(); },
         [&] { EXPECT_TRUE(Checked().empty()); }},
        {"acUnmarkAll entry",
         {0, 2},
         {},
         [&] { entry(w.acUnmarkAll)->trigger(); },
         [&] { EXPECT_TRUE(Checked().empty()); }},
        // A card the history has not seen: every picture is new.
        {"acMarkNew button",
         {},
         {},
         [&] { w.gbtnMarkNew->click(); },
         [&] {
             EXPECT_EQ(Checked(), (std::set<int>{0, 1, 2}));
         }},
        {"acMarkNew entry",
         {1},
         {},
         [&] { entry(w.acMarkNew)->trigger(); },
         [&] {
             EXPECT_EQ(Checked(), (std::set<int>{0, 1, 2}));
         }},
        {"acMarkSelected entry",
         {0},
         {2},
         [&] { entry(w.acMarkSelected)->trigger(); },
         [&] {
             // Marking adds to what is there: picture 0 keeps its mark and the selected picture 2
             // gains one.
             EXPECT_EQ(Checked(), (std::set<int>{0, 2}));
         }},
        {"acUnMarkSelected entry",
         {0, 1, 2},
         {1},
         [&] { entry(w.acUnMarkSelected)->trigger(); },
         [&] {
             // Only the selected picture 1 loses its mark.
             EXPECT_EQ(Checked(), (std::set<int>{0, 2}));
         }},
        {"acFlip", {}, {1}, [&] { w.acFlip->trigger(); }, [&] { EXPECT_EQ(Item(1)->Orientation, 2); }},
        {"acMirror entry", {}, {1}, [&] { entry(w.acMirror)->trigger(); }, [&] { EXPECT_EQ(Item(1)->Orientation, 3); }},
        {"acRotateClock entry",
         {},
         {0},
         [&] { entry(w.acRotateClock)->trigger(); },
         [&] { EXPECT_EQ(PictureSize(0), QSize(48, 64)); }},
        {"acRotateCntr entry",
         {},
         {0},
         [&] { entry(w.acRotateCntr)->trigger(); },
         [&] { EXPECT_EQ(PictureSize(0), QSize(64, 48)); }},
        {"acEditIPTC entry",
         {},
         {0},
         [&] { entry(w.acEditIPTC)->trigger(); },
         [&] { EXPECT_EQ(m_prompts->Asked.last(), "iptc"); }},
        {"acDeleteImageFile entry",
         {},
         {2},
         [&] { entry(w.acDeleteImageFile)->trigger(); },
         [&] {
             // The list is cleared before each row, so the last entry can only come from this
             // command.
             EXPECT_EQ(m_prompts->Asked.last(), "IMP_FILE_DEL_CONFIRM");
             EXPECT_EQ(Strip().ItemCount(), 3) << "answered No";
         }},
        {"acFileInfo entry",
         {},
         {1},
         [&] { entry(w.acFileInfo)->trigger(); },
         [&] {
             // A failed ASSERT leaves only this lambda, which is enough to keep the lines below
             // from using a null window; the loop goes on with the next row.
             ASSERT_NE(w.InfoWindow(), nullptr);
             EXPECT_TRUE(w.InfoWindow()->isVisible());
             EXPECT_EQ(w.InfoWindow()->GetFileName(), Item(1)->Path);
             w.InfoWindow()->close();
         }},
        {"acFileView entry",
         {},
         {1},
         [&] { entry(w.acFileView)->trigger(); },
         [&] { EXPECT_EQ(m_prompts->Asked.last(), "IMP_NO_VIEWER"); }},
        {"acSelectAlgo entry",
         {},
         {},
         [&] { entry(w.acSelectAlgo)->trigger(); },
         [&] {
             ASSERT_NE(w.SeriesSelector(), nullptr);
             EXPECT_TRUE(w.SeriesSelector()->isVisible());
             // Centres are whole pixels, so halving an odd size can shift them. The limit of 2 is
             // the sum over both axes: one pixel off in each direction still passes.
             EXPECT_LE((w.SeriesSelector()->frameGeometry().center() - w.frameGeometry().center()).manhattanLength(), 2)
                 << "centred over the importer";
             EXPECT_TRUE(w.SeriesSelector()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
             // Closed again so that a window which stays on top does not cover the importer for
             // the rows that follow.
             w.SeriesSelector()->close();
         }},
        {"acOptions button",
         {},
         {},
         [&] { w.gbtnOptions->click(); },
         [&] { EXPECT_EQ(m_prompts->Asked.last(), "options"); }},
        {"lblPath click",
         {0},
         {},
         [&] { LeftClick(w.lblPath); },
         [&] { EXPECT_EQ(m_prompts->Asked.last(), "options"); }},
        {"acCopyFiles with nothing marked",
         {},
         {},
         [&] { w.acCopyFiles->trigger(); },
         [&] { EXPECT_EQ(m_prompts->Asked.last(), "IMP_MES_NOT_MARK_FILE_TO_IMPORT"); }},
        {"gbtnOpen", {}, {}, [&] { w.gbtnOpen->click(); }, [&] { EXPECT_EQ(m_prompts->Asked.last(), "source"); }},
        // Renaming and moving have no handler: their entries change nothing.
        {"acRenameFile",
         {0},
         {0},
         [&] { w.acRenameFile->trigger(); },
         [&] {
             EXPECT_TRUE(m_prompts->Asked.isEmpty());
             EXPECT_TRUE(QFileInfo::exists(Item(0)->Path));
         }},
        {"acMoveFiles",
         {0},
         {0},
         [&] { w.acMoveFiles->trigger(); },
         [&] {
             EXPECT_TRUE(m_prompts->Asked.isEmpty());
             EXPECT_TRUE(QFileInfo::exists(Item(0)->Path));
         }},
    };
    // Answers that leave the card as it is: No to deleting, Cancel to the
    // options and the IPTC editor, no source chosen.
    m_prompts->AnswerMessage = [](const TPromptMessage &) { return int(mrNo); };
    m_prompts->OptionsQuestion = [](TfrmOptions &) { return 2; };
    m_prompts->IptcQuestion = [](TfmEditIPTC &) { return int(mrCancel); };
    m_prompts->SourceChooser = [] { return QString(); };
    // Without a viewer program or a desktop opener a double click says so.
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(TRegestrySettings::SettingsKey() + "\\ViewerPath", true));
    // The folder is new and nothing is put in it, so this path names a program that does not
    // exist.
    registry.WriteString(QString(), test::MakeTempFolder("noviewer") + "/KorvaneViewer");
    // Belongs to the whole process and not to this window, which is why it is set back after the
    // loop.
    ProcessStart::SetDocumentOpenerProgram(QStringLiteral("/nonexistent/opener"));

    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        // The rows use indexes 0 to 2, so the test stops here if an earlier row changed the number
        // of pictures.
        ASSERT_EQ(Strip().ItemCount(), 3);
        SetChecked(c.checked);
        Select({});
        for (int i : c.selected)
            w.svThumb->SetSelected(w.svThumb->GridItem(Item(i)), true);
        // Cleared after the marks and the selection are set, so that only what the command itself
        // asks is counted.
        m_prompts->Asked.clear();
        c.invoke();
        c.check();
    }
    ProcessStart::SetDocumentOpenerProgram(QStringLiteral("xdg-open"));
}

// The rest of the tool bar and the window: the sort button, the slider, the
// reload button, the Copy button's run through to its end, and Stop.
TEST_F(ImporterComposition, SortSliderReloadStopAndCopyReachTheirHandlers)
{
    TfmMain &w = Window();
    // The starting direction is read and not assumed; the check is only that a click turns it
    // round.
    const bool ascending = w.Controller().SortUp();
    w.gbtnSort->click();
    EXPECT_NE(w.Controller().SortUp(), ascending);

    w.Slider->SetPosition(200);
    // The position is the edge of a cell in pixels: 200 gives cells of 200 by 200.
    EXPECT_EQ(w.svThumb->CellSize(), QSize(200, 200));

    // Reloading rescans the card, which ends with the import question, and
    // keeps the marks.
    SetChecked({1});
    m_prompts->Asked.clear();
    w.AdvGlowButton8->click();
    // The click only schedules the reload. It is still pending here and runs once the event loop
    // gets its turn in the wait below.
    EXPECT_TRUE(w.Scheduler().ReloadPending());
    // Waits for both the question and the end of the scan, since the marks are compared right
    // after.
    ASSERT_TRUE(PumpUntil([&] { return m_prompts->Asked.contains("import") && !w.ScanInProgress(); }, 10000));
    ASSERT_EQ(Strip().ItemCount(), 3);
    EXPECT_EQ(Checked(), (std::set<int>{1}));

    SetChecked({1});
    bool copyShown = false;
    m_prompts->OnCopyRun = [&](TfmCopyProgress &) { copyShown = true; };
    // Stands for the question after the copy. The count is the one marked picture, and runMain is
    // handed back as false so that the main program is not asked for.
    m_prompts->CloseImportQuestion = [](int count, const QString &, bool &runMain) {
        EXPECT_EQ(count, 1);
        runMain = false;
        return true;
    };
    w.btnCopy->click();
    // Checked with no event loop in between, so the copy has to run to its end inside the click.
    EXPECT_TRUE(copyShown);
    ASSERT_FALSE(w.LastTargetFolder().isEmpty());
    QStringList copies;
    // Goes through subfolders as well, because the folder pattern may place the copy below the
    // target folder.
    for (QDirIterator it(w.LastTargetFolder(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        copies << it.next();
    EXPECT_EQ(copies.size(), 1);

    // No scan is running at this point, so the request itself is what is checked.
    w.gbtnStop->click();
    EXPECT_TRUE(w.Scheduler().StopRequested());
}

// The shortcuts: each key reaches its action from the strip.
TEST_F(ImporterComposition, ShortcutsReachTheirActions)
{
    TfmMain &w = Window();
    struct Case
    {
        QAction *action;
        QKeySequence keys;
    };
    const Case cases[] = {
        {w.acSelectAll, QKeySequence(Qt::CTRL | Qt::Key_A)},
        {w.acRotateClock, QKeySequence(Qt::CTRL | Qt::Key_R)},
        {w.acRotateCntr, QKeySequence(Qt::CTRL | Qt::Key_L)},
        {w.acReload, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {w.acDeleteImageFile, QKeySequence(Qt::CTRL | Qt::Key_Delete)},
        {w.acDeleteImageFile, QKeySequence(Qt::Key_Delete)},
    };
    // Two rows press a delete key; answering No keeps the picture for the rows after them.
    m_prompts->AnswerMessage = [](const TPromptMessage &) { return int(mrNo); };
    w.svThumb->setFocus();
    // Shortcuts of a window match only while it is active, and activation may arrive some time
    // after the window is shown.
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == &w; }, 3000));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys.toString().toStdString());
        Select({0});
        int triggered = 0;
        // The lambda refers to a counter that lives for one pass of the loop, so the connection
        // has to be cut before the pass ends.
        const QMetaObject::Connection counting =
            QObject::connect(c.action, &QAction::triggered, [&triggered] { ++triggered; });
        PressKey(w.svThumb->viewport(), c.keys);
        QObject::disconnect(counting);
        // Exactly one: two actions claiming the same keys would make the shortcut ambiguous and
        // leave the count at 0.
        EXPECT_EQ(triggered, 1);
        // Some of these commands, such as the reload on Ctrl+N, start a scan. The next key waits
        // until it is over and the three pictures are back.
        ASSERT_TRUE(PumpUntil([&] { return !w.ScanInProgress() && Strip().ItemCount() == 3; }, 10000));
    }
}

// The pop-up menu holds the window's actions in the order the user knows.
TEST_F(ImporterComposition, PopUpMenuHoldsTheCommandsInOrder)
{
    TfmMain &w = Window();
    QStringList entries;
    // Separators become "-", so the comparison covers the grouping as well as the order.
    for (QAction *action : w.AdvPopupMenu1->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    EXPECT_EQ(entries, (QStringList{"acFileView", "acFileInfo", "acEditIPTC", "acDeleteImageFile", "-", "acSelectAll",
                                    "acUnselectAll", "acInvertSelected", "-", "acMarkAll", "acMarkSelected",
                                    "acMarkNew", "acUnmarkAll", "acUnMarkSelected", "-", "acMirror", "acRotateCntr",
                                    "acRotateClock", "acSelectAlgo"}));
    EXPECT_EQ(w.AdvPopupMenu1->defaultAction(), w.acFileView);
    // The list above still names acMirror because actions() returns hidden entries too.
    EXPECT_FALSE(w.acMirror->isVisible());
}

// Every command the user can see carries a caption from the language file,
// never an empty entry or a bare key.
TEST_F(ImporterComposition, EveryCommandHasATranslatedCaption)
{
    TfmMain &w = Window();
    for (QAction *action : w.actions()) {
        SCOPED_TRACE(action->objectName().toStdString());
        const QString text = action->text();
        EXPECT_FALSE(text.isEmpty());
        // A bare key has an underscore and no small letters: "IMP_NO_VIEWER" would fail, while a
        // caption such as "OK" passes because it has no underscore.
        EXPECT_FALSE(text.contains(QLatin1Char('_')) && text == text.toUpper()) << text.toStdString();
        EXPECT_FALSE(text.startsWith(QStringLiteral("menu_")) || text.startsWith(QStringLiteral("IMP_")));
    }
    // The casts give the braced list one common element type, which the loop needs to deduce it.
    for (QAbstractButton *button :
         {static_cast<QAbstractButton *>(w.gbtnOpen), static_cast<QAbstractButton *>(w.gbtnSort),
          static_cast<QAbstractButton *>(w.btnCopy)}) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_FALSE(button->text().isEmpty());
        // An empty hint is accepted here; only a key shown in place of its text is not.
        EXPECT_FALSE(button->toolTip().startsWith(QStringLiteral("IMP_")));
    }
}
