#pragma once

#include "shared/widgets/ParentForm.h"

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace korvane {

// The preferences dialog: whether thumbnails show captions, and the minimum
// image size. OK stores both and applies the captions to both panels at once;
// Cancel stores nothing.
class TfmPreferences : public TfmParent
{
    Q_OBJECT

public:
    explicit TfmPreferences(QWidget *parent = nullptr);
    void Localize() override;

    void BtnOkClick();
    // The main window's way of showing or hiding the captions of both panels.
    std::function<void(bool show)> SetShowCaptions;

    QTabWidget *AdvOfficePager1;
    QWidget *opGeneral;
    QCheckBox *cbShowCaptions;
    QLabel *lbMinSize;
    QSpinBox *sedMinSize;
    QWidget *AdvPanel1;
    QPushButton *BtnOk;
    QPushButton *BtnCancel;

private:
    void FormCreate();
};

} // namespace korvane
