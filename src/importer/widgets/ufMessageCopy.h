#pragma once

#include "shared/widgets/ParentForm.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace korvane {

// The question after a scan: copy the new pictures now, or only mark them.
// The scan sets the caption and the text; modal result 1 copies.
class TfrmMessageCopy : public TfmParent
{
    Q_OBJECT

public:
    explicit TfrmMessageCopy(QWidget *parent = nullptr);
    void Localize() override;

    QToolButton *imgQuestion;
    QLabel *lblText;
    QPushButton *btnCopy;
    QPushButton *btnExit;
    QCheckBox *CheckBox;
};

} // namespace korvane
