#pragma once

#include "database/SafeEditor.h"
#include "shared/widgets/ParentForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvane {

// Creates a safe (mode 0) or edits the name, visibility and e-mail address of
// an existing one (mode 1). The rules are TSafeEditor's; the dialog collects
// the values, shows the refusals and closes once the row is written. The
// password is typed twice, since every picture moved into the safe is locked
// with it; both boxes are cleared when the dialog closes.
class TfmNewSafe : public TfmParent
{
    Q_OBJECT

public:
    enum TMode { nmCreate = 0, nmEdit = 1 };

    explicit TfmNewSafe(QWidget *parent = nullptr);
    ~TfmNewSafe() override;
    void Localize() override;

    // The safe to edit, set before SetMode; after a creation the new safe's id.
    void SetSafeId(int id) { m_safeId = id; }
    int SafeId() const { return m_safeId; }
    void SetMode(int mode);
    int Mode() const { return m_mode; }

    void BtnOkClick();
    void done(int result) override;
    void reject() override { done(2); }

    // The controls' values as the rules take them.
    TNewSafeInput Input() const;

    QLabel *lbName;
    QLineEdit *EdName;
    QLabel *lbPassword;
    QLineEdit *EdPassword;
    QLabel *lbPasswordRepeat;
    QLineEdit *EdPasswordRepeat;
    QLabel *lbEncType;
    QComboBox *cbencType;
    QCheckBox *chkVisible;
    QCheckBox *chkRecover;
    QLabel *lbEmail;
    QLineEdit *EdEmail;
    QPushButton *BtnOk;
    QPushButton *BtnCancel;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void chkRecoverClick();
    void ClearPasswords();

    int m_mode = nmCreate;
    int m_safeId = -1;
};

} // namespace korvane
