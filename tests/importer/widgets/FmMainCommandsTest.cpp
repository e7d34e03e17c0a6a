// The importer main window's commands on a generated card, offscreen: marks,
// the shift-click range, clicks and double clicks, delete, rotate, flip,
// IPTC, the viewer hand-over, the status size, the slider and the balloon.
#include "importer/widgets/FmMain.h"

#include "CardPictures.h"
#include "RecordingPrompts.h"

#include "importer/widgets/AdvHintForm.h"

#include "importer/widgets/CopyBalloon.h"
#include "importer/widgets/StripView.h"
#include "importer/widgets/ufMessageCopy.h"
#include "platform/IniFile.h"
#include "platform/ProcessStart.h"
#include "platform/RegistryStore.h"
#include "platform/SpecialFolders.h"
#include "shared/ImageInfo.h"
#include "shared/IniRegistry.h"
#include "shared/IptcEditFields.h"
#include "shared/widgets/EditIPTC.h"
#include "shared/widgets/SlideBar.h"
#include "shared/widgets/vqz_messages.h"
#include "support/EventPump.h"
#include "support/FakeMountTable.h"
#include "support/TestEnvironment.h"
#include "support/WindowContext.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace korvane;
using test::Pump;
using test::PumpUntil;

namespace {

// Limits instead of an exact colour, because the pictures are saved as JPEG and pure red comes
// back slightly changed. White fails on green and blue.
bool IsRed(const QColor &color)
{
    return color.red() > 180 && color.green() < 90 && color.blue() < 90;
}

// A click as the strip's viewport receives it.
void Click(QWidget *viewport, const QPoint &pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Mouse events carry the global position as well, so it is worked out from the viewport's
    // place on the screen.
    const QPointF global = viewport->mapToGlobal(QPointF(pos));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), global, Qt::LeftButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(viewport, &press);
    // The buttons argument is the state after the event: at the release none is held any more,
    // hence NoButton.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), global, Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(viewport, &release);
}

