// The importer's main window started offscreen: what its first ticks do with
// the argument, the restore message of a second start, the removal of the
// source volume, and pictures of the window in two colour schemes.
#include "importer/widgets/FmMain.h"

#include "RecordingPrompts.h"

#include "importer/ImporterInstance.h"
#include "importer/widgets/StripView.h"
#include "importer/widgets/ufMessageCopy.h"
#include "platform/IniFile.h"
#include "platform/MessagePort.h"
#include "shared/IniRegistry.h"
#include "shared/MultiLang.h"
#include "shared/widgets/SlideBar.h"
#include "support/EventPump.h"
#include "support/FakeMountTable.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"
#include "support/WindowContext.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace korvane;
using test::PumpUntil;

namespace {

// ASSERT_TRUE needs a function returning void, and on failure it leaves this helper only; the
// calling test goes on.
void WritePicture(const QString &path, int seed)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 53) % 360, 120, 220));
    ASSERT_TRUE(image.save(path, "JPG"));
}

// Three pictures become IMG_1000.jpg to IMG_1002.jpg in 100TEST. The index is also the seed, so
// neighbours differ in colour.
QString MakeCard(int pictures)
{
    const QString card = test::MakeTempFolder("CARD");
    for (int i = 0; i < pictures; ++i)
        WritePicture(card + QStringLiteral("/DCIM/100TEST/IMG_%1.jpg").arg(1000 + i), i);
    return card;
}

// Holds no window. Tests keep theirs as a local, which is gone before TearDown takes the context
// away, and declare the prompts ahead of it so that they outlive it.
class FmMainStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_env = std::make_unique<test::ScopedEnvironment>();
        // The window's mount watcher reads the test's table.
        m_mounts = std::make_unique<test::TFakeMountTable>();
        m_context = test::MakeWindowContext();
    }
    void TearDown() override
    {
        m_context.reset();
        m_mounts.reset();
        m_env.reset();
    }

    std::unique_ptr<test::ScopedEnvironment> m_env;
    std::unique_ptr<test::TFakeMountTable> m_mounts;
    std::unique_ptr<TProgramContext> m_context;
};

} // namespace

TEST_F(FmMainStart, FolderArgumentIsScannedWithoutTheChooser)
{
    const QString card = MakeCard(3);
    test::TRecordingPrompts prompts;
    TfmMain window(*m_context, {card}, prompts);
    // Handlers can be set after the window is built, because the questions come once it is shown
    // and events run.
    prompts.ImportQuestion = test::MarkOnly;
    int chooserCalls = 0;
    prompts.SourceChooser = [&] {
        ++chooserCalls;
        return QString();
    };
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return window.Strip().ItemCount() == 3 && !window.ScanInProgress(); }));
    EXPECT_EQ(chooserCalls, 0);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.gbtnStop->isVisible());
    EXPECT_TRUE(window.acCopyFiles->isEnabled());
    // The text stops at an opening quote on purpose: the path label and the sub-folder box beside
    // it carry the sentence on. Three tiny pictures round down to 0 MB.
    EXPECT_EQ(window.lblStateStripView->text(), "3 pictures marked (0 MB), to be copied to '");
    EXPECT_TRUE(window.lblPath->isVisible());
    EXPECT_TRUE(window.cmbSubFolders->isVisible());
    // The ticks that start the window have done their work, and the timer must not keep running.
    EXPECT_FALSE(window.Scheduler().TimerEnabled());
}

// Files that begin like a JPEG and hold no picture: the scan takes them,
// the strip drops them once the loader has tried them.
void WriteBrokenPictures(const QString &card, int count)
{
    // Each file has 68 bytes: four that open a JPEG and 64 times the letter x, which no decoder
    // can turn into a picture.
    for (int i = 0; i < count; ++i)
        test::WriteTestFile(card + QStringLiteral("/DCIM/100TEST/BAD_%1.jpg").arg(i),
                            QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(64, 'x'));
}

