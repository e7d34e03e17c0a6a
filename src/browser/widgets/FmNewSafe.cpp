/*
 * Collects the name, password, method, visibility and recovery options of a safe and hands them to
 * TSafeEditor, either as a new safe or as changes to an existing one. SetMode fills the controls
 * and decides which can still be altered, and Input gathers them into one value. BtnOkClick is the
 * path by which OK and Enter submit them, and it closes the dialog only after the editor has
 * succeeded. In edit mode the safe's id must be set before SetMode, which looks the row up by it.
 * Passwords live only in the two boxes and are gone once done has run.
 */
#include "browser/widgets/FmNewSafe.h"

#include "database/SafesTable.h"
#include "shared/widgets/Log.h"
#include "shared/widgets/img_collection.h"
#include "shared/widgets/vqz_messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The selector's items in method order: an item's position is its method.
const char *const k_MethodKeys[] = {"cap_without_encoding", "cap_low_encoding", "cap_hi_encoding", "ALS_ZIP_PASSWORD"};

// The minimum width also sets how wide the grid's second column gets, as these boxes are its
// widest fixed demand.
QLineEdit *NewEdit(QWidget *parent, const char *name, bool masked)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    edit->setMinimumWidth(260);
    return edit;
}

// The buddy must exist already, so each box is made before its label. A mnemonic in the label's
// text then moves the focus to that box.
QLabel *NewLabel(QWidget *parent, const char *name, QWidget *buddy)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setBuddy(buddy);
    return label;
}

} // namespace

