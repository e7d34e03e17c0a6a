/*
 * Shows a modal message and hands back the number of the chosen answer. ShowMessageDlg creates a
 * TZdMessage, has Build fill it, runs it and destroys it before returning. Build calls
 * BuildButtons ahead of DoLayout, because the layout needs the button width and column height
 * found there. Clicks, keys and closing the window all end in done(), whose number becomes the
 * result of exec(). Nested dialogs share one depth counter, raised by the constructor and lowered
 * by the destructor, so that just the innermost one pulls itself to the front.
 */
#include "shared/widgets/vqz_messages.h"

#include "shared/MultiLang.h"
#include "shared/widgets/ImageCollection.h"
#include "shared/widgets/img_collection.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace korvane {

namespace {

// Depth of the innermost open message dialog; only that one keeps itself in front.
int g_messageDepth = 0;

// Pixel sizes shared by BuildButtons and DoLayout. The picture sits centred in its 80 pixel panel,
// (80 - 54) / 2 = 13 from the left; the bevel and check panel heights count only while the check
// panel is not hidden.
constexpr int k_PictureWidth = 80;
constexpr int k_TextMinWidth = 350;
constexpr int k_ButtonHeight = 30;
constexpr int k_TemplateLeft = 10;
constexpr int k_CheckPanelHeight = 38;
constexpr int k_BevelHeight = 6;
constexpr int k_PictureTop = 14;
constexpr int k_PictureSize = 54;

// One text under two language keys; KeyFor picks the one for the running variant.
struct TKindKeys
{
    const char *main;
    const char *importer;
};

// Indexed directly by the message kind, so the order is fixed: 0 question, 1 warning, 2
// information, 3 error. Build tests the range before it indexes.
const TKindKeys k_Captions[] = {
    {"mess_question", "ALS_QUESTION"},
    {"mess_warning", "ALS_WARNING"},
    {"mess_information", "ALS_INFORMATION"},
    {"mess_error", "ALS_ERROR"},
};

// Indexed by checkBoxKind - 1, since kind 0 means no check box.
const TKindKeys k_CheckBoxes[] = {
    {"mess_checkbox_dontshow", "ALS_MESSAGE_CHECKBOX_DONTSHOW"},
    {"mess_this_action_for_other", "ALS_THIS_ACTION_FOR_OTHER"},
};

QString KeyFor(const TKindKeys &keys)
{
    return QString::fromLatin1(DesignVariant() == dvImporter ? keys.importer : keys.main);
}

// The importer's design texts are not looked up, so its dialog looks keys up first.
QString Text(const QString &key)
{
    // Without a language object the key itself goes on to GetDesignText, so a missing table
    // doesn't stop the dialog.
    if (DesignVariant() == dvImporter && MultiLangObj)
        return GetDesignText(MultiLangObj->GetText(key));
    return GetDesignText(key);
}

QString TextCap(const QString &key)
{
    if (DesignVariant() == dvImporter && MultiLangObj)
        return GetDesignTextCap(MultiLangObj->GetText(key));
    return GetDesignTextCap(key);
}

} // namespace

// The order within a set carries meaning: the first button is the fallback default, and the last
// one supplies the result for Escape and for closing the window. A new set must end with its
// cancelling button.
TMsgButtons GetButtonSet(int set)
{
    const auto b = [](const char *key, int picture, int result) {
        return TMsgButton{QString::fromLatin1(key), QString(), picture, result};
    };
    switch (set) {
    case 1:
        return {b("ALS_MESSAGE_BUTTON_OK", 4, mrOk)};
    case 2:
        return {b("ALS_MESSAGE_BUTTON_OK", 4, mrOk), b("ALS_MESSAGE_BUTTON_CANCEL", 1, mrCancel)};
    case 3:
        return {b("ALS_MESSAGE_BUTTON_YES", 4, mrYes), b("ALS_MESSAGE_BUTTON_NO", 1, mrNo)};
    case 22:
        return {b("cap_to_continue", 15, mrYes), b("ALS_MESSAGE_BUTTON_ABORT", 16, mrNo)};
    case 23:
        return {b("ALS_TO_PROCESS", 15, mrYes), b("ALS_MESSAGE_BUTTON_CANCEL", 1, mrCancel)};
    case 24:
        // Results don't follow the captions here: proceeding answers mrNo and saving answers
        // mrYes, so callers must compare with these values.
        return {b("ALS_PROCEED", 4, mrNo), b("ALS_SAVE", 5, mrYes), b("ALS_MESSAGE_BUTTON_CANCEL", 1, mrCancel)};
    case 25:
        // The cancel caption answers mrNo in this set, unlike sets 2, 23 and 24, where it answers
        // mrCancel.
        return {b("ALS_NAVPANEL_DELETE_SELECTED", 26, mrYes), b("ALS_MESSAGE_BUTTON_CANCEL", 1, mrNo)};
    default:
        return {};
    }
}

