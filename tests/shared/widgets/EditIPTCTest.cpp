/*
 * Drives the IPTC editing dialog over JPEG files in temporary folders and reads them back to see
 * what was written. Writing happens in two ways: OK writes the whole file list, or, with that
 * switched off, the caller hands the dialog one file at a time and asks for the failure report at
 * the end. The preset tests work on a history ini file with one section per field, which is
 * updated when a field is left or the dialog closes. Messages are modal, so a helper on a timer
 * has to be running before a step that may open one.
 */
#include "shared/widgets/EditIPTC.h"
#include "platform/IniFile.h"
#include "shared/ImageInfo.h"
#include "shared/widgets/vqz_messages.h"
#include "support/KeyPress.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

QString MakeTagged(const QString &path, const QStringList &byLine, const QString &caption, const QString &title,
                   const QStringList &keywords)
{
    MakeImage(path, "JPG");
    TImageInfo info;
    info.SetFileName(path);
    // The checks here are non-fatal because a fatal one may only stand in a function that returns
    // void.
    EXPECT_TRUE(info.LoadFromFile());
    info.IptcHandler().SetByLine(byLine);
    info.IptcHandler().SetCaption_Abstract(caption);
    info.IptcHandler().SetObjectName(title);
    info.IptcHandler().SetKeyword(keywords);
    EXPECT_TRUE(info.SaveToFile());
    return path;
}

TIptcEditFields Read(const QString &path)
{
    // A new object loads the file again, so the values compared come from the disk and not from
    // the dialog.
    TImageInfo info;
    info.SetFileName(path);
    EXPECT_TRUE(info.LoadFromFile());
    return TIptcEditFields::FromHandler(info.IptcHandler());
}

// Closes every message dialog that opens while it lives and keeps their texts.
class MessageCatcher
{
public:
    MessageCatcher()
    {
        // A modal dialog runs its own event loop and blocks the caller, but timers still fire in
        // that loop. That is how the message gets closed while the click on OK has not yet
        // returned.
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The cast gives null when no modal window is open or it is of another class, so such
            // ticks do nothing. The text is read before done() ends the dialog.
            if (auto *dialog = qobject_cast<TZdMessage *>(QApplication::activeModalWidget())) {
                m_texts << dialog->TextLabel()->text();
                dialog->done(mrOk);
            }
        });
        m_timer.start();
    }
    const QStringList &Texts() const { return m_texts; }

private:
    QTimer m_timer;
    QStringList m_texts;
};

QStringList GridTexts(const QTableWidget *grid)
{
    QStringList rows;
    // Needs an item in column 0 of each row, as its text is read directly.
    for (int row = 0; row < grid->rowCount(); ++row)
        rows << grid->item(row, 0)->text();
    return rows;
}

} // namespace

TEST(EditIPTC, ShowsTheFirstFilesFields)
{
    const QString dir = MakeTempFolder("edit-iptc-load");
    const QString first = MakeTagged(dir + "/a.jpg", {"Vava Ruvu", "Bo"}, "Sunset", "Pier", {"Beach", "Sea"});
    const QString second = MakeTagged(dir + "/b.jpg", {"Other"}, "Other", "Other", {"Other"});
    TfmEditIPTC dialog;
    dialog.FileList() << first << second;
    dialog.LoadFromFirstFile();
    EXPECT_EQ(dialog.cbCreator->text(), "\"Vava Ruvu\",Bo");
    EXPECT_EQ(dialog.cbCaption->text(), "Sunset");
    EXPECT_EQ(dialog.cbTitle->text(), "Pier");
    EXPECT_EQ(dialog.memKeywords->toPlainText(), "Beach\nSea");
    // Nothing has set this yet, so it is the default that the importer's test switches off.
    EXPECT_TRUE(dialog.WriteOnOk());
}

