#pragma once

#include "shared/widgets/ParentForm.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvane {

// The input of a new file name, asked when a target file exists and the user
// chose Rename. OK stays off while the text cannot be a file name.
class TfrmRename : public TfmParent
{
    Q_OBJECT

public:
    explicit TfrmRename(QWidget *parent = nullptr);
    void Localize() override;

    QLabel *lblCaption;
    QLineEdit *Edit1;
    QPushButton *gbtnOk;
    QPushButton *gbtnCancel;

private:
    void EditChange();
};

// Asks for a new name; the given name when the dialog is cancelled.
QString InputNewName(const QString &caption, const QString &prompt, const QString &name, QWidget *parent = nullptr);

} // namespace korvane
