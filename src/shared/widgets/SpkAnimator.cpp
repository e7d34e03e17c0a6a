/*
 * Moves a value from a start to a target by elapsed time. Start records both ends and starts the
 * clock and the timer; Step turns the clock into a percentage, ValueAt makes an offset of it, and
 * ApplyValue hands on the sum. The clock and not the number of ticks sets the progress, so late
 * ticks skip values without stretching the run.
 */
#include "shared/widgets/SpkAnimator.h"

#include <cmath>

namespace korvane {

TSpkAnimator::TSpkAnimator(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(15);
    connect(&m_timer, &QTimer::timeout, this, &TSpkAnimator::Step);
}

TSpkAnimator::~TSpkAnimator() = default;

// From 0 to 200 at 50 percent this gives 100 linear, 0.02 * 2500 = 50 eased in, and -0.02 * 2500 +
// 200 = 150 eased out.
int TSpkAnimator::ValueAt(int percent, int from, int to, bool eased, bool easeOut)
{
    const double span = to - from;
    if (!eased)
        return static_cast<int>(std::lround(percent * span / 100.0));
    const double k = span / 10000.0;
    if (easeOut)
        return static_cast<int>(std::lround(-k * (percent - 100.0) * (percent - 100.0) + span));
    return static_cast<int>(std::lround(k * percent * percent));
}

bool TSpkAnimator::Start(int from, int to)
{
    if (!IsIdle())
        return false;
    m_from = from;
    m_to = to;
    m_clock.start();
    m_timer.start();
    return true;
}

void TSpkAnimator::Stop()
{
    m_timer.stop();
}

void TSpkAnimator::Step()
{
    const qint64 elapsed = m_clock.elapsed();
    if (elapsed >= m_options.Duration || !m_options.Control) {
        // The timer stops first, so a slot of Finished finds the animator idle and can start it
        // again.
        m_timer.stop();
        ApplyValue(m_to);
        emit Finished();
        return;
    }
    const int percent = static_cast<int>(std::lround(elapsed * 100.0 / std::max(1, m_options.Duration)));
    ApplyValue(m_from + ValueAt(percent, m_from, m_to, m_options.Eased, m_options.EaseOut));
}

void TSpkAnimator::ApplyValue(int value)
{
    QWidget *control = m_options.Control;
    if (!control)
        return;
    if (m_options.Apply) {
        m_options.Apply(value);
    } else {
        QRect geometry = control->geometry();
        switch (m_options.Property) {
        case TAnimationOptions::apLeft:
            geometry.moveLeft(value);
            break;
        case TAnimationOptions::apTop:
            geometry.moveTop(value);
            break;
        case TAnimationOptions::apWidth:
            geometry.setWidth(value);
            break;
        default:
            geometry.setHeight(value);
            break;
        }
        control->setGeometry(geometry);
    }
    control->update();
    if (control->parentWidget())
        control->parentWidget()->update();
}

} // namespace korvane
