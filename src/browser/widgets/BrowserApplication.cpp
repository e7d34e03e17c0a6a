/*
 * Wraps Qt's event delivery so that an exception from a handler ends that one delivery and not the
 * event loop.
 */
#include "browser/widgets/BrowserApplication.h"

#include "browser/widgets/FmMain.h"

#include <exception>

namespace korvane {

TBrowserApplication::TBrowserApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TBrowserApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        // m_main is null before SetMainWindow and once the window is destroyed; the exception is
        // then dropped without a message.
        if (m_main)
            m_main->ApplicationException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        if (m_main)
            m_main->ApplicationException(QStringLiteral("Unknown error"));
    }
    return false;
}

} // namespace korvane
