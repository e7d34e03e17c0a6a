/*
 * Opens modal message dialogs, answers them from a timer and compares what the blocking
 * ShowMessageDlg call returns. WhenOpen has to be called before the dialog it serves, because
 * ShowMessageDlg comes back only once the dialog is closed, and the action runs while that call is
 * still waiting. The layout tests skip the waiting: they call Build on a TZdMessage of their own
 * and read its measures. Results are the numbers of the button table, so 6 or mrNo stand for the
 * button that was answered.
 */
#include "shared/widgets/ImageCollection.h"
#include "shared/widgets/ProgramDesign.h"
#include "shared/widgets/img_collection.h"
#include "shared/widgets/vqz_messages.h"
#include "support/KeyPress.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace korvane;

namespace {

// Runs an action on the message dialog as soon as it is open.
void WhenOpen(std::function<void(TZdMessage *)> action)
{
    // The timer polls every 5 ms and ends itself on the first tick that finds a dialog. Arm it
    // once per dialog: one that finds none keeps polling and would act on the next dialog to open.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto *dialog = qobject_cast<TZdMessage *>(QApplication::activeModalWidget())) {
            // Stopped before the action runs, so no second tick can act on the same dialog. The
            // deletion is deferred because this code runs inside the timer's own signal.
            timer->stop();
            timer->deleteLater();
            action(dialog);
        }
    });
    timer->start();
}

} // namespace

// Each case opens the dialog once per button and then three times more, for Enter, Escape and the
// close button. Set 24 has three buttons, so it opens six times.
TEST(MessageDialog, ButtonSetsAnswerTheirResults)
{
    struct Case
    {
        int set;
        int defaultButton;
        QList<int> clicks; // the result of each button, top to bottom
        int enter;
        int escape;
    };
    // The default button counts from 1. In {24, 2, {7, 6, 2}, 6, 2} the second button is the
    // default, so Enter answers 6, while Escape answers 2.
    const Case cases[] = {
        {1, 1, {1}, 1, 1},        {2, 1, {1, 2}, 1, 2},  {2, 2, {1, 2}, 2, 2},
        {3, 1, {6, 7}, 6, 7},     {22, 1, {6, 7}, 6, 7}, {23, 2, {6, 2}, 2, 2},
        {24, 2, {7, 6, 2}, 6, 2}, {25, 0, {6, 7}, 6, 7}, // 0: the first button is the default
        {25, 3, {6, 7}, 6, 7},                           // past the end: the first button too
        {99, 1, {}, 1, 2},                               // no buttons: Enter and Escape still answer
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "set " << c.set << " default " << c.defaultButton);
        for (int i = 0; i < c.clicks.size(); ++i) {
            WhenOpen([i](TZdMessage *dialog) { dialog->Buttons()[i]->click(); });
            EXPECT_EQ(ShowMessageDlg("text", "", 0, nullptr, 0, c.defaultButton, c.set), c.clicks[i]);
        }
        WhenOpen([](TZdMessage *dialog) { test::PressKey(dialog, Qt::Key_Return); });
        EXPECT_EQ(ShowMessageDlg("text", "", 0, nullptr, 0, c.defaultButton, c.set), c.enter);
        WhenOpen([](TZdMessage *dialog) { test::PressKey(dialog, Qt::Key_Escape); });
        EXPECT_EQ(ShowMessageDlg("text", "", 0, nullptr, 0, c.defaultButton, c.set), c.escape);
        WhenOpen([](TZdMessage *dialog) { dialog->close(); });
        EXPECT_EQ(ShowMessageDlg("text", "", 0, nullptr, 0, c.defaultButton, c.set), c.escape)
            << "the window's close button backs out like Escape";
    }
}

TEST(MessageDialog, EnterAnswersTheButtonThatHoldsTheFocus)
{
    // The default is the first button, which would answer 6 (mrYes). Only the moved focus can make
    // Enter answer mrNo.
    WhenOpen([](TZdMessage *dialog) {
        EXPECT_EQ(dialog->DefaultButton(), dialog->Buttons()[0]);
        dialog->Buttons()[1]->setFocus();
        test::PressKey(dialog, Qt::Key_Enter);
    });
    EXPECT_EQ(ShowMessageDlg("text", "", 0, nullptr, 0, 1, 3), mrNo);
}