TEST(EditIPTC, OkWithSeveralFilesWritesTheChangedFieldAndListsFailuresOnce)
{
    const QString dir = MakeTempFolder("edit-iptc-several");
    const QString a = MakeTagged(dir + "/a.jpg", {"Ana"}, "Caption A", "Title A", {"Beach"});
    const QString b = MakeTagged(dir + "/b.jpg", {"Bo"}, "Caption B", "Title B", {"Sea"});
    // Two kinds of failure: a file whose 100 bytes are no image, and a path that is never created.
    // The broken one stands between the good files, so the new title in b shows that a failure
    // does not stop the run.
    const QString broken = dir + "/broken.jpg";
    WriteTestFile(broken, QByteArray(100, 'x'));
    const QString missing = dir + "/gone.jpg";

    TfmEditIPTC dialog;
    dialog.FileList() << a << broken << b << missing;
    dialog.SetHistoryKey(dir + "/InfoRecs.ini");
    dialog.LoadFromFirstFile();
    // Changed after loading, so the title is the one field that differs from what the dialog
    // loaded; with several files only such a field is written.
    dialog.cbTitle->setText("Holiday");
    MessageCatcher messages;
    dialog.BtnOk->click();

    EXPECT_EQ(dialog.result(), mrOk);
    ASSERT_EQ(messages.Texts().size(), 1) << "one message for all failed files";
    EXPECT_TRUE(messages.Texts().first().contains(broken));
    EXPECT_TRUE(messages.Texts().first().contains(missing));
    EXPECT_FALSE(messages.Texts().first().contains(a));
    EXPECT_EQ(Read(a).Title, "Holiday");
    EXPECT_EQ(Read(b).Title, "Holiday");
    EXPECT_EQ(Read(b).Caption, "Caption B") << "an untouched field keeps each file's own value";
    EXPECT_EQ(Read(b).Creator, "Bo");
    EXPECT_EQ(Read(b).Keywords, QStringList({"Sea"}));
}

TEST(EditIPTC, OkWithOneFileWritesTheDialogsValues)
{
    const QString dir = MakeTempFolder("edit-iptc-one");
    const QString file = MakeTagged(dir + "/a.jpg", {"Ana", "Bo", "Cy"}, "Caption", "Title", {"Beach"});
    TfmEditIPTC dialog;
    dialog.FileList() << file;
    dialog.LoadFromFirstFile();
    // With a single file an emptied box empties the field in the file, unlike the file-by-file
    // way, where an empty title leaves the old one.
    dialog.cbTitle->clear();
    // The line break at the end must not add an empty keyword; two are expected back.
    dialog.memKeywords->setPlainText("Beach\nSun\n");
    MessageCatcher messages;
    dialog.BtnOk->click();
    EXPECT_TRUE(messages.Texts().isEmpty());
    const TIptcEditFields now = Read(file);
    EXPECT_EQ(now.Title, "");
    EXPECT_EQ(now.Caption, "Caption");
    EXPECT_EQ(TextToByLine(now.Creator), QStringList({"Ana", "Bo", "Cy"}));
    EXPECT_EQ(now.Keywords, QStringList({"Beach", "Sun"}));
}

TEST(EditIPTC, ImporterWritesEachFileAfterwards)
{
    const QString dir = MakeTempFolder("edit-iptc-importer");
    const QString shown = MakeTagged(dir + "/a.jpg", {}, "", "Title A", {"Beach"});
    const QString other = MakeTagged(dir + "/b.jpg", {"Bo"}, "Caption B", "Title B", {"Sea"});
    const QString broken = dir + "/broken.jpg";
    WriteTestFile(broken, QByteArray(100, 'x'));
    // The whole file is kept as bytes, so a rewrite that left the fields equal but changed the
    // file would show as well.
    const QByteArray before = ReadTestFile(shown);

    TfmEditIPTC dialog;
    dialog.SetWriteOnOk(false);
    dialog.FileList() << shown;
    dialog.SetHistoryKey(dir + "/importer.ini");
    dialog.LoadFromFirstFile();
    dialog.cbTitle->clear();
    dialog.cbCaption->setText("Trip");
    dialog.memKeywords->setPlainText("beach\nSun");
    MessageCatcher messages;
    dialog.BtnOk->click();
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_EQ(ReadTestFile(shown), before) << "writing on OK is off";

    // Failures pile up in silence during these calls; the message comes with the report.
    for (const QString &path : {shown, broken, other})
        dialog.WriteIPTCToFiles(path, 0);
    EXPECT_TRUE(messages.Texts().isEmpty());
    dialog.ReportWriteFailures();
    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_TRUE(messages.Texts().first().contains(broken));
    EXPECT_EQ(Read(shown).Title, "Title A") << "an empty title keeps the file's";
    EXPECT_EQ(Read(shown).Caption, "Trip");
    // Keywords are merged without regard to case and the file's own come first: "beach" meets the
    // existing "Beach" and adds nothing, while "Sun" is appended. The other file has neither, so
    // both follow its "Sea".
    EXPECT_EQ(Read(shown).Keywords, QStringList({"Beach", "Sun"}));
    EXPECT_EQ(Read(other).Title, "Title B");
    EXPECT_EQ(Read(other).Creator, "Bo");
    EXPECT_EQ(Read(other).Keywords, QStringList({"Sea", "beach", "Sun"}));
    dialog.ReportWriteFailures();
    EXPECT_EQ(messages.Texts().size(), 1) << "failures are reported once";
}

