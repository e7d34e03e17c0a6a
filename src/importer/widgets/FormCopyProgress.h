#pragma once

#include "shared/widgets/ParentForm.h"

#include <QImage>

#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace korvane {

class TPaintBox;

// The window of a copy run: what is copied, the overall and per-file bars,
// the current picture, the "delete the sources" box and the Stop button. The
// copy run owns the flow; this window only shows its state and raises the
// stop flag.
class TfmCopyProgress : public TfmParent
{
    Q_OBJECT

public:
    explicit TfmCopyProgress(QWidget *parent = nullptr);
    void Localize() override;

    void SetRunMainCallback(std::function<void()> callback) { m_runMain = std::move(callback); }
    void gbtnStopClick() { Stopped = true; }
    void btnRunQuillsteadClick();
    void Label2Click();
    void PaintBox1Paint(QPainter &painter);

    QLabel *lblCopy;
    QLabel *lbSrc;
    QLabel *Label3;
    QLabel *lbDest;
    QLabel *Label2;
    QCheckBox *cbDelete;
    TPaintBox *PaintBox1;
    QPushButton *gbtnStop;
    QPushButton *btnRunQuillstead;
    QProgressBar *pbProc; // overall
    QProgressBar *pbFile; // current file

    // Run state, read and written by the copy run.
    bool Stopped = false;
    QImage Preview;     // the current picture; null when none
    QImage Placeholder; // drawn while there is no preview
    int Orientation = 255;
    QSize PixelSize; // the current item's own width and height

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_runMain;
};

} // namespace korvane
