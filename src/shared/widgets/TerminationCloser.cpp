#include "shared/widgets/TerminationCloser.h"

#include <QApplication>
#include <QMetaObject>

namespace korvane {

namespace {

// Dialogs opened by dialogs; more than this many is a dialog that will not go.
constexpr int k_MaxModalDepth = 16;

} // namespace

TTerminationCloser::TTerminationCloser(QWidget *mainWindow) : m_mainWindow(mainWindow)
{
    connect(&m_signals, &TTerminationSignals::Received, this, &TTerminationCloser::CloseMainWindow);
}

void TTerminationCloser::CloseMainWindow()
{
    for (int depth = 0; depth < k_MaxModalDepth; ++depth) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_mainWindow)
            break;
        // A dialog that stays open keeps the main window open too: the
        // code that waits for its answer must get one first.
        if (!modal->close())
            return;
    }
    // Queued, so that the dialogs just closed give their answers to the code
    // that waits for them before the main window goes.
    if (m_mainWindow)
        QMetaObject::invokeMethod(m_mainWindow.data(), &QWidget::close, Qt::QueuedConnection);
}

} // namespace korvane
