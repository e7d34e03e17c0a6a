/*
 * Builds the password prompt and brings its ways of closing together in done(). OK and Enter ask
 * the caller's check, which reads Password() while it runs and sets a result; 0 leaves the prompt
 * open, any other value goes to done(). Cancel, Escape and the timer go through reject(), which is
 * done(2). done() stops the timer and empties the box, so the password must be taken during the
 * check, not after the prompt has closed.
 */
#include "safes/widgets/FmPassword.h"

#include "shared/widgets/img_collection.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int k_AutoCloseMs = 20000;
constexpr int k_FlashMs = 100;
constexpr int k_Jolt = 2;

} // namespace

TfmPassword::TfmPassword(QWidget *parent) : TfmParent(parent)
{
    // Hidden and without a text, the label takes no room in the layout until a caller fills and
    // shows it.
    lbCaption = new QLabel(this);
    lbCaption->setObjectName(QStringLiteral("lbCaption"));
    lbCaption->setWordWrap(true);
    lbCaption->hide();
    EdPassword = new QLineEdit(this);
    EdPassword->setObjectName(QStringLiteral("EdPassword"));
    EdPassword->setEchoMode(QLineEdit::Password);
    EdPassword->setMinimumWidth(300);
    lbMsg = new QLabel(this);
    lbMsg->setObjectName(QStringLiteral("lbMsg"));
    lbMsg->setWordWrap(true);
    lbMsg->hide();
    BtnOk = new QPushButton(this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setAutoDefault(false);
    BtnCancel = new QPushButton(this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setAutoDefault(false);
    SetButtonPictures(BtnOk, 4);
    SetButtonPictures(BtnCancel, 1);
    TimerAutoClose = new QTimer(this);
    TimerAutoClose->setObjectName(QStringLiteral("TimerAutoClose"));
    TimerAutoClose->setSingleShot(true);
    TimerAutoClose->setInterval(k_AutoCloseMs);
    connect(TimerAutoClose, &QTimer::timeout, this, &TfmPassword::reject);
    connect(BtnOk, &QPushButton::clicked, this, &TfmPassword::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TfmPassword::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(lbCaption);
    layout->addWidget(EdPassword);
    layout->addWidget(lbMsg);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);

    // Enter and Escape belong to the prompt, whichever control has the focus.
    installEventFilter(this);
    // Runs after the controls are made, since only children that exist by now get the filter.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    // The texts are in place before the dialog first takes its size.
    TfmPassword::Localize();
}

TfmPassword::~TfmPassword()
{
    // Covers a prompt destroyed without done(). The box still exists here, as Qt deletes the
    // children after this body has run.
    ClearPassword();
}

void TfmPassword::Localize()
{
    setWindowTitle(GetDesignTextCap(QStringLiteral("cap_input_password")));
    BtnOk->setText(GetDesignText(QStringLiteral("ALS_OK")));
    BtnOk->setToolTip(GetDesignText(QStringLiteral("ALS_OK")));
    BtnCancel->setText(GetDesignText(QStringLiteral("ALS_FRM_CANCEL")));
    BtnCancel->setToolTip(GetDesignText(QStringLiteral("hint_cancel")));
    EdPassword->setToolTip(GetDesignText(QStringLiteral("hint_password")));
}

QString TfmPassword::Password() const
{
    return EdPassword->text();
}

void TfmPassword::ShowFoundFileText()
{
    lbMsg->setText(GetDesignText(QStringLiteral("mess_input_password_for_found")));
    lbMsg->show();
}

void TfmPassword::ShowWrongPassword()
{
    const QPalette normal = EdPassword->palette();
    QPalette red = normal;
    red.setColor(QPalette::Base, Qt::red);
    EdPassword->setPalette(red);
    // Painted at once; a mere update would wait for the event loop.
    EdPassword->repaint();
    // The flash ends by itself; the event loop keeps running meanwhile.
    QPointer<QLineEdit> edit = EdPassword;
    // Bound to this dialog, so the call is dropped if the dialog is destroyed within the 100 ms.
    QTimer::singleShot(k_FlashMs, this, [edit, normal] {
        if (edit)
            edit->setPalette(normal);
    });
    // With the text selected, the next typing replaces the rejected password.
    EdPassword->selectAll();
    EdPassword->setFocus();
    lbMsg->setText(GetDesignText(QStringLiteral("mess_password_not_found")));
    lbMsg->setStyleSheet(QStringLiteral("color: red;"));
    lbMsg->show();
    move(pos() + QPoint(k_Jolt, k_Jolt));
}

void TfmPassword::BtnOkClick()
{
    // Without a check, OK does nothing. The result starts at 0, so a check that sets nothing keeps
    // the prompt open.
    if (!OnCheckPassword)
        return;
    int result = 0;
    OnCheckPassword(result);
    if (result != 0)
        done(result);
}

void TfmPassword::done(int result)
{
    // A timer left running could reject the prompt after it has closed, or cut a later showing
    // short, since showEvent does not restart an active timer.
    TimerAutoClose->stop();
    ClearPassword();
    TfmParent::done(result);
}

bool TfmPassword::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter asks the check even when Cancel has the focus; answering true keeps the key from
        // reaching the control as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BtnOkClick();
            return true;
        }
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return TfmParent::eventFilter(watched, event);
}

void TfmPassword::showEvent(QShowEvent *event)
{
    TfmParent::showEvent(event);
    EdPassword->setFocus();
    // A prompt shown again while the time runs keeps its original 20 seconds. The flag is read
    // only here, so it must be set before the prompt is shown.
    if (m_autoClose && !TimerAutoClose->isActive())
        TimerAutoClose->start();
}

void TfmPassword::ClearPassword()
{
    // Setting an empty text also drops the box's undo history of the typing.
    EdPassword->setText(QString());
}

} // namespace korvane
