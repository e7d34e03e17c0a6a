#pragma once

#include "shared/widgets/ParentForm.h"

class QLabel;
class QProgressBar;

namespace korvane {

// The importer's progress bar: red blocks on a light ground, 0 to 1000, its
// per cent shown in the middle.
QProgressBar *MakeImporterProgressBar(QWidget *parent);

// The borderless progress window of the main window's long commands; the
// callers set its text, maximum and position, show and close it.
class TfmProgress : public TfmParent
{
    Q_OBJECT

public:
    explicit TfmProgress(QWidget *parent = nullptr);
    void Localize() override;

    QLabel *Label1;
    QProgressBar *ProgressBar;
};

} // namespace korvane