int CancelResultOf(int set)
{
    // The last button of every set is the one that backs out.
    const TMsgButtons buttons = GetButtonSet(set);
    // Set 3 gives mrNo. Set 1 gives mrOk, so a caller can't tell Escape from a click on its OK
    // button.
    return buttons.isEmpty() ? mrCancel : buttons.last().ModalResult;
}

// Creates the fixed parts without texts or positions; Build must run before the dialog is shown.
TZdMessage::TZdMessage(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_btnMessageType = new QToolButton(this);
    m_btnMessageType->setObjectName(QStringLiteral("btnMessageType"));
    m_btnMessageType->setAutoRaise(true);
    // The picture is a tool button, but it must not take the keyboard focus from the answers.
    m_btnMessageType->setFocusPolicy(Qt::NoFocus);
    m_btnMessageType->setIconSize(QSize(48, 48));
    m_lblText = new QLabel(this);
    m_lblText->setObjectName(QStringLiteral("lblText"));
    m_lblText->setWordWrap(true);
    // Texts that contain markup characters appear literally instead of being rendered as rich
    // text.
    m_lblText->setTextFormat(Qt::PlainText);
    m_lblText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    m_bevel = bevel;
    m_panelBottomCheckBox = new QFrame(this);
    m_panelBottomCheckBox->setObjectName(QStringLiteral("PanelBottomCheckBox"));
    m_checkBox = new QCheckBox(m_panelBottomCheckBox);
    m_checkBox->setObjectName(QStringLiteral("CheckBox"));
    m_zOrder = new QTimer(this);
    m_zOrder->setInterval(500);
    connect(m_zOrder, &QTimer::timeout, this, &TZdMessage::BringToFront);
    // The first open dialog gets depth 1, one opened on top of it gets 2. BringToFront compares
    // this number with the counter.
    m_depth = ++g_messageDepth;
    setProperty("tag", m_depth);
}

TZdMessage::~TZdMessage()
{
    // Lets the enclosing dialog, if there is one, keep itself in front again.
    --g_messageDepth;
}

void TZdMessage::Build(const QString &text, const QString &caption, int kind, int checkBoxKind, int defaultButton,
                       int buttonSet)
{
    ApplyDesign(this);
    TMsgCheckBox box;
    // Any other checkBoxKind leaves the caption empty, which is the sign for "no check box" below.
    if (checkBoxKind == 1 || checkBoxKind == 2)
        box.Caption = KeyFor(k_CheckBoxes[checkBoxKind - 1]);
    if (box.Caption.isEmpty()) {
        // The importer keeps the unused box visible but disabled, so its dialog still reserves the
        // check panel's height. The main program hides box, panel and bevel, and DoLayout leaves
        // their height out.
        if (DesignVariant() == dvImporter) {
            m_checkBox->setEnabled(false);
        } else {
            m_checkBox->hide();
            m_panelBottomCheckBox->hide();
            m_bevel->hide();
        }
    } else {
        m_checkBox->setText(Text(box.Caption));
        m_checkBox->setToolTip(Text(box.Hint));
        m_checkBox->setChecked(box.Checked);
    }
    if (ImageCollection && kind >= 0 && kind <= 3)
        m_btnMessageType->setIcon(ImageCollection->MessagePicture(kind));
    // A caption from the caller wins over the kind's own; a kind outside 0 to 3 without a caption
    // gives an empty title.
    const QString title = !caption.isEmpty() ? caption : kind >= 0 && kind <= 3 ? KeyFor(k_Captions[kind]) : QString();
    setWindowTitle(TextCap(title));
    BuildButtons(defaultButton, buttonSet);
    m_lblText->setText(Text(text));
    DoLayout();
}