// Answers the modal import question from inside its own loop: `answer` is
// asked every 20 ms and closes it by returning true. Anything still modal
// after 10 s is closed, so a fault cannot hang the test.
class TQuestionWatch
{
public:
    explicit TQuestionWatch(std::function<bool(TfrmMessageCopy &)> answer) : m_answer(std::move(answer))
    {
        m_timer.setInterval(20);
        // The lambda holds this object's address. That is sound because the timer is a member: it
        // dies with the object, and its connection with it.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Null when nothing modal is open, and also when another kind of dialog is; in both
            // cases the watch waits for the next tick.
            auto *question = qobject_cast<TfrmMessageCopy *>(QApplication::activeModalWidget());
            if (!question)
                return;
            // Counts ticks on which a question was open, not questions: one that stays open for
            // 100 ms adds about five.
            ++Seen;
            // The answer is asked first even after the limit, so a late question can still be
            // read. done(2) ends the dialog's own loop, and the code that opened it carries on
            // with 2 as the result.
            if (m_answer(*question) || m_clock.elapsed() > 10000)
                question->done(2);
        });
        // The limit runs from the construction of the watch, not from the appearance of the
        // question.
        m_clock.start();
        m_timer.start();
    }
    int Seen = 0;

private:
    std::function<bool(TfrmMessageCopy &)> m_answer;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

// The import question's text, read once the strip's loader has gone through
// the card; empty when no question came.
QString QuestionOnceLoaded(TfmMain &window, test::TRecordingPrompts &prompts)
{
    QString asked;
    // ImportQuestion is left alone here, so the real dialog opens and its loop runs inside
    // PumpUntil. The text has to be read in this callback, while the dialog is still up.
    TQuestionWatch watch([&](TfrmMessageCopy &question) {
        if (!window.svThumb->LoaderIdle())
            return false;
        asked = question.lblText->text();
        return true;
    });
    prompts.SourceChooser = [] { return QString(); };
    window.show();
    // 15 s is longer than the 10 s of the watch. If the loader never becomes idle, the watch
    // closes the question first, and this wait then runs out with the text still empty.
    PumpUntil([&] { return !asked.isEmpty(); }, 15000);
    return asked;
}

// Pictures the decoder cannot read stay on the strip with a placeholder and
// are copied like the others, so the status row and the import question count
// them with the rest: they say what the strip shows once its loader is done.
TEST_F(FmMainStart, StatusAndQuestionCountOnlyThePicturesOnTheStrip)
{
    const QString card = MakeCard(3);
    // Three readable pictures and two broken ones must give 5 on the strip, in the question and in
    // the status row alike.
    WriteBrokenPictures(card, 2);
    test::TRecordingPrompts prompts;
    TfmMain window(*m_context, {card}, prompts);
    const QString asked = QuestionOnceLoaded(window, prompts);
    EXPECT_EQ(window.Strip().ItemCount(), 5);
    EXPECT_TRUE(asked.startsWith("5 pictures marked")) << asked.toStdString();
    EXPECT_TRUE(window.lblStateStripView->text().startsWith("5 pictures marked"))
        << window.lblStateStripView->text().toStdString();
}

// A card of nothing but pictures the decoder cannot read still offers them
// all for import: copying needs no decoding.
TEST_F(FmMainStart, PicturesWithoutThumbnailsAreStillOfferedForImport)
{
    const QString card = test::MakeTempFolder("CARD");
    // With no readable picture at all, a count taken from finished thumbnails would be 0 and no
    // question would come.
    WriteBrokenPictures(card, 4);
    test::TRecordingPrompts prompts;
    TfmMain window(*m_context, {card}, prompts);
    const QString asked = QuestionOnceLoaded(window, prompts);
    EXPECT_EQ(window.Strip().ItemCount(), 4);
    EXPECT_TRUE(asked.startsWith("4 pictures marked")) << asked.toStdString();
}

TEST_F(FmMainStart, MissingFolderClosesAtOnce)
{
    test::TRecordingPrompts prompts;
    // The parent folder is created, the folder named in the argument is not.
    TfmMain window(*m_context, {test::MakeTempFolder("x") + "/missing", "DEBUG"}, prompts);
    prompts.ImportQuestion = test::MarkOnly;
    prompts.SourceChooser = [] { return QString(); };
    window.show();
    EXPECT_TRUE(PumpUntil([&] { return !window.isVisible(); }));
    EXPECT_EQ(window.Strip().ItemCount(), 0);
}

