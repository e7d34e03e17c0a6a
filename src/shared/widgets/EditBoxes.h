#pragma once

#include "shared/widgets/ParentForm.h"

class QDateEdit;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace korvane {

// The one-line input dialog.
class TfmEditBox : public TfmParent
{
    Q_OBJECT

public:
    explicit TfmEditBox(QWidget *parent = nullptr);
    void Localize() override;
    // Escape and the window's close button answer Cancel.
    void reject() override { done(2); }

    QLineEdit *Edit;
    QDateEdit *DateEdit;
    QTimeEdit *TimeEdit;
    QPushButton *btnOk;
    QPushButton *btnCancel;
};

// Shows the input dialog with the text selected, so typing replaces it; the
// text receives what the field holds when the dialog closes, whatever the
// result. A maximum length of 0 leaves the field unbounded.
int ShowEditBox(const QString &caption, QString &text, QWidget *parent = nullptr, int maxLength = 0);

} // namespace korvane
