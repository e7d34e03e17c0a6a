/*
 * Opens the importer's small dialogs and progress windows, feeds them clicks and keys, and checks
 * the answers and texts that come back. A modal dialog blocks its caller, so the input is arranged
 * first, by a zero timer or by WhenOpen, and the exec, Execute or InputNewName that follows runs
 * the event loop which delivers it. The progress windows and the series selector are shown and
 * driven directly. The fixture holds the shipped English texts for the length of a test, which is
 * why captions can be compared with literal sentences.
 */
#include "importer/widgets/FormCopyProgress.h"
#include "importer/widgets/FormGlobalProgress.h"
#include "importer/widgets/FormRewrite.h"
#include "importer/widgets/FormSelectAlgo.h"
#include "importer/widgets/ufCloseImport.h"
#include "importer/widgets/ufMessageCopy.h"
#include "importer/widgets/ufRename.h"
#include "importer/widgets/ufSelectDrive.h"
#include "shared/MultiLang.h"
#include "shared/widgets/SlideBar.h"
#include "support/KeyPress.h"
#include "support/ModalDialog.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "support/ShippedTexts.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korvane;

namespace {

// The shipped English texts, so the dialogs show what users read.
class ImporterDialogs : public ::testing::Test
{
protected:
    test::TShippedTexts m_texts;
};

} // namespace

TEST_F(ImporterDialogs, FileExistsButtonsAndKeysGiveTheirAnswers)
{
    // One dialog serves all the rounds, so an answer left from one exec must not show up in the
    // next.
    TfmRewrite dialog;
    const std::pair<QPushButton *, TFileExistsAnswer> cases[] = {
        {dialog.btnSkip, TFileExistsAnswer::Skip},       {dialog.btnSkipAll, TFileExistsAnswer::SkipAll},
        {dialog.btnReplace, TFileExistsAnswer::Replace}, {dialog.btnReplaceAll, TFileExistsAnswer::ReplaceAll},
        {dialog.btnRename, TFileExistsAnswer::Rename},   {dialog.BtnStop, TFileExistsAnswer::Stop},
    };
    for (const auto &[button, answer] : cases) {
        // Queued before exec, which returns when the dialog has closed. The click is delivered
        // once the dialog's own event loop runs.
        QTimer::singleShot(0, button, &QPushButton::click);
        dialog.exec();
        EXPECT_EQ(dialog.Answer(), answer) << button->objectName().toStdString();
    }
    // Enter keeps the existing file; Escape closes, which the run treats as Stop.
    for (const auto &[key, answer] :
         {std::pair{Qt::Key_Return, TFileExistsAnswer::Skip}, std::pair{Qt::Key_Escape, TFileExistsAnswer::Closed}}) {
        test::WhenOpen<TfmRewrite>([key](TfmRewrite *open) { test::PressKey(open, key); });
        dialog.exec();
        EXPECT_EQ(dialog.Answer(), answer) << key;
    }
    EXPECT_EQ(dialog.btnReplaceAll->text(), QStringLiteral("Replace all"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("File already exists"));
}

TEST_F(ImporterDialogs, FileExistsShowsQuestionPathsAndTheExistingFile)
{
    // The folder names are long so that the target does not fit into Label2. The shortened form
    // drops folders from the front and keeps the last folder and the file name.
    const QString deep = test::MakeTempFolder(QStringLiteral("target")) +
                         QStringLiteral("/Photos/2006 Summer holidays by the sea/Day three/Evening");
    QDir().mkpath(deep);
    const QString target = deep + QStringLiteral("/IMG_0001.JPG");
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(target, "JPG"));

    TfmRewrite dialog;
    dialog.Item.Path = QStringLiteral("/media/card/DCIM/IMG_0001.JPG");
    dialog.TargetPath = target;
    // Item and TargetPath are set before show(), and the checks follow without running the event
    // loop, so labels, size and thumbnail have to be ready when show() returns.
    dialog.show();
    EXPECT_TRUE(dialog.lbExist->text().contains(QLatin1Char('"') + target + QLatin1Char('"')));
    EXPECT_TRUE(dialog.lbExist->text().startsWith(QStringLiteral("The target folder already holds the file\n")));
    EXPECT_EQ(dialog.Label1->text(), dialog.Item.Path); // fits whole
    EXPECT_TRUE(dialog.Label2->text().startsWith(QStringLiteral("/.../"))) << dialog.Label2->text().toStdString();
    EXPECT_TRUE(dialog.Label2->text().endsWith(QStringLiteral("/Evening/IMG_0001.JPG")));
    EXPECT_EQ(dialog.ExistingSize, QSize(640, 480));
    EXPECT_EQ(dialog.ExistingBytes, QFileInfo(target).size());
    // Scaled to 300 wide with the proportions kept: 480 * 300 / 640 = 225.
    EXPECT_EQ(dialog.ExistingThumbnail.size(), QSize(300, 225));
}

