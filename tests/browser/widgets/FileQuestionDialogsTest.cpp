// The main window's file questions as the user meets them: the trash
// question in the message dialog and the name-clash dialog, each answered
// by clicking its buttons; and a picture of the name-clash dialog in
// <build>/pictures.
#include "browser/widgets/FileQuestionDialogs.h"
#include "browser/widgets/NameClashDlg.h"
#include "shared/MultiLang.h"
#include "shared/widgets/vqz_messages.h"
#include "support/ModalDialog.h"
#include "support/ShippedTexts.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace korvane;

// Puts each file question to the user through its real dialog and checks both the wording shown
// and the answer returned. A callback is set up first, because the question does not return until
// its dialog is answered; it records the texts and presses a button while the dialog is open. The
// test then compares what was recorded with the expected texts. The last test shows the name-clash
// dialog without asking anything and saves its picture.
TEST(FileQuestionDialogsTest, TheTrashQuestionNamesTheFileOrTheCountAndOnlyYesGoesOn)
{
    // The expected wordings below are the shipped ones, so these texts have to be in place before
    // a dialog is built.
    test::TShippedTexts texts;
    QWidget owner;
    TFileQuestionDialogs questions(&owner);
    const struct
    {
        QStringList Paths;
        const char *Text;
        int Button; // 0 Yes, 1 No
        bool Agreed;
    } cases[] = {
        {{QStringLiteral("/p/beach.jpg")}, "Move beach.jpg to the trash?", 0, true},
        {{QStringLiteral("/p/a.jpg"), QStringLiteral("/p/b.jpg")}, "Move these 2 pictures to the trash?", 1, false},
    };
    for (const auto &c : cases) {
        QString shown;
        test::WhenOpen<TZdMessage>([&](TZdMessage *dialog) {
            shown = dialog->TextLabel()->text();
            dialog->Buttons().at(c.Button)->click();
        });
        EXPECT_EQ(questions.ConfirmTrash(c.Paths), c.Agreed) << c.Text;
        EXPECT_EQ(shown, QString::fromLatin1(c.Text));
    }
    // With no files there is nothing to ask. No callback is waiting here, so the answer must be no
    // without a dialog.
    EXPECT_FALSE(questions.ConfirmTrash({}));
}

TEST(FileQuestionDialogsTest, TheNameClashDialogAnswersWithItsButtonAndTheBoxForAll)
{
    test::TShippedTexts texts;
    QWidget owner;
    TFileQuestionDialogs questions(&owner);
    const struct
    {
        const char *Button;
        bool ForAll;
        TConflictAnswer Answer;
    } cases[] = {
        {"btnReplace", false, TConflictAnswer::Replace},
        {"btnSkip", true, TConflictAnswer::Skip},
        {"btnKeepBoth", true, TConflictAnswer::KeepBoth},
        {"btnCancel", false, TConflictAnswer::Cancel},
    };
    for (const auto &c : cases) {
        QStringList shown;
        test::WhenOpen<TfmNameClash>([&](TfmNameClash *dialog) {
            shown << dialog->lbQuestion->text() << dialog->btnReplace->text() << dialog->btnSkip->text()
                  << dialog->btnKeepBoth->text() << dialog->btnCancel->text() << dialog->cbForAll->text();
            // Keeping both files is the default button, so pressing Enter at once replaces
            // nothing.
            EXPECT_TRUE(dialog->btnKeepBoth->isDefault());
            // The box is set before the click, because the click closes the dialog and fixes the
            // answer.
            dialog->cbForAll->setChecked(c.ForAll);
            dialog->findChild<QPushButton *>(QString::fromLatin1(c.Button))->click();
        });
        const TConflictChoice choice =
            questions.AskNameClash(QStringLiteral("/a/sea.jpg"), QStringLiteral("/b/sea.jpg"));
        EXPECT_EQ(choice.Answer, c.Answer) << c.Button;
        EXPECT_EQ(choice.ForAll, c.ForAll) << c.Button;
        // The question names the folder and file of the second path: /b/sea.jpg is split into /b
        // and sea.jpg.
        EXPECT_EQ(shown, QStringList({FormatLangText(QStringLiteral("mess_name_clash"),
                                                     {QStringLiteral("/b"), QStringLiteral("sea.jpg")}),
                                      QStringLiteral("Replace"), QStringLiteral("Skip"), QStringLiteral("Keep both"),
                                      QStringLiteral("Cancel"), LangText(QStringLiteral("mess_same_for_all"))}));
    }

    // Closing the window cancels, whatever the box says.
    test::WhenOpen<TfmNameClash>([](TfmNameClash *dialog) {
        dialog->cbForAll->setChecked(true);
        dialog->reject();
    });
    const TConflictChoice closed = questions.AskNameClash(QStringLiteral("/a/x.jpg"), QStringLiteral("/b/x.jpg"));
    EXPECT_EQ(closed.Answer, TConflictAnswer::Cancel);
    // The box was ticked, yet a cancelled question must not pass that on as an answer for the
    // remaining files.
    EXPECT_FALSE(closed.ForAll);
}

TEST(FileQuestionDialogsTest, PictureOfTheNameClashDialog)
{
    test::TPictureScheme scheme(csSilver);
    TfmNameClash dialog(QStringLiteral("/home/anna/Pictures/2024/beach.jpg"),
                        QStringLiteral("/home/anna/Pictures/Best/beach.jpg"));
    // Shown without a modal loop, so the test keeps control and can take the picture itself.
    dialog.show();
    QApplication::processEvents();
    const QPixmap shot = dialog.grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(test::PictureFolder() + QStringLiteral("/small_name_clash.png")));
    dialog.close();
}