void TZdMessage::BuildButtons(int defaultButton, int buttonSet)
{
    const TMsgButtons set = GetButtonSet(buttonSet);
    m_cancelResult = CancelResultOf(buttonSet);
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const TMsgButton &button : set)
        widest = std::max(widest, metrics.horizontalAdvance(Text(button.Caption)));
    // All buttons share the width of the longest caption. A caption of 100 pixels gives 140 + 30 =
    // 170; one of 60 gives 84 + 30 = 114 and is raised to 120.
    m_buttonWidth = std::max(120, static_cast<int>(std::lround(widest * 1.4)) + k_ButtonHeight);
    for (int i = 0; i < set.size(); ++i) {
        auto *button = new QPushButton(Text(set[i].Caption), this);
        button->setObjectName(QStringLiteral("MessageBut%1").arg(i));
        button->setToolTip(Text(set[i].Hint));
        button->setAutoDefault(true);
        if (ImageCollection && ImageCollection->HasPicture(set[i].Picture))
            button->setIcon(ImageCollection->Picture(set[i].Picture));
        const int result = set[i].ModalResult;
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        m_buttons.append(button);
        // m_buttons and m_results stay parallel: keyPressEvent finds a button's index in one and
        // reads its answer from the other.
        m_results.append(result);
    }
    if (!m_buttons.isEmpty()) {
        // defaultButton counts from 1, and a number out of range selects the first button. With
        // set 3, 2 selects No and 5 falls back to Yes.
        const int index = defaultButton >= 1 && defaultButton <= m_buttons.size() ? defaultButton - 1 : 0;
        m_default = m_buttons[index];
        m_default->setDefault(true);
        m_default->setFocus();
    }
    // Buttons start at 10 and repeat every 40 pixels, the same steps DoLayout uses to place them,
    // so both must change together.
    const int lastBottom =
        m_buttons.isEmpty() ? 0 : 10 + (static_cast<int>(m_buttons.size()) - 1) * 40 + k_ButtonHeight;
    // Never lower than the picture with its margins, 2 * 14 + 54 = 82. One button needs 50 and
    // gets 82; three need 120 + 10 = 130.
    m_columnHeight = std::max(lastBottom + 10, 2 * k_PictureTop + k_PictureSize);
}

void TZdMessage::DoLayout()
{
    // The text panel is 350 pixels wide; it widens while the text runs below
    // the button column, up to 80 % of the screen, and the form grows in
    // height when the text still does not fit.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1280;
    const int buttonPanel = m_buttons.isEmpty() ? 0 : m_buttonWidth + k_TemplateLeft + 8;
    const int fixedWidth = k_PictureWidth + buttonPanel;
    // On a screen 1920 wide with 120 pixel buttons, the fixed part is 80 + 138 = 218 and the text
    // may grow to 1536 - 218 = 1318. The minimum of 350 still holds on a narrow screen.
    const int maxText = std::max(k_TextMinWidth, static_cast<int>(screenWidth * 0.8) - fixedWidth);
    int textWidth = std::max(k_TextMinWidth, std::min(maxText, m_lblText->minimumSizeHint().width()));
    m_lblText->ensurePolished();
    auto textEnd = [&](int width) { return 10 + m_lblText->heightForWidth(width) + 10; };
    // Widens in steps of 10 and clamps the last step to maxText, so the loop ends even when the
    // text never fits the column's height.
    while (textEnd(textWidth) > m_columnHeight && textWidth < maxText)
        textWidth = std::min(maxText, textWidth + 10);
    m_textWidth = textWidth;
    const int bodyHeight = std::max(m_columnHeight, textEnd(textWidth));
    // isHidden() reports an explicit hide. isVisible() would be false here for the whole dialog,
    // which has not been shown yet.
    const bool checkPanel = !m_panelBottomCheckBox->isHidden();
    const int height = bodyHeight + (checkPanel ? k_BevelHeight + k_CheckPanelHeight : 0);
    const int width = fixedWidth + textWidth;
    m_btnMessageType->setGeometry((k_PictureWidth - k_PictureSize) / 2, k_PictureTop, k_PictureSize, k_PictureSize);
    m_lblText->setGeometry(k_PictureWidth, 10, textWidth, m_lblText->heightForWidth(textWidth));
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setGeometry(k_PictureWidth + textWidth + k_TemplateLeft, 10 + i * 40, m_buttonWidth,
                                  k_ButtonHeight);
    if (checkPanel) {
        m_bevel->setGeometry(8, bodyHeight + 2, width - 16, 2);
        m_panelBottomCheckBox->setGeometry(0, bodyHeight + k_BevelHeight, width, k_CheckPanelHeight);
        m_checkBox->setGeometry(8, (k_CheckPanelHeight - m_checkBox->sizeHint().height()) / 2, width - 16,
                                m_checkBox->sizeHint().height());
    }
    setFixedSize(width, height);
}