TEST_F(FmMainStart, NoArgumentOpensTheChooserAndACancelLeavesItEmpty)
{
    test::TRecordingPrompts prompts;
    TfmMain window(*m_context, {}, prompts);
    prompts.ImportQuestion = test::MarkOnly;
    int chooserCalls = 0;
    // An empty path is how the chooser reports a cancel.
    prompts.SourceChooser = [&] {
        ++chooserCalls;
        return QString();
    };
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return chooserCalls == 1; }));
    // One more round of events gives the window the chance to close or scan by mistake after the
    // cancel.
    QApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.Strip().ItemCount(), 0);
    EXPECT_TRUE(window.lblStateStripView->text().isEmpty());

    // The chooser's answer is scanned on the next tick.
    const QString card = MakeCard(2);
    // This handler does not count, so the final check for 1 means that the first handler was not
    // called again.
    prompts.SourceChooser = [&] { return card; };
    window.gbtnOpen->click();
    ASSERT_TRUE(PumpUntil([&] { return window.Strip().ItemCount() == 2 && !window.ScanInProgress(); }));
    EXPECT_EQ(chooserCalls, 1);
}

TEST_F(FmMainStart, SecondStartsRestoreMessageIsAnsweredOne)
{
    test::TRecordingPrompts prompts;
    TfmMain window(*m_context, {}, prompts);
    prompts.ImportQuestion = test::MarkOnly;
    prompts.SourceChooser = [] { return QString(); };
    window.show();
    // The window has to be minimized before the message is sent, or the check that it was restored
    // would pass without any effect of the message.
    window.showMinimized();
    QApplication::processEvents();
    const QList<TPortInfo> ports =
        TMessagePort::FindByClass(QString::fromUtf8(ImporterInstance::k_MainWindowClassName));
    // Asserted rather than expected, because first() below needs an entry.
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
    // The lines follow the layout of Linux's mountinfo. The mount point, the fifth field, is what
    // ties a line to the card or the stick; the root line stays in each table, so a table is never
    // empty.
    const QByteArray base = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
    const QByteArray cardLine = "30 1 8:33 / " + QFile::encodeName(card) + " rw - vfat /dev/sdc1 rw\n";
    const QByteArray stickLine = "31 1 8:49 / " + QFile::encodeName(stick) + " rw - vfat /dev/sdd1 rw\n";
    // The table is filled before the window is built, so the card counts as mounted from the
    // start.
    m_mounts->Write(base + cardLine + stickLine);

    test::TRecordingPrompts prompts;

    TfmMain window(*m_context, {card}, prompts);

    prompts.ImportQuestion = test::MarkOnly;
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return window.Strip().ItemCount() == 1 && !window.ScanInProgress(); }));

    // Another volume leaves: nothing happens.
    m_mounts->Write(base + cardLine);
    // Something that must not happen cannot be waited for, so events run for 300 ms, and a close
    // in that time would show. The result of the wait is of no interest.
    QElapsedTimer settle;
    settle.start();
    PumpUntil([&] { return settle.elapsed() > 300; });
    EXPECT_TRUE(window.isVisible());

    // Now the line of the card goes too, and its mount point is the very folder the window was
    // started on.
    m_mounts->Write(base);
    EXPECT_TRUE(PumpUntil([&] { return !window.isVisible(); }));
}

TEST_F(FmMainStart, ASourceBelowTheVolumeStaysWhenTheVolumeLeaves)
{
    const QString card = MakeCard(1);
    const QByteArray base = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
    m_mounts->Write(base + "30 1 8:33 / " + QFile::encodeName(card) + " rw - vfat /dev/sdc1 rw\n");
    test::TRecordingPrompts prompts;
    // The source is DCIM inside the mounted folder, not the mount point itself. That is the one
    // difference from the card in the test above, where the same removal closes the window.
    TfmMain window(*m_context, {card + "/DCIM"}, prompts);
    prompts.ImportQuestion = test::MarkOnly;
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return window.Strip().ItemCount() == 1 && !window.ScanInProgress(); }));
    m_mounts->Write(base);
    QElapsedTimer settle;
    settle.start();
    PumpUntil([&] { return settle.elapsed() > 300; });
    EXPECT_TRUE(window.isVisible());
}