TEST(MessageDialog, ColumnAndTextLayout)
{
    TZdMessage three;
    three.Build("Short", "", 1, 0, 1, 24);
    EXPECT_EQ(three.ColumnHeight(), 130);
    EXPECT_EQ(three.Buttons().size(), 3);
    EXPECT_EQ(three.Buttons()[2]->objectName(), "MessageBut2");
    EXPECT_GE(three.ButtonWidth(), 120);
    EXPECT_EQ(three.TextPanelWidth(), 350);
    EXPECT_EQ(three.windowTitle(), "Mess_warning") << "no language: the kind's key, capitalised";

    TZdMessage one;
    one.Build("Short", "Title", 2, 0, 1, 1);
    EXPECT_EQ(one.ColumnHeight(), 82) << "at least the height of the picture with its margins";
    EXPECT_EQ(one.windowTitle(), "Title");

    // A long text widens the panel (up to 80 % of the screen) before the form grows taller.
    TZdMessage wide;
    // 1500 characters, and set 99 adds no buttons that could influence the height.
    wide.Build(QString("word ").repeated(300), "", 3, 0, 1, 99);
    const int screenWidth = wide.screen()->availableGeometry().width();
    EXPECT_GT(wide.TextPanelWidth(), 350);
    // On a screen 1000 pixels wide the limit is 800. On one of 500 it is 430, since 80 % would be
    // only 400.
    EXPECT_LE(wide.width(), std::max(350 + 80, static_cast<int>(screenWidth * 0.8)));
    EXPECT_GE(wide.height(), wide.TextLabel()->height() + 20);
}

TEST(MessageDialog, CheckBoxStateIsAnsweredOnlyWhenInUse)
{
    bool state = false;
    WhenOpen([](TZdMessage *dialog) {
        EXPECT_FALSE(dialog->CheckBox()->isHidden());
        dialog->CheckBox()->setChecked(true);
        dialog->Buttons()[0]->click();
    });
    ShowMessageDlg("text", "", 2, &state, 1, 1, 1);
    EXPECT_TRUE(state);

    WhenOpen([](TZdMessage *dialog) {
        EXPECT_TRUE(dialog->CheckBox()->isHidden());
        dialog->CheckBox()->setChecked(true);
        dialog->Buttons()[0]->click();
    });
    // The state enters this call as true from the one before, so the false below shows that the
    // call wrote it.
    ShowMessageDlg("text", "", 2, &state, 0, 1, 1);
    EXPECT_FALSE(state) << "a hidden box is not in use";

    SetDesignVariant(dvImporter);
    WhenOpen([](TZdMessage *dialog) {
        EXPECT_FALSE(dialog->CheckBox()->isEnabled()) << "the importer disables an unused box";
        dialog->CheckBox()->setChecked(true);
        dialog->Buttons()[0]->click();
    });
    ShowMessageDlg("text", "", 2, &state, 0, 1, 1);
    // The variant is shared by the whole program, so it goes back before later tests run.
    SetDesignVariant(dvMain);
    EXPECT_FALSE(state);
}

TEST(MessageDialog, EmptyErrorShowsNothing)
{
    bool opened = false;
    // If a dialog did open, this would run inside its event loop and close it, so the test fails
    // instead of hanging. Otherwise processEvents below runs it while the captured flag still
    // exists.
    QTimer::singleShot(0, [&] {
        if (auto *dialog = qobject_cast<TZdMessage *>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->done(1);
        }
    });
    ShowErrorMsg(QString());
    QApplication::processEvents();
    EXPECT_FALSE(opened);
}

TEST(MessageDialog, KindsHavePictures)
{
    TProgramContext context(nullptr, std::make_unique<TProgramDesign>());
    const TImageCollection &store = *ImageCollection;
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_FALSE(store.MessagePicture(kind).isNull()) << kind;
    // Kinds run from 0 to 3. HasPicture counts differently: 4 is a valid number there.
    EXPECT_TRUE(store.MessagePicture(4).isNull());
    EXPECT_TRUE(store.HasPicture(4) && store.HasPicture(26));
    EXPECT_FALSE(store.HasPicture(69));
    TZdMessage dialog;
    dialog.Build("x", "", 0, 0, 1, 2);
    EXPECT_FALSE(dialog.Buttons()[0]->icon().isNull());
}

// The window that owns an open message may go away meanwhile (closed by a
// timer or a message from another program); the call then answers the set's
// backing-out result and the dialog is freed once.
TEST(MessageDialog, OwnerFreedWhileOpenBacksOut)
{
    struct Case
    {
        int set;
        int result;
    };
    for (const Case c : {Case{2, mrCancel}, Case{3, mrNo}}) {
        // On the heap, because the action deletes it while ShowMessageDlg is still running.
        auto *owner = new QWidget;
        owner->show();
        WhenOpen([owner](TZdMessage *) { delete owner; });
        // Starts as true with the box in use, so false can only come from backing out.
        bool state = true;
        EXPECT_EQ(ShowMessageDlg("text", "", 0, &state, 1, 1, c.set, owner), c.result);
        EXPECT_FALSE(state);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}