// Builds the importer window over a temporary card and gives the tests short ways to items, marks,
// selection and click points. SetUp prepares the surroundings; the test then calls Open, which
// writes the pictures and waits for the scan. The helpers that reach items go through m_window, so
// they need Open first. Pictures are named by their index in the strip, and marks are compared as
// sets of such indexes.
class FmMainCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The environment comes first and the context last, so the context is made with the
        // environment and the mount table already in place.
        m_env = std::make_unique<test::ScopedEnvironment>();
        m_mounts = std::make_unique<test::TFakeMountTable>();
        m_context = test::MakeWindowContext();
    }
    void TearDown() override
    {
        // The window goes first because it was built on the context, then the rest in reverse
        // order of SetUp. Left to the members' own destruction, the context would go before the
        // window, since it is declared after it.
        m_window.reset();
        m_context.reset();
        m_mounts.reset();
        m_env.reset();
    }

    // A window showing a card of `count` pictures, every one checked.
    TfmMain &Open(int count)
    {
        // A new folder for each call, so a test can open a second card. The names count up from
        // IMG_1000 and have one length, so order by name is also order by number.
        m_card = test::MakeTempFolder("CARD");
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(test::WriteHalfRedPicture(m_card + QStringLiteral("/DCIM/100TEST/IMG_%1.jpg").arg(1000 + i)));
        m_window = std::make_unique<TfmMain>(*m_context, QStringList{m_card}, m_prompts);
        // Answers the import question with 2, the result of the dialog's exit button, so that no
        // copy starts. Set before the window is shown and events run.
        m_prompts.ImportQuestion = [](TfrmMessageCopy &) { return 2; };
        m_window->resize(1000, 700);
        m_window->show();
        // The item count alone is not enough, since the last picture can be in the strip while the
        // scan still runs. The loader is waited for as well, so that thumbnails do not arrive in
        // the middle of a test.
        EXPECT_TRUE(PumpUntil([&] { return Strip().ItemCount() == count && !m_window->ScanInProgress(); }));
        EXPECT_TRUE(PumpUntil([&] { return m_window->svThumb->LoaderIdle(); }));
        return *m_window;
    }

    const TStripModel &Strip() const { return m_window->Strip(); }
    TStripItemDataObj *Item(int index) const { return Strip().Items().at(static_cast<size_t>(index)); }
    // The view's object for the same picture. Marks are asked of the model with Item, selection is
    // asked of this one; the two states are independent.
    TGridItem *Grid(int index) const { return m_window->svThumb->GridItem(Item(index)); }

    // Replaces the selection instead of adding to it; an empty list just clears it.
    void Select(std::initializer_list<int> indexes)
    {
        m_window->svThumb->ClearSelection();
        for (int i : indexes)
            m_window->svThumb->SetSelected(Grid(i), true);
    }

    // Read from the model, so a command is judged by the marks it really left and not by what the
    // strip paints.
    std::set<int> Checked() const
    {
        std::set<int> checked;
        for (int i = 0; i < Strip().ItemCount(); ++i)
            if (Strip().IsChecked(Item(i)))
                checked.insert(i);
        return checked;
    }

    // Goes through all items and sets each one either way, so marks that are not in the set are
    // cleared.
    void SetChecked(const std::set<int> &checked)
    {
        for (int i = 0; i < Strip().ItemCount(); ++i)
            m_window->svThumb->SetChecked(Item(i), checked.count(i) > 0);
    }

    // Worked out from the present layout on each call, in the coordinates that Click sends to the
    // viewport.
    QPoint CheckBoxPoint(int index) const
    {
        TStripView *strip = m_window->svThumb;
        return strip->CheckBoxRect(strip->ItemRect(Grid(index))).center();
    }

    // The middle of the cell, moved up by 10 pixels. The tests click here when they mean the
    // picture and not its check box.
    QPoint PicturePoint(int index) const { return m_window->svThumb->ItemRect(Grid(index)).center() - QPoint(0, 10); }

    // The viewer: a script that notes its arguments and ends after a while.
    QString InstallViewer(int lifeMs)
    {
        const QString folder = test::MakeTempFolder("viewer");
        const QString script = folder + "/viewer.sh";
        const QString log = folder + "/calls";
        // $# is the number of arguments, so each start adds one line such as args:0 to the log.
        // sleep takes seconds, so a life of 200 ms is written as 0.2.
        test::WriteTestFile(script, "#!/bin/sh\necho \"args:$#\" >> '" + QFile::encodeName(log) + "'\nsleep " +
                                        QByteArray::number(lifeMs / 1000.0) + "\n");
        // The script is started as a program, which needs the execute bit.
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
        TRegistry registry;
        // The window takes the viewer's path from this key, so the script stands in for the viewer
        // from here on.
        EXPECT_TRUE(registry.OpenKey(TRegestrySettings::SettingsKey() + "\\ViewerPath", true));
        registry.WriteString(QString(), script);
        return log;
    }

    std::unique_ptr<test::ScopedEnvironment> m_env;
    // The window is given this object when it is built, and tests replace the answer functions
    // later. Declared before m_window, so it also outlives the window when members are destroyed.
    test::TRecordingPrompts m_prompts;
    std::unique_ptr<TfmMain> m_window;
    std::unique_ptr<test::TFakeMountTable> m_mounts;
    std::unique_ptr<TProgramContext> m_context;
    QString m_card;
};

} // namespace

TEST_F(FmMainCommands, MarkCommandsChangeTheMarksAsTheirNamesSay)
{
    struct Case
    {
        const char *name;
        std::set<int> before;
        std::set<int> selected;
        // A pointer to member, because the table is written before the window is open;
        // window.*c.action then picks the action.
        QAction *TfmMain::*action;
        std::set<int> after;
    };
    // Mark selected adds to the marks: {0} with 1 and 2 selected gives {0, 1, 2}. Mark new
    // replaces them: {3} becomes {0, 1, 2}, so a known picture loses its mark. Unmark all has item
    // 1 selected to show that the selection does not limit it.
    const Case cases[] = {
        {"mark all", {1}, {}, &TfmMain::acMarkAll, {0, 1, 2, 3}},
        {"unmark all", {0, 2, 3}, {1}, &TfmMain::acUnmarkAll, {}},
        {"mark selected", {0}, {1, 2}, &TfmMain::acMarkSelected, {0, 1, 2}},
        {"unmark selected", {0, 1, 2, 3}, {0, 3}, &TfmMain::acUnMarkSelected, {1, 2}},
        // Item 3 is known from an earlier import.
        {"mark new", {3}, {}, &TfmMain::acMarkNew, {0, 1, 2}},
    };
    TfmMain &window = Open(4);
    Item(3)->IsNew = false;
    for (const Case &c : cases) {
        SetChecked(c.before);
        Select(std::initializer_list<int>{});
        for (int i : c.selected)
            window.svThumb->SetSelected(Grid(i), true);
        // Marks and selection were set on the strip directly, so the window is brought up to date
        // before the action's enabled state is read.
        window.UpdateStatus();
        ASSERT_TRUE((window.*c.action)->isEnabled()) << c.name;
        (window.*c.action)->trigger();
        EXPECT_EQ(Checked(), c.after) << c.name;
        EXPECT_TRUE(window.lblStateStripView->text().startsWith(QString::number(c.after.size()) + " pictures marked"))
            << c.name << ": " << window.lblStateStripView->text().toStdString();
        EXPECT_TRUE(Strip().IgnoreMarks()) << c.name << ": a rescan keeps the user's marks";
    }
    // Unmark all has nothing to do without marks.
    EXPECT_FALSE(window.acUnmarkAll->isEnabled() && Checked().empty());
}