TEST_F(FmMainStart, RunningDisablesEveryStripCommandButStop)
{
    test::TRecordingPrompts prompts;
    TfmMain window(*m_context, {}, prompts);
    prompts.ImportQuestion = test::MarkOnly;
    prompts.SourceChooser = [] { return QString(); };
    window.show();
    QApplication::processEvents();
    // The running state is set by hand, so the test needs no scan that lasts long enough to be
    // looked at.
    window.SetRunning(true);
    for (QAction *action : {window.acMarkAll, window.acUnmarkAll, window.acMarkNew, window.acReload, window.acOptions,
                            window.acCopyFiles, window.acDeleteImageFile, window.acRenameFile})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_FALSE(window.gbtnOpen->isEnabled());
    EXPECT_FALSE(window.btnCopy->isEnabled());
    EXPECT_TRUE(window.gbtnStop->isVisible());
    EXPECT_TRUE(window.gbtnStop->isEnabled());
    window.SetRunning(false);
    // The strip is empty here, so the copy command comes back whether or not there are pictures;
    // the check for marks is made when it is used.
    EXPECT_TRUE(window.acCopyFiles->isEnabled());
    EXPECT_FALSE(window.gbtnStop->isVisible());
}

// FmMainStart is already a Test, so just the parameter interface is added. The parameter is the
// number of the colour scheme.
class FmMainPictures : public FmMainStart, public ::testing::WithParamInterface<int>
{
};

TEST_P(FmMainPictures, MainWindowWithAStrip)
{
    // Stored before the window is built, which takes its colours from the settings.
    TImporterRegestrySettings().SetColorScheme(GetParam());
    const QString card = MakeCard(6);
    test::TRecordingPrompts prompts;
    TfmMain window(*m_context, {card}, prompts);
    prompts.ImportQuestion = test::MarkOnly;
    window.resize(980, 560);
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return window.Strip().ItemCount() == 6 && !window.ScanInProgress(); }));
    // Let the loader bring the thumbnails, so the picture shows them.
    int loaded = 0;
    // Thumbnails that arrived before this connection are not counted, so six may never be reached.
    // That is why the wait is limited to 5 s and its result is not checked.
    QObject::connect(window.svThumb, &TStripView::ItemLoadedNotify, [&] { ++loaded; });
    PumpUntil([&] { return loaded >= 6; }, 5000);
    QApplication::processEvents();
    const QString folder = test::PictureFolder();
    const char *names[] = {"classic", "blue", "silver", "olive"};
    // The mask keeps the index within the four names: scheme 1 gives "blue", scheme 0 "classic".
    const QString path = folder + QStringLiteral("/importer_main_%1.png").arg(names[GetParam() & 3]);
    EXPECT_TRUE(window.grab().save(path));
    EXPECT_EQ(window.btnCopy->width(), 250);
    // The slider must begin at or beyond the right edge of the tool bar, so the two do not overlap
    // at this window width.
    EXPECT_GE(window.Slider->x(), window.AdvToolBar1->geometry().right());
}

INSTANTIATE_TEST_SUITE_P(Schemes, FmMainPictures, ::testing::Values(1, 0));

TEST_F(FmMainStart, SettingsFileDecidesTheFolderGroups)
{
    const QString card = MakeCard(2);
    // A second camera folder with two more pictures: four in all, which form two groups when
    // folders are kept and one when they are not.
    WritePicture(card + "/DCIM/101TEST/IMG_2000.jpg", 7);
    WritePicture(card + "/DCIM/101TEST/IMG_2001.jpg", 8);
    // Each pass writes the file first and then builds its own window, which is destroyed before
    // the next pass changes the setting.
    for (const bool keepFolders : {true, false}) {
        test::WriteTestFile(m_env->DataHome() + "/Korvane/Common/importer.ini",
                            keepFolders ? "[MAIN]\nCHECKBOX1=1\n" : "[MAIN]\nCHECKBOX1=0\n");
        test::TRecordingPrompts prompts;
        TfmMain window(*m_context, {card}, prompts);
        prompts.ImportQuestion = test::MarkOnly;
        window.show();
        ASSERT_TRUE(PumpUntil([&] { return window.Strip().ItemCount() == 4 && !window.ScanInProgress(); }));
        EXPECT_EQ(window.Options().KeepFolders, keepFolders);
        EXPECT_EQ(window.Strip().GroupCount(), keepFolders ? 2 : 1);
    }
}

