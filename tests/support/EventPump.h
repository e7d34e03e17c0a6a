#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace korvane::test {

// Runs the event loop until the condition holds; false when it still does not
// after the timeout. Tests of windows and threads wait with this rather than
// with a fixed sleep, so a slow machine only makes them slower.
inline bool PumpUntil(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Runs the event loop for the given time (timers that must have fired, or
// must not have).
inline void Pump(int ms)
{
    PumpUntil([] { return false; }, ms);
}

} // namespace korvane::test