// Builds every control first, then the layout, then installs the key filter, because findChildren
// reaches only widgets that already exist. A control added later needs the filter installed by
// hand.
TfmNewSafe::TfmNewSafe(QWidget *parent) : TfmParent(parent)
{
    EdName = NewEdit(this, "EdName", false);
    lbName = NewLabel(this, "lbName", EdName);
    EdPassword = NewEdit(this, "EdPassword", true);
    lbPassword = NewLabel(this, "lbPassword", EdPassword);
    EdPasswordRepeat = NewEdit(this, "EdPasswordRepeat", true);
    lbPasswordRepeat = NewLabel(this, "lbPasswordRepeat", EdPasswordRepeat);
    cbencType = new QComboBox(this);
    cbencType->setObjectName(QStringLiteral("cbencType"));
    // The bare keys stand in as item texts so that the selector has its four positions before
    // SetMode picks one. Localize later swaps them for the translated texts.
    for (const char *key : k_MethodKeys)
        cbencType->addItem(QLatin1String(key));
    lbEncType = NewLabel(this, "lbEncType", cbencType);
    chkVisible = new QCheckBox(this);
    chkVisible->setObjectName(QStringLiteral("chkVisible"));
    chkRecover = new QCheckBox(this);
    chkRecover->setObjectName(QStringLiteral("chkRecover"));
    EdEmail = NewEdit(this, "EdEmail", false);
    lbEmail = NewLabel(this, "lbEmail", EdEmail);
    BtnOk = new QPushButton(this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    // Auto-default is off for both buttons, so QDialog does not pick one of them to answer Enter;
    // eventFilter settles that key.
    BtnOk->setAutoDefault(false);
    BtnCancel = new QPushButton(this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setAutoDefault(false);
    SetButtonPictures(BtnOk, 4);
    SetButtonPictures(BtnCancel, 1);
    connect(BtnOk, &QPushButton::clicked, this, &TfmNewSafe::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TfmNewSafe::reject);
    connect(chkRecover, &QCheckBox::toggled, this, &TfmNewSafe::chkRecoverClick);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    int row = 0;
    // The row counter moves on with the second widget of a pair, so label and field share a row.
    // The four pairs take rows 0 to 3, the check boxes 4 and 5, and the e-mail pair row 6.
    for (const auto &[label, field] : {std::pair<QLabel *, QWidget *>{lbName, EdName},
                                       {lbPassword, EdPassword},
                                       {lbPasswordRepeat, EdPasswordRepeat},
                                       {lbEncType, cbencType}}) {
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row++, 1);
    }
    grid->addWidget(chkVisible, row++, 1);
    grid->addWidget(chkRecover, row++, 1);
    grid->addWidget(lbEmail, row, 0);
    grid->addWidget(EdEmail, row++, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 12);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    // Enter in any control presses OK.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    // A new dialog starts in create mode. To edit, the caller sets the id and calls SetMode again,
    // which overwrites these defaults.
    SetMode(nmCreate);
    // The texts are in place before the dialog first takes its size.
    TfmNewSafe::Localize();
}

// Covers a dialog destroyed without passing through done. The boxes are child widgets, which
// QObject deletes only after this body, so they can still be reached here.
TfmNewSafe::~TfmNewSafe()
{
    ClearPasswords();
}

void TfmNewSafe::Localize()
{
    setWindowTitle(GetDesignTextCap(QStringLiteral("cap_edit_safe")));
    BtnOk->setText(GetDesignText(QStringLiteral("ALS_OK")));
    BtnOk->setToolTip(GetDesignText(QStringLiteral("ALS_OK")));
    BtnCancel->setText(GetDesignText(QStringLiteral("ALS_FRM_CANCEL")));
    BtnCancel->setToolTip(GetDesignText(QStringLiteral("hint_cancel")));
    lbName->setText(GetDesignText(QStringLiteral("cap_name")));
    lbPassword->setText(GetDesignText(QStringLiteral("cap_password")));
    lbPasswordRepeat->setText(GetDesignText(QStringLiteral("cap_repeat_password")));
    lbEncType->setText(GetDesignText(QStringLiteral("cap_enc_type")));
    chkVisible->setText(GetDesignText(QStringLiteral("cap_visibility")));
    chkRecover->setText(GetDesignText(QStringLiteral("cap_with_recovery")));
    lbEmail->setText(QStringLiteral("E-MAIL (") + GetDesignText(QStringLiteral("text_required")) + QLatin1Char(')'));
    // clear() drops the selection to -1, so the chosen method is remembered and put back. With
    // method 2 selected, a language change still ends on item 2, now in the new language.
    const int method = cbencType->currentIndex();
    cbencType->clear();
    for (const char *key : k_MethodKeys)
        cbencType->addItem(GetDesignText(QLatin1String(key)));
    cbencType->setCurrentIndex(method);
    EdName->setToolTip(GetDesignText(QStringLiteral("hint_name")));
    EdPassword->setToolTip(GetDesignText(QStringLiteral("hint_password")));
    EdPasswordRepeat->setToolTip(GetDesignText(QStringLiteral("cap_repeat_password")));
    cbencType->setToolTip(GetDesignText(QStringLiteral("hint_enc_type")));
    chkVisible->setToolTip(GetDesignText(QStringLiteral("hint_visibility")));
    chkRecover->setToolTip(GetDesignText(QStringLiteral("hint_with_recovery")));
    EdEmail->setToolTip(QStringLiteral("E-MAIL"));
}

// Can be called repeatedly. The mode is stored first because changing chkRecover below fires
// chkRecoverClick, which reads it.
void TfmNewSafe::SetMode(int mode)
{
    m_mode = mode;
    const bool creating = mode == nmCreate;
    if (creating) {
        chkVisible->setChecked(true);
        chkRecover->setChecked(false);
        cbencType->setCurrentIndex(0);
    } else {
        TSafesTable table;
        table.Refresh();
        // An id that is not found leaves the controls with the values they had. The stored method
        // serves directly as the item index, so k_MethodKeys must keep its order.
        if (const auto row = table.Locate(m_safeId)) {
            EdName->setText(row->Info.Name);
            EdEmail->setText(row->Info.Email);
            chkVisible->setChecked(row->Info.Visible);
            chkRecover->setChecked(row->Info.WithRecovery);
            cbencType->setCurrentIndex(row->Info.EncryptType);
        }
    }
    // Password, method and recovery are baked into the safe's files: they
    // can be chosen once, when the safe is made.
    EdPassword->setEnabled(creating);
    EdPasswordRepeat->setEnabled(creating);
    cbencType->setEnabled(creating);
    chkRecover->setEnabled(creating);
    // Creating shows the address only with recovery ticked; editing shows it regardless. The label
    // asks isVisibleTo, not isVisible, since isVisible is false for every child until the dialog
    // itself is on screen.
    EdEmail->setVisible(!creating || chkRecover->isChecked());
    lbEmail->setVisible(EdEmail->isVisibleTo(this));
}

// Values are taken as typed, without trimming. Hidden and disabled controls are read too, so an
// address entered before recovery was unticked still travels in Email. After closing, both
// passwords come back empty.
TNewSafeInput TfmNewSafe::Input() const
{
    TNewSafeInput input;
    input.Name = EdName->text();
    input.Password = EdPassword->text();
    input.PasswordRepeat = EdPasswordRepeat->text();
    input.Method = cbencType->currentIndex();
    input.Visible = chkVisible->isChecked();
    input.WithRecovery = chkRecover->isChecked();
    input.Email = EdEmail->text();
    return input;
}

void TfmNewSafe::BtnOkClick()
{
    TSafeEditor editor;
    // Editing leaves the checks to EditSafe. When it returns false the dialog stays open and the
    // typed values remain.
    if (m_mode == nmEdit) {
        if (editor.EditSafe(m_safeId, Input()))
            accept();
        return;
    }
    const TNewSafeInput input = Input();
    // The check yields text keys, not sentences, so each is translated here. They are shown
    // together in one box, one per line, letting the user correct them all in one go.
    const QStringList errors = editor.CheckNewSafe(input);
    if (!errors.isEmpty()) {
        QStringList texts;
        for (const QString &key : errors)
            texts << GetDesignText(key);
        ShowErrorMsg(texts.join(QStringLiteral("\r\n")), this);
        return;
    }
    const int id = editor.CreateSafe(input);
    if (id < 0) {
        // Nothing was saved; the dialog stays open with the values typed.
        qCWarning(lcWidgets).noquote() << "the safe was not created:" << editor.LastError();
        return;
    }
    // Stored before accept(), so that whoever waits for the dialog to finish finds the new id in
    // SafeId().
    m_safeId = id;
    accept();
}

// Both accept() and reject() end here, which makes it the one place to clear the passwords on
// closing. Anything that needs them must read Input() earlier, as BtnOkClick does.
void TfmNewSafe::done(int result)
{
    ClearPasswords();
    TfmParent::done(result);
}

// Sees the keys of the child controls before they do. Returning true consumes Enter, so neither
// the control nor QDialog acts on the same press again; other keys go on as usual.
bool TfmNewSafe::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BtnOkClick();
            return true;
        }
    }
    return TfmParent::eventFilter(watched, event);
}

void TfmNewSafe::showEvent(QShowEvent *event)
{
    TfmParent::showEvent(event);
    EdName->setFocus();
}

// Must follow the same rule as the end of SetMode, or the address row would change its visibility
// depending on which ran last.
void TfmNewSafe::chkRecoverClick()
{
    EdEmail->setVisible(chkRecover->isChecked() || m_mode == nmEdit);
    lbEmail->setVisible(EdEmail->isVisibleTo(this));
}

void TfmNewSafe::ClearPasswords()
{
    // An empty text also drops the boxes' undo history of the typing.
    EdPassword->setText(QString());
    EdPasswordRepeat->setText(QString());
}

} // namespace korvane
