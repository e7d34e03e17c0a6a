/*
 * Drives the password prompt as a user would and checks how it closes. Since exec blocks, the
 * typing and clicking are queued with a zero timer and run once its event loop has started. The
 * prompt leaves the decision to the OnCheckPassword callback: 1 closes it with that result and 0
 * keeps it open, while cancelling or running out of time gives 2.
 */
#include "safes/widgets/FmPassword.h"
#include "shared/MultiLang.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "support/KeyPress.h"
#include "support/ShippedTexts.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korvane;

namespace {

// The shipped English texts, so the prompt shows what users read.
class PasswordPrompt : public ::testing::Test
{
protected:
    // As a fixture member it outlives the prompts made in the test bodies, so their texts stay
    // available.
    test::TShippedTexts m_texts;
};

} // namespace

TEST_F(PasswordPrompt, TheCallersCheckDecidesAndTheTypedTextIsClearedAfter)
{
    TfmPassword prompt;
    std::vector<QString> seen;
    prompt.OnCheckPassword = [&](int &result) {
        seen.push_back(prompt.Password());
        result = prompt.Password() == QStringLiteral("right") ? 1 : 0;
        if (result == 0)
            prompt.ShowWrongPassword();
    };
    QTimer::singleShot(0, [&] {
        prompt.EdPassword->setText(QStringLiteral("wrong"));
        test::PressKey(prompt.EdPassword, Qt::Key_Return); // stays open
        EXPECT_TRUE(prompt.isVisible());
        EXPECT_TRUE(prompt.lbMsg->isVisible());
        EXPECT_EQ(prompt.lbMsg->text(), m_texts.Language().GetText(QStringLiteral("mess_password_not_found")));
        // The wrong text is left selected, so that typing replaces it.
        EXPECT_EQ(prompt.EdPassword->selectedText(), QStringLiteral("wrong"));
        prompt.EdPassword->setText(QStringLiteral("right"));
        prompt.BtnOk->click();
    });
    EXPECT_EQ(prompt.exec(), 1);
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("wrong"), QStringLiteral("right")}));
    EXPECT_TRUE(prompt.EdPassword->text().isEmpty());
    // Clearing the field is not enough: undo could bring the password back.
    EXPECT_FALSE(prompt.EdPassword->isUndoAvailable());
    EXPECT_EQ(prompt.EdPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(prompt.windowTitle(), m_texts.Language().GetText(QStringLiteral("cap_input_password")));
}

TEST_F(PasswordPrompt, EscapeAndCancelCloseAsCancelledAndOkWithoutACheckDoesNothing)
{
    // Both ways out must give 2 and an emptied field, though text was typed before.
    for (const bool escape : {true, false}) {
        TfmPassword prompt;
        QTimer::singleShot(0, [&] {
            prompt.EdPassword->setText(QStringLiteral("typed"));
            prompt.BtnOk->click(); // no check: nothing happens
            EXPECT_TRUE(prompt.isVisible());
            if (escape)
                test::PressKey(prompt.BtnOk, Qt::Key_Escape);
            else
                prompt.BtnCancel->click();
        });
        EXPECT_EQ(prompt.exec(), 2) << escape;
        EXPECT_TRUE(prompt.EdPassword->text().isEmpty());
    }
}

TEST_F(PasswordPrompt, WrongPasswordsJoltTheWindowTwoPixelsEach)
{
    TfmPassword prompt;
    prompt.show();
    const QPoint start = prompt.pos();
    for (int i = 0; i < 3; ++i)
        prompt.ShowWrongPassword();
    // Three wrong passwords at two pixels right and down add up to (6, 6), so the window does not
    // move back in between.
    EXPECT_EQ(prompt.pos(), start + QPoint(6, 6));
}

TEST_F(PasswordPrompt, TheFoundFilePromptClosesItselfAsCancelledWhenLeftAlone)
{
    {
        TfmPassword prompt;
        prompt.show();
        // By default there is no time limit; it has to be asked for with SetAutoClose.
        EXPECT_FALSE(prompt.TimerAutoClose->isActive());
        EXPECT_FALSE(prompt.lbMsg->isVisible());
    }
    TfmPassword prompt;
    prompt.ShowFoundFileText();
    prompt.SetAutoClose(true);
    EXPECT_EQ(prompt.TimerAutoClose->interval(), 20000);
    prompt.TimerAutoClose->setInterval(30); // the same path, sooner
    int checks = 0;
    prompt.OnCheckPassword = [&](int &) { ++checks; };
    // Due at once, so this runs before the 30 ms are over and still sees the timer active.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(prompt.TimerAutoClose->isActive());
        EXPECT_EQ(prompt.lbMsg->text(), m_texts.Language().GetText(QStringLiteral("mess_input_password_for_found")));
    });
    EXPECT_EQ(prompt.exec(), 2);
    // Timing out must not submit whatever is in the field.
    EXPECT_EQ(checks, 0);
}
