#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class QWidget;

namespace korvane {

// Modal results of the message dialog's buttons.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

struct TMsgButton
{
    QString Caption; // language key
    QString Hint;
    int Picture = 0; // number in the picture store
    int ModalResult = mrNone;
};
using TMsgButtons = QList<TMsgButton>;

struct TMsgCheckBox
{
    QString Caption;
    QString Hint;
    bool Checked = false;
    bool InUse = false;
};

// The buttons of a numbered button set (1, 2, 3, 22 to 25); none for any other number.
TMsgButtons GetButtonSet(int set);
// The result that dismisses a set without choosing: its cancelling button's
// result (Cancel, No or Abort; the only button of a one-button set), 2 for a
// set without buttons.
int CancelResultOf(int set);

// The message dialog shown in place of the system's message box: a picture
// for the kind, the text, a column of buttons and an optional check box.
// Lives for one call of ShowMessageDlg.
class TZdMessage : public QDialog
{
    Q_OBJECT

public:
    explicit TZdMessage(QWidget *parent = nullptr);
    ~TZdMessage() override;

    // Fills the dialog; the kinds and sets are those of ShowMessageDlg.
    void Build(const QString &text, const QString &caption, int kind, int checkBoxKind, int defaultButton,
               int buttonSet);
    QList<QPushButton *> Buttons() const { return m_buttons; }
    QPushButton *DefaultButton() const { return m_default; }
    QCheckBox *CheckBox() const { return m_checkBox; }
    QLabel *TextLabel() const { return m_lblText; }
    int ColumnHeight() const { return m_columnHeight; }
    int ButtonWidth() const { return m_buttonWidth; }
    int TextPanelWidth() const { return m_textWidth; }
    // Whether the check box is in use and ticked (the main program hides an
    // unused box, the importer disables it).
    bool CheckState() const;

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void BuildButtons(int defaultButton, int buttonSet);
    void DoLayout();
    void BringToFront();

    QToolButton *m_btnMessageType;
    QLabel *m_lblText;
    QWidget *m_panelBottomCheckBox;
    QWidget *m_bevel;
    QCheckBox *m_checkBox;
    QTimer *m_zOrder;
    QList<QPushButton *> m_buttons;
    QList<int> m_results;
    QPushButton *m_default = nullptr;
    int m_cancelResult = mrCancel;
    int m_columnHeight = 0;
    int m_buttonWidth = 0;
    int m_textWidth = 350;
    int m_depth = 0;
};

// Shows the message dialog and answers its modal result. Text and caption
// are language keys or plain texts; kind 0 question, 1 warning,
// 2 information, 3 error; checkBoxKind 0 none, 1 "do not show again",
// 2 "apply to all further items"; defaultButton is 1-based. checkState, when
// given, receives whether the box was in use and ticked.
int ShowMessageDlg(const QString &text, const QString &caption = QString(), int kind = 2, bool *checkState = nullptr,
                   int checkBoxKind = 0, int defaultButton = 1, int buttonSet = 1, QWidget *parent = nullptr);
// An error message with an OK button; nothing for an empty text.
void ShowErrorMsg(const QString &text, QWidget *parent = nullptr);

} // namespace korvane
