#pragma once

#include "platform/TerminationSignals.h"

#include <QPointer>
#include <QWidget>

namespace korvane {

// Ends a program on SIGTERM, SIGINT or SIGHUP the way File > Exit does: open
// modal dialogs are closed as if the user cancelled them, then the main
// window is asked to close, so that its own closing (settings, layout, its
// port, the threads) runs on the main thread. A main window that is busy
// may put the close off as it does for the user; every further signal asks
// again. Made in main beside the main window, which it does not own.
class TTerminationCloser : public QObject
{
public:
    explicit TTerminationCloser(QWidget *mainWindow);

    bool IsInstalled() const { return m_signals.IsInstalled(); }
    // What a signal does; public for tests that drive it without a signal.
    void CloseMainWindow();

private:
    QPointer<QWidget> m_mainWindow;
    TTerminationSignals m_signals;
};

} // namespace korvane
