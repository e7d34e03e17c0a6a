#pragma once

#include "shared/widgets/ParentForm.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace korvane {

// The password prompt of the safes. It decides nothing itself: OK hands the
// typed password to the caller's check, whose answer is the prompt's modal
// result (1 accepted, the prompt closes; 0 rejected, it stays open for
// another try). The typed text is cleared when the prompt closes.
class TfmPassword : public TfmParent
{
    Q_OBJECT

public:
    // Sets the modal result: 1 accepts, 0 keeps the prompt open.
    using TCheckPassword = std::function<void(int &modalResult)>;

    explicit TfmPassword(QWidget *parent = nullptr);
    ~TfmPassword() override;
    void Localize() override;

    // The text typed so far; for the check only.
    QString Password() const;

    void ShowFoundFileText();
    // The feedback of a rejected password: a red flash of the box, the
    // message, and a small jolt of the window.
    void ShowWrongPassword();
    // The prompt closes itself, as cancelled, 20 seconds after it is shown.
    void SetAutoClose(bool enabled) { m_autoClose = enabled; }

    void BtnOkClick();
    void done(int result) override;
    void reject() override { done(2); }

    TCheckPassword OnCheckPassword;

    QLineEdit *EdPassword;
    QLabel *lbMsg;
    QLabel *lbCaption;
    QPushButton *BtnOk;
    QPushButton *BtnCancel;
    QTimer *TimerAutoClose;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ClearPassword();

    bool m_autoClose = false;
};

} // namespace korvane
