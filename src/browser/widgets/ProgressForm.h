#pragma once

#include "shared/widgets/ParentForm.h"

#include <QPointer>

#include <functional>

class QAction;
class QFrame;
class QLabel;
class QTimer;
class QToolButton;
class QWidget;

namespace korvane {

// The scan-progress window: a small borderless window against an edge of the
// work area that shows the folder and file the scanner has just handled and
// its preview, each notice making it appear and fade out again. At zero
// opacity it is hidden, so that it never catches clicks unseen. Where the
// windowing system lets no window place itself (Wayland), it lives inside the
// main window as an overlay instead, against an edge of the main window.
class TfmProgress : public TfmParent
{
    Q_OBJECT

public:
    static constexpr int k_ShownAlpha = 200;

    // The platform name decides between a window of its own and an overlay.
    TfmProgress(QWidget *mainWindow, const QString &platformName);
    void Localize() override;

    // Opaque at once, then fading out.
    void ShowFaded();
    // The folder line: a folder too long for its two lines loses the middle
    // of its path, and the line may break after any "/".
    void SetFolder(const QString &folder);
    // The action that turns the window on and off; the close button unchecks it.
    void SetScanProcessAction(QAction *action) { m_scanAction = action; }
    std::function<void(QObject *sender)> OnShowFile;

    bool IsOverlay() const { return m_overlay; }
    int Alpha() const { return m_alpha; }
    // The rectangle the window keeps inside: the screen's work area, or the
    // main window's inside for an overlay.
    QRect WorkArea() const;
    // Moves the window, pulled against the nearer edge of its quarter.
    void MoveTo(QPoint proposed);

    void Timer1Timer();
    void SpeedButton10Click();

    QWidget *AdvPanel1;
    QLabel *CaptionBar;
    QToolButton *SpeedButton10;
    QLabel *ImProgress;
    QWidget *AdvPanel2;
    QLabel *lbDir;
    QLabel *lbFile;
    QTimer *Timer1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void SetAlpha(int alpha);
    bool DragEvent(QEvent *event);

    QWidget *m_mainWindow;
    QPointer<QAction> m_scanAction;
    bool m_overlay;
    int m_alpha = 0;
    QPoint m_dragOffset;
    bool m_dragging = false;
};

} // namespace korvane