TEST_F(FmMainCommands, SelectionCommandsAndTheirEnabledStates)
{
    TfmMain &window = Open(3);
    // With all three selected, selecting all has nothing left to do and is disabled, while the
    // commands for a selection become available.
    window.acSelectAll->trigger();
    EXPECT_EQ(window.svThumb->SelectedCount(), 3);
    EXPECT_FALSE(window.acSelectAll->isEnabled());
    EXPECT_TRUE(window.acUnMarkSelected->isEnabled());
    Select({1});
    // Item 1 alone was selected, so inverting gives items 0 and 2.
    window.acInvertSelected->trigger();
    EXPECT_EQ(window.svThumb->SelectedCount(), 2);
    EXPECT_FALSE(Grid(1)->Selected());
    window.acUnselectAll->trigger();
    EXPECT_EQ(window.svThumb->SelectedCount(), 0);
    EXPECT_TRUE(window.acSelectAll->isEnabled());
    EXPECT_FALSE(window.acMarkSelected->isEnabled());
}

TEST_F(FmMainCommands, ShiftClickOnACheckBoxGivesTheRangeTheAnchorsMark)
{
    TfmMain &window = Open(5);
    QWidget *viewport = window.svThumb->viewport();
    // A plain click unchecks item 1 and makes it the anchor.
    Click(viewport, CheckBoxPoint(1), Qt::NoModifier);
    EXPECT_EQ(window.MarkAnchor(), 1);
    EXPECT_EQ(Checked(), (std::set<int>{0, 2, 3, 4}));
    // A shift click does not toggle the clicked box. It copies the anchor's mark over the range,
    // here the cleared mark of item 1.
    Click(viewport, CheckBoxPoint(3), Qt::ShiftModifier);
    EXPECT_EQ(Checked(), (std::set<int>{0, 4})) << "items 1 to 3 take item 1's mark, the clicked one included";
    EXPECT_TRUE(window.lblStateStripView->text().startsWith("2 pictures marked"));

    // Backwards from a checked anchor.
    Click(viewport, CheckBoxPoint(4), Qt::NoModifier);
    // The first click on item 4 clears its mark, this one sets it again. Item 4 is then a checked
    // anchor.
    Click(viewport, CheckBoxPoint(4), Qt::NoModifier);
    ASSERT_EQ(window.MarkAnchor(), 4);
    // The range also works towards lower indexes: 2 and 3 take the mark of 4, while 1 lies outside
    // and stays unmarked.
    Click(viewport, CheckBoxPoint(2), Qt::ShiftModifier);
    EXPECT_EQ(Checked(), (std::set<int>{0, 2, 3, 4}));
}