namespace {

class FmMainCopy : public FmMainStart
{
protected:
    void SetUp() override
    {
        // The base comes first, because WriteSettings needs the environment it creates to know
        // where the settings file belongs.
        FmMainStart::SetUp();
        m_target = test::MakeTempFolder("PHOTOS");
        WriteSettings(m_target);
    }
    // Replaces the whole file. The target is a parameter so that a test can call this again with
    // another one before it builds its window.
    void WriteSettings(const QString &target)
    {
        test::WriteTestFile(m_env->DataHome() + "/Korvane/Common/importer.ini",
                            "[MAIN]\nCHECKBOX1=1\n[COPY]\nDeleteAfterCopy=0\nRunSafe=0\n"
                            "[FILE_PATTERN]\nCOUNT=1\nVALUE0=[name]\n"
                            "[FOLDER_PATTERN]\nCOUNT=1\nVALUE0=[date]\n"
                            "[IMPORT_FOLDERS]\nCOUNT=1\nVALUE0=" +
                                QFile::encodeName(target) + "\n");
    }
    QString m_target;
};

} // namespace

// The question after the scan answered Copy: the pictures land below the
// target and the typed sub-folder, the history knows them, the sub-folder is
// kept for the next time, and Exit in the closing dialog closes the window.
TEST_F(FmMainCopy, CopyFromTheQuestionToTheClosingDialog)
{
    const QString card = MakeCard(3);
    test::TRecordingPrompts prompts;
    TfmMain window(*m_context, {card}, prompts);
    int asked = 0;
    prompts.ImportQuestion = [&](TfrmMessageCopy &question) {
        ++asked;
        EXPECT_TRUE(question.lblText->text().contains(m_target)) << question.lblText->text().toStdString();
        // The sub-folder is typed while the question is open, so the copy has to read the box
        // after the answer, not before. The blanks around the name must be gone from the folder
        // and from the saved list.
        window.cmbSubFolders->setEditText(QStringLiteral("  Holiday  "));
        return 1;
    };
    int closing = 0;
    prompts.CloseImportQuestion = [&](int count, const QString &folder, bool &runMain) {
        ++closing;
        EXPECT_EQ(count, 3);
        EXPECT_EQ(folder, m_target + "/Holiday/");
        // The reference is set in each handler, so that the outcome does not hang on the value it
        // came in with. The false returned next is the Exit that closes the window.
        runMain = false;
        return false;
    };
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return closing == 1; }));
    EXPECT_EQ(asked, 1);
    // The paths are relative to the target: the typed folder, then the group, then the file. Both
    // 100TEST and IMG_1000 arrive in lower case.
    EXPECT_EQ(test::FilesBelow(m_target), QStringList({"Holiday/100test/img_1000.jpg", "Holiday/100test/img_1001.jpg",
                                                       "Holiday/100test/img_1002.jpg"}));
    EXPECT_EQ(window.LastTargetFolder(), m_target + "/Holiday/");
    EXPECT_TRUE(PumpUntil([&] { return !window.isVisible(); }));
    EXPECT_EQ(test::FilesBelow(card + "/DCIM").size(), 3); // nothing deleted: the option is off

    const TIniFile ini(m_env->DataHome() + "/Korvane/Common/importer.ini");
    EXPECT_EQ(ini.ReadString("IMPORT_SUBFOLDERS", "COUNT"), "1");
    EXPECT_EQ(ini.ReadString("IMPORT_SUBFOLDERS", "VALUE0"), "Holiday");

    // A second start on the same card finds nothing new to copy.
    test::TRecordingPrompts againPrompts;
    // The first window is hidden but still exists. The second shares its context and environment,
    // and with them the history of what was copied.
    TfmMain again(*m_context, {card}, againPrompts);
    // Being asked at all is the failure here: with nothing new, the scan has to end without a
    // question.
    againPrompts.ImportQuestion = [&](TfrmMessageCopy &) {
        ADD_FAILURE() << "nothing is new";
        return 2;
    };
    again.show();
    // The known pictures still appear on the strip; they are just not offered as new.
    ASSERT_TRUE(PumpUntil([&] { return again.Strip().ItemCount() == 3 && !again.ScanInProgress(); }));
    EXPECT_FALSE(again.acMarkNew->isEnabled());
}