TEST(EditIPTC, PresetsOfTheFieldBeingEdited)
{
    const QString dir = MakeTempFolder("edit-iptc-presets");
    const QString history = dir + "/InfoRecs.ini";
    WriteTestFile(history, "[Title]\nItem1=Pier\nItem2=Pond\n[Keywords]\nItem1=Sea\nItem2=Sun\n");
    TfmEditIPTC dialog;
    dialog.SetHistoryKey(history);

    // The handlers are called directly throughout, so the dialog is never shown and focus plays no
    // part.
    dialog.cbTitleEnter();
    EXPECT_EQ(GridTexts(dialog.Grid), QStringList({"Pier", "Pond"}));
    EXPECT_EQ(dialog.lbHistory->text(), dialog.lbTitle->text() + " (Presets)");
    dialog.cbTitle->setText("Po");
    // The grid moves to the preset that starts with the typed text: "Po" fits "Pond" in row 1 but
    // not "Pier" in row 0.
    dialog.cbCreatorChange(dialog.cbTitle);
    EXPECT_EQ(dialog.Grid->currentRow(), 1);
    dialog.GridClickCell(0);
    EXPECT_EQ(dialog.cbTitle->text(), "Pier");

    dialog.memKeywordsEnter();
    EXPECT_EQ(GridTexts(dialog.Grid), QStringList({"Sea", "Sun"}));
    // A click adds a keyword as a new line unless a line already holds it. Blanks around a line
    // are ignored, so "  Sea " counts as present, but case matters here, so "sea" does not and
    // "Sea" is added below it.
    dialog.memKeywords->setPlainText("  Sea ");
    dialog.GridClickCell(0);
    EXPECT_EQ(dialog.memKeywords->toPlainText(), "  Sea ");
    dialog.memKeywords->setPlainText("sea");
    dialog.GridClickCell(0);
    EXPECT_EQ(dialog.memKeywords->toPlainText(), "sea\nSea");

    // Alt+Enter puts the current preset in place of the line at the caret.
    dialog.memKeywords->setPlainText("Beach\nSu");
    // The caret decides which line is looked up and replaced. On the last line "Su" finds "Sun" in
    // row 1, and "Beach" above stays untouched.
    dialog.memKeywords->moveCursor(QTextCursor::End);
    dialog.memKeywordsChange();
    EXPECT_EQ(dialog.Grid->currentRow(), 1);
    PressKey(dialog.memKeywords, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(dialog.memKeywords->toPlainText(), "Beach\nSun");

    // Leaving the box stores its lines. "Sun" is already in the section, so "Beach" is the one new
    // entry and lands after the two old ones.
    dialog.memKeywordsExit();
    EXPECT_EQ(TIniFile(history).ReadString("Keywords", "Item3"), "Beach");
}

TEST(EditIPTC, ClosingStoresTheHistoryOfTheFieldBeingEdited)
{
    const QString dir = MakeTempFolder("edit-iptc-close");
    const QString history = dir + "/importer.ini";
    TfmEditIPTC dialog;
    dialog.SetHistoryKey(history);
    dialog.show();
    dialog.activateWindow();
    dialog.cbLocation->setFocus();
    // Focus changes reach the dialog through events, so these must run before the field being
    // edited is known.
    QApplication::processEvents();
    EXPECT_EQ(dialog.PresetField(), efLocation);
    dialog.cbLocation->setText("Harbour");
    // Enter walks on instead of closing the dialog.
    PressKey(dialog.cbLocation, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(TIniFile(history).ReadString("Location", "Item1"), "Harbour");

    // The focus is still in the caption when the dialog is rejected, so closing has to store this
    // field itself, and does so on cancel too.
    dialog.cbCaption->setFocus();
    dialog.cbCaption->setText("Sunset");
    dialog.reject();
    EXPECT_EQ(dialog.result(), mrCancel);
    EXPECT_EQ(TIniFile(history).ReadString("Caption", "Item1"), "Sunset");
}

TEST(EditIPTC, FreeingTheDialogWithAFieldInFocusRunsNoHandler)
{
    const QString history = MakeTempFolder("edit-iptc-free") + "/InfoRecs.ini";
    // One round each for a line edit, the keyword memo and the preset grid, as each can hold the
    // focus when the dialog goes.
    for (int focused = 0; focused < 3; ++focused) {
        auto *dialog = new TfmEditIPTC;
        dialog->SetHistoryKey(history);
        dialog->show();
        QApplication::processEvents();
        QWidget *targets[] = {dialog->cbTitle, dialog->memKeywords, dialog->Grid};
        targets[focused]->setFocus();
        // Gives a handler something to store: if leaving a field ran during destruction, the typed
        // title could turn up in the history, which the check after the loop rules out.
        dialog->cbTitle->setText("typed");
        dialog->memKeywords->setPlainText("typed");
        QApplication::processEvents();
        delete dialog; // the sanitizer build catches a handler touching freed members
    }
    EXPECT_FALSE(TIniFile(history).SectionExists("Title"));
}
