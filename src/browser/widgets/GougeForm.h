#pragma once

#include "shared/widgets/ParentForm.h"
#include "shared/zqSync.h"

#include <optional>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace korvane {

// The gauge window of long operations on the main thread. The operation
// creates it, sets its maximum, steps it and closes it when done; between two
// steps it reads Cancelled. While the window is shown it holds the catalogue
// lock, so that the scanner waits, and it frees itself when closed.
class TfmGouge : public TfmParent
{
    Q_OBJECT

public:
    explicit TfmGouge(QWidget *parent = nullptr);
    ~TfmGouge() override;
    void Localize() override;

    void BtnCancelClick() { Cancelled = true; }
    void SetMax(int maximum);
    // Advances the bar by one and repaints it; with pump every pending event
    // runs first (a click on BtnCancel among them), else only one.
    void Step(bool pump);
    bool HoldsLock() const { return m_lock.has_value(); }

    QFrame *Bevel1;
    QWidget *AdvPanel1;
    QLabel *lbCaption;
    QProgressBar *GaugeProgress;
    QPushButton *BtnCancel;

    // Set when the user asks to stop; the operation reads it before each step.
    bool Cancelled = false;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // The window has no close box, and Escape does not close it either: only
    // the operation that shows it does.
    void reject() override { BtnCancelClick(); }

private:
    void FormShow();
    void FormClose();

    std::optional<TDBLocker> m_lock;
    bool m_cursorSet = false;
};

} // namespace korvane