TEST_F(FmMainCommands, ClickOpensTheInformationLaterADoubleClickTheViewerInstead)
{
    TfmMain &window = Open(2);
    // 200 ms is long enough to see the viewer running and short enough to wait for its end.
    const QString calls = InstallViewer(200);
    // The file the information window shows, empty while it is not up.
    const auto shown = [&window] {
        // There may be no information window yet, so the pointer is tested before its visibility.
        const TAdvHintForm *info = window.InfoWindow();
        return info && info->isVisible() ? info->GetFileName() : QString();
    };
    QWidget *viewport = window.svThumb->viewport();

    Click(viewport, PicturePoint(1), Qt::NoModifier);
    EXPECT_TRUE(shown().isEmpty()) << "the information waits 300 ms for a second click";
    ASSERT_TRUE(PumpUntil([&] { return !shown().isEmpty(); }, 3000));
    EXPECT_EQ(shown(), Item(1)->Path);
    EXPECT_EQ(window.ClickedItem(), 1);

    // A double click within the 300 ms: the viewer and no information.
    window.InfoWindow()->close();
    ASSERT_TRUE(PumpUntil([&] { return shown().isEmpty(); }));
    // Both handlers are called directly, with no time between them, so the wait begun by the click
    // is still open when the double click arrives and has to be dropped.
    window.svThumbItemClick(TStripView::k_HitPicture);
    window.svThumbItemDblClick(TStripView::k_HitPicture);
    EXPECT_TRUE(window.ViewerRunning());
    // Longer than the 300 ms wait, so information that was still pending would have shown by now.
    Pump(500);
    EXPECT_TRUE(shown().isEmpty());
    ASSERT_TRUE(PumpUntil([&] { return !window.ViewerRunning(); }, 5000));
    EXPECT_FALSE(window.isMinimized());

    // On a check box: neither.
    window.svThumbItemClick(TStripView::k_HitCheckBox);
    window.svThumbItemDblClick(TStripView::k_HitCheckBox);
    Pump(400);
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_FALSE(window.ViewerRunning());
    // Read at the very end: a start caused by the double click on the check box would appear as a
    // second line.
    QFile log(calls);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), "args:0\n") << "one start, without arguments";
}

TEST_F(FmMainCommands, ViewerGetsTheHandOverAndTheWindowWaitsMinimised)
{
    TfmMain &window = Open(2);
    // The script has to outlive the checks that follow, among them the close asked for while it
    // runs.
    InstallViewer(400);
    Select({1});
    // Nothing was clicked, so the viewer has to be given the selected picture, item 1.
    ASSERT_EQ(window.ClickedItem(), -1);
    window.acFileView->trigger();
    EXPECT_TRUE(window.ViewerRunning());
    EXPECT_TRUE(window.isMinimized());
    // A close while the viewer runs waits for it.
    window.close();
    EXPECT_TRUE(window.isVisible());

    const TIniFile ini(SpecialFolders::CommonFolder() + "/kviewer.ini");
    EXPECT_EQ(ini.ReadString("Files", "CurrentFile"), Item(1)->Path);
    EXPECT_EQ(ini.ReadString("Files", "CurrentDir"), QFileInfo(Item(1)->Path).path() + "/");
    EXPECT_EQ(ini.ReadInteger("Files", "AllowFileChanging", 0), 1);
    EXPECT_TRUE(ini.ReadString("Files", "LangData").endsWith("/library/Languages/English.lng"));
    // The viewer gets the window's caption as Version and the running program's file name as
    // Application, which here is the name of the test program.
    EXPECT_EQ(ini.ReadString("Owner", "Version"), window.windowTitle());
    EXPECT_EQ(ini.ReadString("Owner", "Application"), QFileInfo(QCoreApplication::applicationFilePath()).fileName());

    ASSERT_TRUE(PumpUntil([&] { return !window.ViewerRunning(); }, 5000));
    EXPECT_TRUE(PumpUntil([&] { return !window.isVisible(); }, 5000)) << "the close asked for meanwhile follows";
}

TEST_F(FmMainCommands, DeleteAsksWithThePathOrTheCountAndNoKeepsEverything)
{
    struct Case
    {
        // One index leads to the question with the path, several to the question with the count.
        std::initializer_list<int> selected;
        int answer;
        const char *asked; // in the question
        int left;
    };
    TfmMain &window = Open(6);
    const QString firstPath = Item(0)->Path;
    // The cases share one window, so the numbers carry on: the two refusals leave 6, then 6 - 1 =
    // 5 and 5 - 3 = 2.
    const Case cases[] = {
        {{0}, mrNo, "", 6},
        {{1, 2, 3}, mrNo, "Delete the 3 selected files?", 6},
        {{0}, mrYes, "", 5},
        {{1, 2, 3}, mrYes, "Delete the 3 selected files?", 2},
    };
    for (const Case &c : cases) {
        Select(c.selected);
        // The paths are noted before the command runs, because after a Yes the items are gone and
        // the indexes mean other pictures.
        const QStringList paths = [&] {
            QStringList list;
            for (int i : c.selected)
                list << Item(i)->Path;
            return list;
        }();
        const QString expected = *c.asked ? QString::fromLatin1(c.asked) : "Delete the file " + paths.first() + "?";
        QString question;
        m_prompts.AnswerMessage = [&](const TPromptMessage &message) {
            question = message.Text;
            return c.answer;
        };
        window.acDeleteImageFile->trigger();
        EXPECT_EQ(question, expected);
        EXPECT_EQ(Strip().ItemCount(), c.left);
        // The files have to agree with the strip: still on disk after No, gone after Yes.
        for (const QString &path : paths)
            EXPECT_EQ(QFileInfo::exists(path), c.answer == mrNo) << path.toStdString();
        EXPECT_TRUE(window.lblStateStripView->text().startsWith(QString::number(c.left) + " pictures marked"));
    }
    EXPECT_FALSE(Strip().FindItem(firstPath));
}