bool TZdMessage::CheckState() const
{
    // Callers ask after exec() has closed the dialog, so the test relies on the explicit hidden or
    // enabled state and not on visibility.
    const bool inUse = DesignVariant() == dvImporter ? m_checkBox->isEnabled() : !m_checkBox->isHidden();
    return inUse && m_checkBox->isChecked();
}

void TZdMessage::reject()
{
    // Closing the window backs out the same way Escape does.
    done(m_cancelResult);
}

void TZdMessage::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // The button that holds the focus answers; at first that is the default one.
        for (int i = 0; i < m_buttons.size(); ++i)
            if (focusWidget() == m_buttons[i]) {
                done(m_results[i]);
                return;
            }
        // Reached when something other than an answer button has the focus, such as the check box.
        // A set without buttons has no default, so the index is -1 and the answer is mrOk.
        const int index = static_cast<int>(m_buttons.indexOf(m_default));
        done(index >= 0 ? m_results[index] : mrOk);
        return;
    }
    case Qt::Key_Escape:
        done(m_cancelResult);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TZdMessage::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_default)
        m_default->setFocus();
    // From now on BringToFront runs every 500 milliseconds; the timer is a child of the dialog and
    // ends with it.
    m_zOrder->start();
}

void TZdMessage::BringToFront()
{
    // An outer dialog's timer keeps firing while a nested one is open, but its depth is then below
    // the counter and it does nothing. Otherwise the two would keep covering each other.
    if (m_depth == g_messageDepth && isVisible()) {
        raise();
        activateWindow();
    }
}

int ShowMessageDlg(const QString &text, const QString &caption, int kind, bool *checkState, int checkBoxKind,
                   int defaultButton, int buttonSet, QWidget *parent)
{
    // A parent given by the caller is kept. If no visible window other than a dialog turns up, the
    // active window becomes the owner below.
    if (!parent && DesignVariant() == dvImporter) {
        // The importer's dialog belongs to its main window, so it stays above it.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && !qobject_cast<QDialog *>(top)) {
                parent = top;
                break;
            }
    }
    // On the heap and watched: the owner may be freed while the dialog is
    // open, and it takes the dialog with it.
    QPointer<TZdMessage> dialog = new TZdMessage(parent ? parent : QApplication::activeWindow());
    dialog->Build(text, caption, kind, checkBoxKind, defaultButton, buttonSet);
    const int result = dialog->exec();
    // The owner was destroyed during exec() and the dialog went with it, so its members can't be
    // read. The caller gets the set's cancelling result and an unticked box.
    if (!dialog) {
        if (checkState)
            *checkState = false;
        return CancelResultOf(buttonSet);
    }
    if (checkState)
        *checkState = dialog->CheckState();
    // CheckState must be read before this. Deleting here also lowers the depth counter before the
    // caller continues.
    delete dialog;
    return result;
}

void ShowErrorMsg(const QString &text, QWidget *parent)
{
    if (text.isEmpty())
        return;
    // Kind 3 with button set 1 and no check box; the result is dropped because OK is the only
    // answer.
    ShowMessageDlg(text, QString(), 3, nullptr, 0, 1, 1, parent);
}

} // namespace korvane