TEST_F(ImporterDialogs, RenameGivesTheNewNameOnlyOnOk)
{
    struct Case
    {
        const char *Typed;
        int Key; // 0: the button is clicked
        bool Ok;
        const char *Expected;
    };
    // Enter counts as OK and Escape as Cancel. The two refusals give back old.jpg although new.jpg
    // was typed.
    const Case cases[] = {
        {"new.jpg", 0, true, "new.jpg"},
        {"new.jpg", 0, false, "old.jpg"},
        {"new.jpg", Qt::Key_Return, true, "new.jpg"},
        {"new.jpg", Qt::Key_Escape, false, "old.jpg"},
    };
    for (const Case &c : cases) {
        // Arranged before InputNewName, because that call does not return until this callback has
        // ended the dialog.
        test::WhenOpen<TfrmRename>([c](TfrmRename *dialog) {
            EXPECT_EQ(dialog->Edit1->text(), QStringLiteral("old.jpg"));
            EXPECT_EQ(dialog->lblCaption->text(), QStringLiteral("prompt"));
            dialog->Edit1->setText(QString::fromUtf8(c.Typed));
            if (c.Key)
                test::PressKey(dialog, c.Key);
            else
                (c.Ok ? dialog->gbtnOk : dialog->gbtnCancel)->click();
        });
        EXPECT_EQ(InputNewName("caption", "prompt", "old.jpg"), QString::fromUtf8(c.Expected)) << c.Typed << c.Key;
    }
}

TEST_F(ImporterDialogs, RenameRefusesNamesThatLeaveTheFolder)
{
    TfrmRename dialog;
    // Empty and blank names, the parent folder and names with a slash keep OK disabled. The button
    // follows the text at once, with no key press needed.
    for (const char *name : {"", "  ", "..", "../x.jpg", "a/b.jpg"}) {
        dialog.Edit1->setText(QString::fromUtf8(name));
        EXPECT_FALSE(dialog.gbtnOk->isEnabled()) << name;
    }
    // Spaces and brackets inside a name are allowed, and the button comes back after the refused
    // names.
    dialog.Edit1->setText(QStringLiteral("IMG 1 (2).jpg"));
    EXPECT_TRUE(dialog.gbtnOk->isEnabled());
}

TEST_F(ImporterDialogs, EndOfImportReturnsTheCheckBoxWhateverTheAnswer)
{
    TfrmCloseImport dialog;
    // The same dialog runs twice, and its box is expected to be ticked both times although the
    // first round clears it. Execute therefore has to set the box from runMain on each call.
    for (const bool returnToImporter : {true, false}) {
        test::WhenOpen<TfrmCloseImport>([returnToImporter](TfrmCloseImport *open) {
            EXPECT_EQ(open->Label1->text(), QStringLiteral("12 pictures were copied to /home/ann/Pictures"));
            EXPECT_TRUE(open->chbRunQuillstead->isChecked());
            open->chbRunQuillstead->setChecked(false);
            (returnToImporter ? open->gbtnReturn : open->gbtnClose)->click();
        });
        // Goes in and comes out: true ticks the box on opening, and the state of the box is
        // returned on closing, whichever button was used.
        bool runMain = true;
        EXPECT_EQ(dialog.Execute(12, "/home/ann/Pictures", runMain), returnToImporter);
        EXPECT_FALSE(runMain);
    }
    // Closing the window is no Return.
    test::WhenOpen<TfrmCloseImport>([](TfrmCloseImport *open) { test::PressKey(open, Qt::Key_Escape); });
    bool runMain = false;
    EXPECT_FALSE(dialog.Execute(3, "/x", runMain));
}

TEST_F(ImporterDialogs, ImportQuestionCopiesOnEnterAndMarksOnExit)
{
    TfrmMessageCopy dialog;
    QTimer::singleShot(0, dialog.btnExit, &QPushButton::click);
    // The result is a plain number: 2 for the exit button, 1 for Enter.
    EXPECT_EQ(dialog.exec(), 2);
    test::WhenOpen<TfrmMessageCopy>([](TfrmMessageCopy *open) { test::PressKey(open, Qt::Key_Return); });
    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_EQ(dialog.btnCopy->text(), QStringLiteral("Copy pictures..."));
    EXPECT_EQ(dialog.CheckBox->text(), QStringLiteral("Do not show this message again"));
}

TEST_F(ImporterDialogs, SeriesSelectorShowsTheTranslatedHintAndReportsChanges)
{
    TfmSelectAlgo selector;
    int reported = 0;
    selector.SetOnChange([&](TfmSelectAlgo *from) {
        EXPECT_EQ(from, &selector);
        ++reported;
    });
    selector.show();
    // The hint belongs to the position: 7 groups by quarter hour, 0 puts all pictures into one
    // group.
    selector.Slider->SetPosition(7);
    EXPECT_EQ(selector.GetPosition(), 7);
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(selector.Slider->toolTip(), QStringLiteral("One group per quarter hour"));
    EXPECT_EQ(selector.windowTitle(), QStringLiteral("Group pictures into series"));
    // The main window clears the change method before a reset, so the reset
    // does not regroup.
    selector.SetOnChange(nullptr);
    selector.Reset();
    EXPECT_EQ(selector.GetPosition(), 0);
    // Still the one report that came from SetPosition(7).
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(selector.Slider->toolTip(), QStringLiteral("All pictures in one group"));
}