// Typed into the sub-folder box, "/" separates folder levels; the characters
// a folder name may not hold are swallowed.
TEST_F(FmMainCopy, SubFolderBoxTakesTheSlashAsFolderSeparator)
{
    const QString card = MakeCard(2);
    test::TRecordingPrompts prompts;
    TfmMain window(*m_context, {card}, prompts);
    prompts.ImportQuestion = [&](TfrmMessageCopy &) {
        QLineEdit *edit = window.cmbSubFolders->lineEdit();
        edit->clear();
        for (const QChar c : QStringLiteral("Trip/Day:1*?")) {
            // Real key events are sent because setEditText would bypass the handling of single
            // keys. The key code is 0, so the character alone decides. Twelve are typed and nine
            // stay: ":", "*" and "?" are lost.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
        EXPECT_EQ(window.SubFolderText(), "Trip/Day1");
        return 1;
    };
    QString landed;
    // The folder serves as the signal as well: it stays empty until the closing dialog has come,
    // and the wait below ends on it.
    prompts.CloseImportQuestion = [&](int, const QString &folder, bool &runMain) {
        landed = folder;
        runMain = false;
        return true;
    };
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return !landed.isEmpty(); }));
    // The slash has made two levels, Day1 inside Trip, and not one folder with a changed name.
    EXPECT_EQ(landed, m_target + "/Trip/Day1/");
    EXPECT_EQ(test::FilesBelow(m_target),
              QStringList({"Trip/Day1/100test/img_1000.jpg", "Trip/Day1/100test/img_1001.jpg"}));
}

TEST_F(FmMainCopy, NothingMarkedOnlyWarns)
{
    const QString card = MakeCard(2);
    test::TRecordingPrompts prompts;
    TfmMain window(*m_context, {card}, prompts);
    prompts.ImportQuestion = test::MarkOnly;
    QStringList messages;
    prompts.AnswerMessage = [&](const TPromptMessage &message) {
        messages << message.Key;
        return 1;
    };
    // If a run were started after the warning, this hook would report it even when no file was
    // copied.
    prompts.OnCopyRun = [](TfmCopyProgress &) { ADD_FAILURE() << "no run without a mark"; };
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return window.Strip().ItemCount() == 2 && !window.ScanInProgress(); }));
    // The marks are removed after the scan, since the scan itself marks new pictures.
    window.svThumb->CheckAll(false);
    window.btnCopy->click();
    // Compares the whole list, so a second message would fail the test too.
    EXPECT_EQ(messages, QStringList{"IMP_MES_NOT_MARK_FILE_TO_IMPORT"});
    EXPECT_TRUE(test::FilesBelow(m_target).isEmpty());
}

