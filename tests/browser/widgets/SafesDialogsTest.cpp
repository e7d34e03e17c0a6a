/*
 * Drives the safe windows (new-safe dialog, password prompt, safes list, manage dialog) through
 * their real widgets and checks what reaches the database, the list of open safes and the
 * recording host. Since a modal window blocks its caller, a test first registers with WhenOpen
 * what is to be done inside the window, then makes the call that opens it; a window opened from
 * inside another is registered in the outer handler. The fixture's AddSafe leaves a safe open, so
 * tests that need closed safes clear or trim the open list before they fill a frame. Results are
 * read back afterwards, either from the widgets or through a fresh database helper.
 */
#include "SafesTestSupport.h"

#include "browser/widgets/FmNewSafe.h"
#include "browser/widgets/FmSafes.h"
#include "browser/widgets/FrameSafes.h"
#include "database/DataBaseHelper.h"
#include "safes/EncHelper.h"
#include "safes/Fingerprint.h"
#include "safes/OpenSafeList.h"
#include "safes/widgets/FmPassword.h"
#include "shared/IniRegistry.h"
#include "shared/widgets/vqz_messages.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <thread>

using namespace korvane;
using namespace korvane::test;

namespace {

// Rows are looked up by the safe id kept under Qt::UserRole in column 0, so the helpers don't
// depend on captions or language.
class SafesDialogs : public TSafesFixture
{
protected:
    // Ids come in display order, so comparing with a literal list checks both which safes are
    // shown and their order.
    QList<int> ListedIds(const TFrSafes &frame)
    {
        QList<int> ids;
        for (int i = 0; i < frame.VSTSafes->topLevelItemCount(); ++i)
            ids << frame.VSTSafes->topLevelItem(i)->data(0, Qt::UserRole).toInt();
        return ids;
    }
    // Gives nullptr for a safe that isn't listed, such as a hidden one that is closed. The pointer
    // belongs to the tree, so look the row up again after a refill.
    QTreeWidgetItem *Row(const TFrSafes &frame, int id)
    {
        for (int i = 0; i < frame.VSTSafes->topLevelItemCount(); ++i)
            if (frame.VSTSafes->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id)
                return frame.VSTSafes->topLevelItem(i);
        return nullptr;
    }
    // Goes through the viewport's mouse events, not the click handler, so the button check and the
    // column lookup are tested too. The frame must be shown and sized first, otherwise the row and
    // column have no usable position.
    void ClickCell(const TFrSafes &frame, int id, int column, Qt::MouseButton button = Qt::LeftButton)
    {
        QTreeWidgetItem *item = Row(frame, id);
        ASSERT_NE(item, nullptr);
        // The x comes from the column and the y from the row; 4 pixels in keeps the point off the
        // column's border.
        const QPoint at(frame.VSTSafes->header()->sectionViewportPosition(column) + 4,
                        frame.VSTSafes->visualItemRect(item).center().y());
        QWidget *viewport = frame.VSTSafes->viewport();
        const QPointF global = viewport->mapToGlobal(QPointF(at));
        // A press reports its button as held down, while the release below reports none held,
        // which is the state Qt itself delivers after the button goes up.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, button, button, Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
    }
    // Reads the row through a new helper, so what is compared is what was stored and not what a
    // dialog still holds. A missing safe fails the test but still returns a default TSafeInfo.
    TSafeInfo Stored(int id)
    {
        TSafeInfo info;
        EXPECT_TRUE(TDataBaseHelper().GetSafeById(id, info));
        return info;
    }
};

// Types into the prompt and presses OK; with `thenCancel` it cancels the
// prompt after a rejection, telling whether the rejection was shown.
void TypeIntoPrompt(const QString &password, bool *rejected = nullptr)
{
    // Must be registered before the call that opens the prompt. The lambda copies the password,
    // but `rejected` is a plain pointer, so the caller's flag has to live until the prompt has
    // closed.
    WhenOpen<TfmPassword>([password, rejected](TfmPassword *prompt) {
        prompt->EdPassword->setText(password);
        prompt->BtnOk->click();
        // An accepted password closes the prompt, so a prompt still visible with its message means
        // a rejection. It has to be read before Cancel, which hides both.
        if (rejected) {
            *rejected = prompt->isVisible() && prompt->lbMsg->isVisible();
            prompt->BtnCancel->click();
        }
    });
}

} // namespace