TEST_F(ImporterDialogs, CopyProgressStopRunMainAndDeleteCaption)
{
    TfmCopyProgress window;
    int runs = 0;
    window.btnRunQuillstead->click(); // no callback yet: nothing happens
    window.SetRunMainCallback([&] { ++runs; });
    window.show();
    window.btnRunQuillstead->click();
    EXPECT_EQ(runs, 1);
    // Starting the main program leaves the copy run alone; Stopped changes with the stop button.
    EXPECT_FALSE(window.Stopped);
    window.gbtnStop->click();
    EXPECT_TRUE(window.Stopped);
    // A QLabel has no click of its own, so a mouse release is sent to it directly. The first one
    // ticks the box, the second clears it.
    for (const bool expected : {true, false}) {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(window.Label2, &release);
        EXPECT_EQ(window.cbDelete->isChecked(), expected);
    }
    // The bar counts in thousandths, so 250 of 1000 reads as 25%.
    EXPECT_EQ(window.pbProc->maximum(), 1000);
    window.pbProc->setValue(250);
    EXPECT_EQ(window.pbProc->text(), QStringLiteral("25%"));
    EXPECT_FALSE(window.Label3->isVisible());
}

TEST_F(ImporterDialogs, GeneralProgressKeepsTheCallersText)
{
    TfmProgress window;
    EXPECT_EQ(window.Label1->text(), QStringLiteral("Overall progress"));
    // A text set before show() has to survive it; showing must not bring the default caption back.
    window.Label1->setText(QStringLiteral("Regrouping"));
    window.show();
    EXPECT_EQ(window.Label1->text(), QStringLiteral("Regrouping"));
    EXPECT_EQ(window.ProgressBar->width(), window.width() - 20);
}

TEST_F(ImporterDialogs, DriveChooserGivesCardsWholeAndHomeForBrowsing)
{
    const QString media = test::MakeTempFolder(QStringLiteral("media"));
    const QString home = test::MakeTempFolder(QStringLiteral("home"));
    QDir().mkpath(media + QStringLiteral("/CARD"));
    const QString table = test::MakeTempFolder(QStringLiteral("mounts")) + QStringLiteral("/mountinfo");
    QFile file(table);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two lines in the mountinfo layout: the root file system on ext4, and a vfat card below the
    // media folder. The root lies outside VolumeRoots, so the chooser offers two buttons, the card
    // and the home folder.
    file.write("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 8:17 / " + media.toUtf8() + "/CARD rw - vfat /dev/sdb1 rw\n");
    // Closed before the chooser reads the table, since written bytes may still sit in the QFile
    // buffer.
    file.close();
    // The variable belongs to the whole process, so it is taken away again at the end of the test.
    qputenv("KV_MOUNTINFO", table.toUtf8());

    TfrmSelectDrive chooser;
    chooser.HomeFolder = home;
    chooser.VolumeRoots = {media};
    struct Case
    {
        int Button; // -1: Escape
        bool Chosen;
        QString Root;
        bool PickFolder;
    };
    // Button 0 is the card, whose root is taken as it is. Button 1 is the home folder, where a
    // folder is still to be picked. Escape gives no root.
    const Case cases[] = {{0, true, media + QStringLiteral("/CARD"), false},
                          {1, true, QDir::cleanPath(home), true},
                          {-1, false, QString(), false}};
    for (const Case &c : cases) {
        test::WhenOpen<TfrmSelectDrive>([c](TfrmSelectDrive *open) {
            const QList<QToolButton *> buttons = open->findChildren<QToolButton *>();
            ASSERT_EQ(buttons.size(), 2);
            EXPECT_EQ(buttons[0]->text(), QStringLiteral("CARD"));
            EXPECT_LT(buttons[0]->x(), buttons[1]->x());
            EXPECT_TRUE(buttons[0]->toolTip().contains(QStringLiteral("GB free of")));
            if (c.Button < 0)
                test::PressKey(open, Qt::Key_Escape);
            else
                buttons[c.Button]->click();
        });
        // Both results start out wrong, so one that Execute leaves unset is noticed. After Escape,
        // too, the root has to be emptied and the flag cleared.
        QString root = QStringLiteral("stale");
        bool pickFolder = !c.PickFolder;
        EXPECT_EQ(chooser.Execute(root, pickFolder), c.Chosen);
        EXPECT_EQ(root, c.Root);
        EXPECT_EQ(pickFolder, c.PickFolder);
        // One more turn of the event loop before the buttons are counted, so their removal need
        // not be finished when Execute returns.
        QApplication::processEvents();
        EXPECT_TRUE(chooser.findChildren<QToolButton *>().isEmpty()) << "the buttons live only while shown";
    }
    qunsetenv("KV_MOUNTINFO");
}
