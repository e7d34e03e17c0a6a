/*
 * Turns a run of notices into one on and one off signal, as each notice restarts the single-shot
 * timer whose timeout switches off.
 */
#include "browser/ScanIndicator.h"

namespace korvane {

TScanIndicator::TScanIndicator(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(k_DelayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { Set(false); });
}

void TScanIndicator::Notice()
{
    m_timer.stop();
    Set(true);
    m_timer.start();
}

void TScanIndicator::Set(bool spinning)
{
    // Repeated notices emit nothing.
    if (m_spinning == spinning)
        return;
    m_spinning = spinning;
    emit Changed(spinning);
}

} // namespace korvane