// Checks the defaults of create mode first, then runs the dialog once and compares the stored row
// with what was entered.
TEST_F(SafesDialogs, CreatingTakesTheMethodByPositionAndLeavesTheSafeOpen)
{
    TfmNewSafe dialog;
    dialog.SetMode(TfmNewSafe::nmCreate);
    EXPECT_TRUE(dialog.chkVisible->isChecked());
    EXPECT_FALSE(dialog.chkRecover->isChecked());
    EXPECT_EQ(dialog.cbencType->currentIndex(), 0);
    // The dialog isn't on screen yet, so isVisible would be false for every child; isVisibleTo
    // tells whether the field would appear once the dialog is shown.
    EXPECT_FALSE(dialog.EdEmail->isVisibleTo(&dialog));
    dialog.chkRecover->setChecked(true);
    EXPECT_TRUE(dialog.EdEmail->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.lbEmail->isVisibleTo(&dialog));
    dialog.chkRecover->setChecked(false);
    EXPECT_FALSE(dialog.lbEmail->isVisibleTo(&dialog));

    WhenOpen<TfmNewSafe>([](TfmNewSafe *d) {
        EXPECT_EQ(d->cbencType->count(), 4);
        // Two methods that read alike must still be told apart.
        for (int i = 0; i < d->cbencType->count(); ++i)
            d->cbencType->setItemText(i, QStringLiteral("same caption"));
        // With four equal captions a lookup by text would find position 0. Only the index can
        // yield the EncryptType 3 expected below.
        d->cbencType->setCurrentIndex(3);
        d->EdName->setText(QStringLiteral("Holidays"));
        d->EdPassword->setText(QStringLiteral("pw 1"));
        d->EdPasswordRepeat->setText(QStringLiteral("pw 1"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(d->chkVisible, &enter); // Enter anywhere presses OK
    });
    // Accepting ends the dialog with 1; the tests that cancel it get 2.
    EXPECT_EQ(dialog.exec(), 1);
    const int id = dialog.SafeId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(Stored(id).EncryptType, 3);
    EXPECT_EQ(Stored(id).Name, QStringLiteral("Holidays"));
    // Creating a safe also opens it, so its password is at hand without a prompt.
    EXPECT_EQ(Open().GetOpenSafe(id).Password, QStringLiteral("pw 1"));
    // Both password fields are emptied once the dialog is done, although the dialog object still
    // exists.
    EXPECT_TRUE(dialog.EdPassword->text().isEmpty());
    EXPECT_TRUE(dialog.EdPasswordRepeat->text().isEmpty());
}

// Four mistakes are made at once: no name, differing passwords, recovery without an e-mail, and a
// password that another safe has.
TEST_F(SafesDialogs, ARefusedSafeShowsEveryReasonInOneMessageAndKeepsTheDialogOpen)
{
    AddSafe(QStringLiteral("First"), QStringLiteral("taken"));
    TfmNewSafe dialog;
    dialog.SetMode(TfmNewSafe::nmCreate);
    QString message;
    WhenOpen<TfmNewSafe>([&message](TfmNewSafe *d) {
        d->EdPassword->setText(QStringLiteral("taken"));
        // The trailing space is the whole difference, so the comparison must not trim its input.
        d->EdPasswordRepeat->setText(QStringLiteral("taken "));
        d->chkRecover->setChecked(true);
        // The message box opens inside the OK click below and blocks it, so its handler has to be
        // registered before that click.
        WhenOpen<TZdMessage>([&message](TZdMessage *box) {
            message = box->TextLabel()->text();
            box->done(mrOk);
        });
        d->BtnOk->click();
        // The refusal must leave the dialog up for corrections; Cancel then ends it, which gives
        // the 2 checked below.
        EXPECT_TRUE(d->isVisible());
        d->BtnCancel->click();
    });
    EXPECT_EQ(dialog.exec(), 2);
    // The order matters, as the texts are joined and compared as one string: name, differing
    // passwords, e-mail, existing password.
    const QStringList expected = {Lang().GetText("mess_write_safe_name"), Lang().GetText("mess_safe_passwords_differ"),
                                  Lang().GetText("mess_write_safe_e_mail"), Lang().GetText("mess_safe_pass_exists")};
    EXPECT_EQ(message, expected.join(QStringLiteral("\r\n")));
    // No safe was made: the id stays at -1 and the open list holds just the safe added at the
    // start.
    EXPECT_EQ(dialog.SafeId(), -1);
    EXPECT_EQ(Open().Count(), 1);
}

// A safe's password, method and recovery setting are fixed at creation, so edit mode shows the
// last two but disables their controls together with the password fields.
TEST_F(SafesDialogs, EditingShowsTheStoredSafeAndLocksWhatItsFilesDependOn)
{
    TNewSafeInput input;
    input.Name = QStringLiteral("Old name");
    input.Password = input.PasswordRepeat = QStringLiteral("pw");
    input.Method = 1;
    input.WithRecovery = true;
    input.Email = QStringLiteral("ann@example.org");
    const int id = TSafeEditor().CreateSafe(input);
    ASSERT_GT(id, 0);

    TfmNewSafe dialog;
    // The id goes in before the mode; once SetMode has returned, the fields hold the stored
    // values.
    dialog.SetSafeId(id);
    dialog.SetMode(TfmNewSafe::nmEdit);
    EXPECT_EQ(dialog.EdName->text(), QStringLiteral("Old name"));
    EXPECT_EQ(dialog.cbencType->currentIndex(), 1);
    EXPECT_TRUE(dialog.chkRecover->isChecked());
    EXPECT_FALSE(dialog.chkRecover->isEnabled());
    EXPECT_FALSE(dialog.EdPassword->isEnabled());
    EXPECT_FALSE(dialog.EdPasswordRepeat->isEnabled());
    EXPECT_FALSE(dialog.cbencType->isEnabled());
    EXPECT_TRUE(dialog.EdEmail->isVisibleTo(&dialog));
    WhenOpen<TfmNewSafe>([](TfmNewSafe *d) {
        // An empty name is accepted here, though creating a safe without one is refused.
        d->EdName->setText(QString());
        d->chkVisible->setChecked(false);
        d->BtnOk->click();
    });
    EXPECT_EQ(dialog.exec(), 1);
    const TSafeInfo row = Stored(id);
    EXPECT_TRUE(row.Name.isEmpty());
    EXPECT_FALSE(row.Visible);
    // The locked recovery flag must come through the save unchanged, even though name and
    // visibility were rewritten.
    EXPECT_TRUE(row.WithRecovery);
}

// Follows one hidden safe through a failed opening, a successful one and a closing, watching the
// list and the host's counters at each stage.
TEST_F(SafesDialogs, AHiddenSafeIsListedOnlyWhileOpenAndOnlyItsCloseColumnClosesIt)
{
    const int shown = AddSafe(QStringLiteral("Shown"), QStringLiteral("a"));
    const int hidden = AddSafe(QStringLiteral("Hidden"), QStringLiteral("b"), false);
    // AddSafe left both safes open, and an open hidden safe would be listed.
    Open().Clear();
    TRecordingHost host;
    TFrSafes frame(nullptr, &host);
    frame.FillSafes(false);
    EXPECT_EQ(ListedIds(frame), QList<int>({shown}));

    bool rejected = false;
    // This password fits neither safe, so the open list and the host's counter must both stay at
    // zero.
    TypeIntoPrompt(QStringLiteral("nobody's"), &rejected);
    frame.OpenSafeByPassword(true, false);
    EXPECT_TRUE(rejected);
    EXPECT_EQ(Open().Count(), 0);
    EXPECT_EQ(host.Refills, 0);

    // The password alone picks the safe: the hidden one isn't in the list and nothing else names
    // it.
    TypeIntoPrompt(QStringLiteral("b"));
    frame.OpenSafeByPassword(true, false);
    EXPECT_EQ(ListedIds(frame), QList<int>({shown, hidden}));
    TNodeData selected;
    ASSERT_TRUE(frame.GetSelectedSafe(selected));
    // The freshly opened safe becomes the selected row, which is also why the show button appears.
    EXPECT_EQ(selected.Id, hidden);
    EXPECT_EQ(selected.Open, 1);
    EXPECT_TRUE(frame.btnShowSafe->isVisibleTo(&frame));
    EXPECT_EQ(host.Refills, 1);
    EXPECT_EQ(host.ListReloads, 1);

    // Clicks as the user makes them: the right button does nothing, an open
    // safe's name only selects it, its open-or-close cell closes it.
    frame.resize(400, 300);
    // Showing the frame gives the header and the rows the geometry that ClickCell measures.
    frame.show();
    ClickCell(frame, hidden, TFrSafes::colOpenClose, Qt::RightButton);
    EXPECT_TRUE(Open().IsSafeOpen(hidden));
    ClickCell(frame, hidden, TFrSafes::colName);
    EXPECT_TRUE(Open().IsSafeOpen(hidden));
    ClickCell(frame, hidden, TFrSafes::colOpenClose);
    EXPECT_FALSE(Open().IsSafeOpen(hidden));
    // Closed again, the hidden safe drops out of the list. The second refill counted below comes
    // from this closing, since the two clicks before it changed nothing.
    EXPECT_EQ(ListedIds(frame), QList<int>({shown}));
    EXPECT_EQ(host.Refills, 2);
}

// "two" is a valid password, but for the other safe. The prompt was opened for one safe, so it
// must refuse it and open neither.
TEST_F(SafesDialogs, ASelectedSafeOpensOnlyWithItsOwnPassword)
{
    const int first = AddSafe(QStringLiteral("First"), QStringLiteral("one"));
    const int second = AddSafe(QStringLiteral("Second"), QStringLiteral("two"));
    Open().Clear();
    TRecordingHost host;
    TFrSafes frame(nullptr, &host);
    frame.FillSafes(false);
    QString label;
    bool rejected = false;
    WhenOpen<TfmPassword>([&](TfmPassword *prompt) {
        label = prompt->lbCaption->text();
        prompt->EdPassword->setText(QStringLiteral("two"));
        prompt->BtnOk->click();
        // Read before Cancel, because a prompt that had accepted the password would already be
        // closed here.
        rejected = prompt->isVisible();
        prompt->BtnCancel->click();
    });
    // Clicking the name of a closed safe asks for its password, whereas on an open safe the same
    // click just selects it.
    frame.VSTSafesColumnClick(Row(frame, first), TFrSafes::colName);
    EXPECT_EQ(label, Lang().GetText("ALS_SAFE_PASS") + QStringLiteral(" \"First\""));
    EXPECT_TRUE(rejected);
    EXPECT_FALSE(Open().IsSafeOpen(first));
    EXPECT_FALSE(Open().IsSafeOpen(second));

    TypeIntoPrompt(QStringLiteral("one"));
    // The open-or-close column leads to the same prompt when the safe is closed.
    frame.VSTSafesColumnClick(Row(frame, first), TFrSafes::colOpenClose);
    EXPECT_TRUE(Open().IsSafeOpen(first));
    EXPECT_FALSE(Open().IsSafeOpen(second));
    // One refill in total: the rejected attempt before it asked nothing of the host.
    EXPECT_EQ(host.Refills, 1);
}

// Goes through three attempts in a row: cancelled at the password, refused because of a catalogue
// row, and carried out.
TEST_F(SafesDialogs, DeletingAsksThePasswordOfAClosedSafeAndRefusesOneWithFiles)
{
    const int id = AddSafe(QStringLiteral("Doomed"), QStringLiteral("pw"));
    Open().Clear();
    TFrSafes frame;
    frame.FillSafes(false);
    frame.SelectSafe(id);

    // The question, then the password prompt, cancelled: the safe stays.
    WhenOpen<TZdMessage>([](TZdMessage *box) {
        // Registered inside the question's handler, because the prompt comes up only after the
        // question is answered.
        WhenOpen<TfmPassword>([](TfmPassword *prompt) { prompt->BtnCancel->click(); });
        box->DefaultButton()->click();
    });
    frame.DeleteSelectedSafe();
    EXPECT_EQ(ListedIds(frame), QList<int>({id}));

    // A safe that still has catalogue rows is kept, with the error shown.
    TDataBaseHelper db;
    // One row with this SAFEID is enough to block the deletion; no such file has to exist on disk.
    TDbQuery(*DM->ArchDatabase(), "INSERT INTO ARCHIV (FILENAME, SAFEID) VALUES ('a.jpg.enc', :ID)")
        .ExecSQL({{":ID", id}});
    QString error;
    WhenOpen<TZdMessage>([&error](TZdMessage *box) {
        WhenOpen<TfmPassword>([&error](TfmPassword *prompt) {
            // Three windows follow one another here, question, password and failure, so their
            // handlers are nested in that order.
            WhenOpen<TZdMessage>([&error](TZdMessage *failure) {
                error = failure->TextLabel()->text();
                failure->done(mrOk);
            });
            prompt->EdPassword->setText(QStringLiteral("pw"));
            prompt->BtnOk->click();
        });
        box->DefaultButton()->click();
    });
    frame.DeleteSelectedSafe();
    EXPECT_EQ(error, Lang().GetText("mess_delete_safe_err"));
    EXPECT_EQ(ListedIds(frame), QList<int>({id}));
    // The password was right, so the safe remains open although the deletion was refused. The next
    // attempt relies on this.
    EXPECT_TRUE(Open().IsSafeOpen(id));

    // Once the files are out, the safe goes, and so does its password.
    db.WriteSql("DELETE FROM ARCHIV");
    // Just the question is handled this time: the safe is already open, so no password is asked. A
    // prompt here would have no handler.
    WhenOpen<TZdMessage>([](TZdMessage *box) { box->DefaultButton()->click(); });
    frame.DeleteSelectedSafe();
    EXPECT_TRUE(ListedIds(frame).isEmpty());
    EXPECT_FALSE(Open().IsSafeOpen(id));
    EXPECT_EQ(Open().Count(), 0);
}

// The first call closes the safe without a message, so no handler is registered for it; the second
// finds it closed and must say so.
TEST_F(SafesDialogs, ClosingAClosedSafeSaysSo)
{
    const int id = AddSafe(QStringLiteral("Once"), QStringLiteral("pw"));
    TFrSafes frame;
    frame.FillSafes(false);
    frame.CloseSafe(id, false);
    EXPECT_FALSE(Open().IsSafeOpen(id));
    QString text;
    WhenOpen<TZdMessage>([&text](TZdMessage *box) {
        text = box->TextLabel()->text();
        box->done(mrOk);
    });
    frame.CloseSafe(id, false);
    EXPECT_EQ(text, Lang().GetText("mess_safe_already_closed"));
}

// The encrypted file identifies its safe, so a password valid for another safe must be turned down
// and must not open that one either.
TEST_F(SafesDialogs, TheFoundFilePromptOpensTheSafeNamedInTheFile)
{
    const QString plain = MakeTempFolder(QStringLiteral("found")) + QStringLiteral("/IMG_7.JPG");
    ASSERT_TRUE(WriteFile(plain, PatternBytes(2000)));
    // The file is encrypted with method 1 and the password "found", the same pair that registers
    // the safe below.
    const QString safeFile = TEncHelper().EncryptFile(plain, 1, QStringLiteral("found"), QString(), false);
    ASSERT_FALSE(safeFile.isEmpty());
    const int other = AddSafe(QStringLiteral("Other"), QStringLiteral("other"));
    bool isNew = false;
    // A found safe is registered by the hash of its password, without a name or the password
    // itself.
    const int found = TDataBaseHelper().AddFoundSafe(PasswordHash(QStringLiteral("found")), 1, isNew);
    Open().Clear();
    TRecordingHost host;
    TFrSafes frame(nullptr, &host);
    frame.FillSafes(false);

    bool rejected = false;
    WhenOpen<TfmPassword>([&rejected](TfmPassword *prompt) {
        // This prompt runs an auto-close timer, so it doesn't wait for an answer forever.
        EXPECT_TRUE(prompt->TimerAutoClose->isActive());
        prompt->EdPassword->setText(QStringLiteral("other"));
        prompt->BtnOk->click();
        rejected = prompt->isVisible();
        // The prompt stays usable after a rejection, and the second try is made in the same
        // window.
        prompt->EdPassword->setText(QStringLiteral("found"));
        prompt->BtnOk->click();
    });
    frame.AskPasswordForFile(safeFile);
    EXPECT_TRUE(rejected);
    EXPECT_FALSE(Open().IsSafeOpen(other));
    EXPECT_TRUE(Open().IsSafeOpen(found));
    TNodeData selected;
    ASSERT_TRUE(frame.GetSelectedSafe(selected));
    EXPECT_EQ(selected.Id, found);
    EXPECT_EQ(host.ListReloads, 1);
}

// With no safes yet, the popup offers creation and nothing else.
TEST_F(SafesDialogs, ModesPopupAndSelectionNotices)
{
    TRecordingHost host;
    TFrSafes frame(nullptr, &host);
    frame.FillSafes(false);
    frame.pmSafesPopup();
    EXPECT_TRUE(frame.miCreate->isVisible());
    for (QAction *item : {frame.miOpen, frame.miClose, frame.miEdit, frame.miDelete})
        EXPECT_FALSE(item->isVisible()) << item->objectName().toStdString();

    const int first = AddSafe(QStringLiteral("First"), QStringLiteral("1"));
    const int second = AddSafe(QStringLiteral("Second"), QStringLiteral("2"));
    // Leaves the first safe open and the second closed, so both captions of the open-or-close
    // column can be compared later.
    Open().Remove(second);
    int notices = 0;
    // Set before the fills on purpose: a notice sent by either fill would raise the count above 1.
    frame.OnSafeChange = [&notices](TFrSafes *) { ++notices; };
    frame.FillSafes(false);
    frame.SelectSafe(first);
    frame.FillSafes(true);
    EXPECT_EQ(notices, 1); // the user's selection, not the fills
    frame.pmSafesPopup();
    EXPECT_TRUE(frame.miDelete->isVisible());
    EXPECT_TRUE(frame.btnShowSafe->isVisibleTo(&frame));
    frame.btnShowSafe->click();
    EXPECT_EQ(host.Shown, first);
    frame.SelectSafe(second);
    // The show button follows the selection, and a closed safe has nothing to show.
    EXPECT_FALSE(frame.btnShowSafe->isVisibleTo(&frame));

    EXPECT_FALSE(frame.btnClose->isVisibleTo(&frame));
    // Outside manage mode the action cells stay empty, even for a safe that is open.
    EXPECT_TRUE(Row(frame, first)->text(TFrSafes::colOpenClose).isEmpty());
    frame.SetManageMode(true);
    frame.Localize();
    EXPECT_TRUE(frame.btnClose->isVisibleTo(&frame));
    // The caption names what a click would do: "close" on the open safe, "open" on the closed one.
    EXPECT_EQ(Row(frame, first)->text(TFrSafes::colOpenClose), Lang().GetText("ALS_FRM_CLOSE"));
    EXPECT_EQ(Row(frame, second)->text(TFrSafes::colOpenClose), Lang().GetText("ALS_OPEN"));
    EXPECT_EQ(Row(frame, second)->text(TFrSafes::colDelete), Lang().GetText("ALS_DELETE"));
    EXPECT_EQ(frame.VSTSafes->columnWidth(TFrSafes::colEdit), 130);
}

// The lock is taken by the dialog's constructor and given back by its destructor, not by exec,
// which is why it is probed at three points.
TEST_F(SafesDialogs, TheManageDialogHoldsTheCatalogueLockForItsWholeLife)
{
    auto otherThreadGetsLock = [this] {
        bool got = false;
        // The try has to come from a second thread, as the question is whether others are kept out
        // while this thread holds the lock.
        std::thread other([&] {
            got = Lock().TryLockFolderLists();
            // A successful probe releases the lock at once, from the thread that took it, so the
            // probe changes nothing.
            if (got)
                Lock().UnlockFolderLists();
        });
        // `got` is written by the other thread and may be read only after the join.
        other.join();
        return got;
    };
    TRecordingHost host;
    {
        TfmSafes dialog(nullptr, &host);
        EXPECT_FALSE(otherThreadGetsLock());
        EXPECT_TRUE(dialog.FrSafes->ManageMode());
        EXPECT_EQ(dialog.size(), QSize(800, 600));
        dialog.resize(640, 480);
        WhenOpen<TfmSafes>([](TfmSafes *d) { d->FrSafes->btnClose->click(); });
        EXPECT_EQ(dialog.exec(), 1);
        EXPECT_EQ(host.ListReloads, 1);
        // The dialog has finished but still exists, so the lock must still be held.
        EXPECT_FALSE(otherThreadGetsLock());
    }
    EXPECT_TRUE(otherThreadGetsLock());
    TRegestrySettings settings;
    // The size set before exec, 640 by 480, is in the settings once the dialog is gone; it is read
    // here through a new settings object.
    EXPECT_EQ(settings.GetSafesFormWidth(), 640);
    EXPECT_EQ(settings.GetSafesFormHeight(), 480);
}