// A copy that cannot be written stops the run with a message; the strip is
// cleared and the chooser offered, and every source is still there.
TEST_F(FmMainCopy, AFailedCopyClearsTheStripAndOpensTheChooser)
{
    // The target is an ordinary file. No folder can be made below it, whatever rights the user
    // running the tests has, which a write-protected folder would not guarantee.
    const QString blocked = test::MakeTempFolder("blocked") + "/file";
    test::WriteTestFile(blocked, "not a folder");
    // Overwrites the settings from SetUp, and has to come before the window is built.
    WriteSettings(blocked);
    const QString card = MakeCard(2);
    test::TRecordingPrompts prompts;
    TfmMain window(*m_context, {card}, prompts);
    prompts.ImportQuestion = test::MarkOnly;
    QStringList messages;
    prompts.AnswerMessage = [&](const TPromptMessage &message) {
        messages << message.Key;
        return 7; // No: keep whatever was made
    };
    int chooser = 0;
    prompts.SourceChooser = [&] {
        ++chooser;
        return QString();
    };
    // The chooser takes the place of the closing dialog here, so a call to this handler is a
    // failure in itself.
    prompts.CloseImportQuestion = [](int, const QString &, bool &) {
        ADD_FAILURE() << "no closing dialog after a failure";
        return true;
    };
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return window.Strip().ItemCount() == 2 && !window.ScanInProgress(); }));
    window.btnCopy->click();
    EXPECT_TRUE(messages.contains("MESS_COPY_OR_MOVE_FILE_ERR"));
    EXPECT_EQ(window.Strip().ItemCount(), 0);
    EXPECT_EQ(chooser, 1);
    EXPECT_EQ(test::FilesBelow(card + "/DCIM").size(), 2);
    // The file in the way must not be removed or overwritten to make room for the folder.
    EXPECT_EQ(test::ReadTestFile(blocked), "not a folder");
}

// A picture the strip cannot make a thumbnail of stays on the strip with the
// placeholder, marked, and is copied like the others; a copy that skips a
// marked picture lists it when the run ends.
TEST_F(FmMainCopy, APictureWithoutThumbnailIsKeptAndCopied)
{
    const QString card = MakeCard(2);
    const QString damaged = card + "/DCIM/100TEST/IMG_2000.jpg";
    // The blank after \xE0 ends the hex escape, so the text that follows is not drawn into it.
    test::WriteTestFile(damaged, QByteArray("\xFF\xD8\xFF\xE0 the rest of this picture is lost"));
    test::TRecordingPrompts prompts;
    TfmMain window(*m_context, {card}, prompts);
    prompts.ImportQuestion = test::MarkOnly;
    QStringList messages;
    prompts.AnswerMessage = [&](const TPromptMessage &message) {
        messages << message.Key;
        return 1;
    };
    int closing = 0;
    std::vector<int> copied;
    prompts.CloseImportQuestion = [&](int count, const QString &, bool &runMain) {
        ++closing;
        copied.push_back(count);
        runMain = false;
        return true;
    };
    window.show();
    // An idle loader alone is not enough, as it may not have begun; Loaded on each item shows that
    // it has been through them. The count is checked first because all_of is true for an empty
    // strip.
    ASSERT_TRUE(PumpUntil([&] {
        if (window.Strip().ItemCount() != 3 || window.ScanInProgress() || !window.svThumb->LoaderIdle())
            return false;
        const std::vector<TStripItemDataObj *> items = window.Strip().Items();
        return std::all_of(items.begin(), items.end(), [](const TStripItemDataObj *i) { return i->Loaded; });
    }));
    const TStripItemDataObj *kept = window.svThumb->FindItem(damaged);
    ASSERT_NE(kept, nullptr);
    // The damaged picture counts as loaded, and this hash sets it apart from those that could be
    // decoded.
    EXPECT_EQ(kept->Hash, "!");
    EXPECT_TRUE(window.Strip().IsChecked(kept));

    window.btnCopy->click();
    ASSERT_TRUE(PumpUntil([&] { return closing == 1; }));
    EXPECT_EQ(test::FilesBelow(m_target).size(), 3);
    // The first run finds an empty target and skips nothing, so the key appearing later must come
    // from the second run.
    EXPECT_FALSE(messages.contains("IMP_SKIPPED_FILES"));

    // Copied again: the same pictures stand there, Skip is the answer, and
    // the run ends with the list.
    window.svThumb->CheckAll(true);
    // Set just now because the first run has nothing to overwrite and does not ask.
    prompts.RewriteQuestion = [](TfmRewrite &) { return 8; }; // Skip all
    window.btnCopy->click();
    ASSERT_TRUE(PumpUntil([&] { return closing == 2; }));
    EXPECT_TRUE(messages.contains("IMP_SKIPPED_FILES"));
    // The first run reports 3 copies and the second 0. The closing dialog comes even when
    // everything was skipped, which is what the wait for the second one relies on.
    EXPECT_EQ(copied, std::vector<int>({3, 0}));
}