TEST_F(FmMainCommands, APictureWhoseFileCouldNotBeDeletedStaysInTheStrip)
{
    TfmMain &window = Open(3);
    const QString kept = Item(1)->Path;
    // Immutable even for root; where the file system cannot do that, there is
    // no way to make a delete fail here.
    if (QProcess::execute("chattr", {"+i", kept}) != 0)
        GTEST_SKIP() << "chattr +i is not available here";
    Select({0, 1, 2});
    m_prompts.AnswerMessage = [](const TPromptMessage &) { return int(mrYes); };
    window.acDeleteImageFile->trigger();
    // Taken off before the first check that can end the test; otherwise the file would stay
    // undeletable and the temporary folder could not be cleared.
    QProcess::execute("chattr", {"-i", kept});
    ASSERT_TRUE(QFileInfo::exists(kept));
    // The file that fails is the middle one of three, so one failure must not stop the rest from
    // being deleted.
    ASSERT_EQ(Strip().ItemCount(), 1);
    EXPECT_EQ(Item(0)->Path, kept);
}

TEST_F(FmMainCommands, RotateTurnsTheFilesOfTheSelectionOnDisk)
{
    struct Case
    {
        const char *name;
        QAction *TfmMain::*action;
        QPoint red; // a point of the turned picture that holds the old left half
    };
    // The picture is 64 by 48 with its left half red, and 48 by 64 once turned. Clockwise, the
    // left half becomes the top, so (24, 8) is red; counter-clockwise it becomes the bottom, so
    // (24, 56) is.
    const Case cases[] = {
        {"clockwise", &TfmMain::acRotateClock, QPoint(24, 8)},
        {"counter-clockwise", &TfmMain::acRotateCntr, QPoint(24, 56)},
    };
    for (const Case &c : cases) {
        TfmMain &window = Open(2);
        Select({0});
        (window.*c.action)->trigger();
        // Loaded from disk again, since the turn has to reach the file itself and not just the
        // thumbnail.
        const QImage turned(Item(0)->Path);
        ASSERT_EQ(turned.size(), QSize(48, 64)) << c.name;
        EXPECT_TRUE(IsRed(turned.pixelColor(c.red))) << c.name;
        EXPECT_EQ(QImage(Item(1)->Path).size(), QSize(64, 48)) << c.name << ": not selected";
        EXPECT_EQ(Strip().ItemCount(), 2) << c.name;
        // Qt keeps override cursors on a stack for the whole application, so one left behind would
        // stay after the command.
        EXPECT_FALSE(QApplication::overrideCursor()) << c.name;
        // Destroys this window before Open builds the next. A plain assignment would create the
        // new one while the old one still exists.
        m_window.reset();
    }
}

