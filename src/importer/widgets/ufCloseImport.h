#pragma once

#include "shared/widgets/ParentForm.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace korvane {

// The end of an import: how many pictures went where, Return to the
// importer or Exit, and whether the main program starts afterwards.
class TfrmCloseImport : public TfmParent
{
    Q_OBJECT

public:
    explicit TfrmCloseImport(QWidget *parent = nullptr);
    void Localize() override;

    // True when the user returns to the importer; runMain takes the check
    // box's state whatever the answer.
    bool Execute(int count, const QString &folder, bool &runMain);

    QLabel *Label1;
    QPushButton *gbtnReturn;
    QPushButton *gbtnClose;
    QCheckBox *chbRunQuillstead;
};

} // namespace korvane