TEST_F(FmMainCommands, FlipAndMirrorToggleTheOrientationOnly)
{
    TfmMain &window = Open(2);
    // The bytes of the file are kept, so that the end of the test can show that none of the steps
    // wrote to it.
    const QByteArray before = [&] {
        QFile file(Item(0)->Path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    Select({0});
    struct Step
    {
        int mode;
        int expected;
    };
    // An untouched picture has 255. Asking for the mode it already has takes it back to 255, and
    // another mode replaces the present one: 2, 255, 3, 2, 255.
    for (const Step &step : {Step{2, 2}, Step{2, 255}, Step{3, 3}, Step{2, 2}, Step{2, 255}}) {
        window.ToggleOrientation(step.mode);
        EXPECT_EQ(Item(0)->Orientation, step.expected) << "mode " << step.mode;
        EXPECT_EQ(Item(1)->Orientation, 255);
    }
    // The last step left 255, so the action, which toggles mode 2, sets it.
    window.acFlip->trigger();
    EXPECT_EQ(Item(0)->Orientation, 2);
    QFile file(Item(0)->Path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before) << "the copy run turns the copies; the card stays as it is";
}

TEST_F(FmMainCommands, IptcOfTheSelectionIsWrittenOnOkWithTheWatchOff)
{
    TfmMain &window = Open(3);
    Select({0, 2});
    int asked = 0;
    // The question below captures this by reference, so the second round can point it at another
    // picture.
    QString first = Item(0)->Path;
    m_prompts.IptcQuestion = [&](TfmEditIPTC &dialog) {
        ++asked;
        EXPECT_EQ(dialog.FileList(), QStringList{first}) << "the first selected picture's fields are shown";
        // The dialog does not write by itself here. It shows the fields of one file, and the
        // window writes the result to all the selected ones after OK.
        EXPECT_FALSE(dialog.WriteOnOk());
        EXPECT_TRUE(dialog.HistoryKey().endsWith("/Korvane/Common/importer.ini"));
        dialog.cbCaption->setText("Harbour at dawn");
        // OK the first time, Cancel the second.
        return asked == 1 ? int(mrOk) : int(mrCancel);
    };
    // Reads the caption from the file anew, so the checks see what is on disk.
    const auto caption = [](const QString &path) {
        TImageInfo info;
        info.SetFileName(path);
        EXPECT_TRUE(info.LoadFromFile());
        return TIptcEditFields::FromHandler(info.IptcHandler()).Caption;
    };
    window.acEditIPTC->trigger();
    EXPECT_EQ(caption(Item(0)->Path), "Harbour at dawn");
    EXPECT_EQ(caption(Item(2)->Path), "Harbour at dawn");
    EXPECT_EQ(caption(Item(1)->Path), "") << "not selected";
    // The watch stays off after the writing until tmrIPTC fires, so that the importer's own
    // changes are not taken for changes from outside.
    EXPECT_FALSE(window.svThumb->HasOption(opSpyUpdate));
    EXPECT_FALSE(window.svThumb->HasOption(opSpyAdd));
    EXPECT_TRUE(window.tmrIPTC->isActive());
    EXPECT_EQ(window.tmrIPTC->interval(), 5000);
    // Calls the timer's handler by hand instead of waiting 5000 ms. It turns the watch options
    // back on and stops the timer.
    window.tmrIPTCTimer();
    EXPECT_TRUE(window.svThumb->HasOption(opSpyUpdate) && window.svThumb->HasOption(opSpyDelete) &&
                window.svThumb->HasOption(opSpyAdd));
    EXPECT_FALSE(window.tmrIPTC->isActive());

    // Cancelled: nothing written, the watch still comes back later.
    Select({1});
    first = Item(1)->Path;
    window.acEditIPTC->trigger();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(caption(Item(1)->Path), "");
    // The timer was stopped above, so it runs now because the cancelled edit started it again.
    EXPECT_TRUE(window.tmrIPTC->isActive());
}

TEST_F(FmMainCommands, StatusShowsTheMarkedSizeInWholeMebibytes)
{
    struct Case
    {
        qint64 sizes[3];
        const char *text;
    };
    // The sizes are added first and then rounded down. 524288 + 524287 is one byte short of
    // 1048576 and shows 0, one byte more shows 1. The last sum, 6000000001, needs more than 32
    // bits and gives 5722.
    const Case cases[] = {
        {{524288, 524287, 0}, "3 pictures marked (0 MB)"},
        {{524288, 524288, 0}, "3 pictures marked (1 MB)"},
        {{3000000000LL, 3000000000LL, 1}, "3 pictures marked (5722 MB)"},
    };
    TfmMain &window = Open(3);
    for (const Case &c : cases) {
        // The sizes are put into the items directly, so large totals need no large files.
        for (int i = 0; i < 3; ++i)
            Item(i)->Size = c.sizes[i];
        window.UpdateStatus();
        EXPECT_TRUE(window.lblStateStripView->text().startsWith(c.text))
            << window.lblStateStripView->text().toStdString();
    }
}

TEST_F(FmMainCommands, SliderSetsSquareCells)
{
    TfmMain &window = Open(2);
    // The slider's position is the side of a cell in pixels, used for width and height alike.
    for (int side : {100, 300}) {
        window.Slider->SetPosition(side);
        EXPECT_EQ(window.svThumb->CellSize(), QSize(side, side));
    }
}

TEST_F(FmMainCommands, BalloonUnderTheCopyButtonCarriesTheStatusSentence)
{
    TfmMain &window = Open(2);
    // The handler is called directly, so the test does not depend on where the mouse pointer is.
    window.btnCopyMouseEnter();
    const TCopyBalloon &balloon = window.CopyBalloon();
    EXPECT_TRUE(balloon.isVisible());
    EXPECT_EQ(balloon.Title(), "Copy the marked pictures");
    EXPECT_TRUE(balloon.Text().startsWith(window.lblStateStripView->text() + " " + window.lblPath->text()));
    EXPECT_TRUE(balloon.Text().endsWith("'"));
    // The middle of the button, on the first row of pixels below it. The balloon has to be centred
    // on this x, and one pixel is allowed for rounding.
    const QPoint anchor =
        window.mapToGlobal(window.btnCopy->geometry().bottomLeft() + QPoint(window.btnCopy->width() / 2, 1));
    EXPECT_LE(std::abs(balloon.geometry().center().x() - anchor.x()), 1);
    // The marks change while the balloon is up, and its text has to follow without being shown
    // again.
    window.acUnmarkAll->trigger();
    EXPECT_TRUE(balloon.Text().startsWith("0 pictures marked"));
    window.btnCopyMouseLeave();
    EXPECT_FALSE(balloon.isVisible());
    // Shown once more, because leaving the button has just hidden it and the resize needs
    // something to hide.
    window.btnCopyMouseEnter();
    window.resize(1100, 700);
    EXPECT_FALSE(balloon.isVisible()) << "a resize hides it";
}

// Without a stand-in, the information command opens the importer's own
// information window on the picture; unpinned, it keeps the importer
// disabled until it closes.
TEST_F(FmMainCommands, InformationOpensTheInformationWindowOnThePicture)
{
    TfmMain &window = Open(2);
    Select({1});
    window.acFileInfo->trigger();
    TAdvHintForm *info = window.InfoWindow();
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return info->isVisible(); }, 3000));
    EXPECT_EQ(info->GetFileName(), Item(1)->Path);
    EXPECT_FALSE(info->Pinned());
    EXPECT_FALSE(window.isEnabled());
    // Only the importer waits; the information window itself takes clicks.
    EXPECT_TRUE(info->isEnabled());
    EXPECT_TRUE(info->gbtnPin->isEnabled());
    info->gbtnPin->click();
    EXPECT_TRUE(info->Pinned()) << "the pin answers a click";
    EXPECT_TRUE(window.isEnabled()) << "a pinned window leaves the importer free";
    // Unpinning disables the importer again, so it is the close that follows which has to enable
    // it.
    info->gbtnPin->click();
    EXPECT_FALSE(window.isEnabled());
    info->close();
    ASSERT_TRUE(PumpUntil([&] { return !info->isVisible(); }, 3000));
    EXPECT_TRUE(window.isEnabled());
}

// Neither the viewer nor a desktop viewer: the double click says so.
TEST_F(FmMainCommands, DoubleClickWithoutAnyViewerShowsAMessage)
{
    TfmMain &window = Open(1);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(TRegestrySettings::SettingsKey() + "\\ViewerPath", true));
    // The new folder holds no such program, and the opener set next does not exist either, so both
    // ways of showing the picture fail.
    registry.WriteString(QString(), test::MakeTempFolder("noviewer") + "/KorvaneViewer");
    ProcessStart::SetDocumentOpenerProgram(QStringLiteral("/nonexistent/opener"));
    QStringList messages;
    m_prompts.AnswerMessage = [&](const TPromptMessage &message) {
        messages << message.Key;
        return 1;
    };
    Select({0});
    window.svThumbItemDblClick(TStripView::k_HitPicture);
    // The opener is set for the whole process, so it is put back before the checks and later tests
    // find the usual one.
    ProcessStart::SetDocumentOpenerProgram(QStringLiteral("xdg-open"));
    // Comparing the whole list also shows that the message came just once.
    EXPECT_EQ(messages, QStringList{"IMP_NO_VIEWER"});
    EXPECT_FALSE(window.ViewerRunning());
    EXPECT_FALSE(window.isMinimized());
}
