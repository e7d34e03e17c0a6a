/*
 * Decides whether a starting program goes on or yields to a running instance, and provides the
 * messaging for it. The running instance listens on a port from OpenWindowPort, which a hand-over
 * callback can reach through SendUntilAnswered.
 */
#include "shared/InstanceStart.h"

#include "platform/SingleInstanceLock.h"

namespace korvane::InstanceStart {

TInstanceStart ClaimOrHandOver(TSingleInstanceLock &lock, const std::function<bool()> &handOver, const char *program)
{
    if (lock.TryAcquire())
        return TInstanceStart::First;
    if (!lock.AlreadyExisted()) {
        qWarning("%s: cannot take the single-instance lock %s", program, qPrintable(lock.FilePath()));
        return TInstanceStart::First;
    }
    // The result is not used: the caller gets HandedOver even if no instance answered.
    handOver();
    return TInstanceStart::HandedOver;
}

bool SendUntilAnswered(const QList<TPortInfo> &ports, quint32 message, int timeoutMs)
{
    for (const TPortInfo &port : ports) {
        const std::optional<qint64> answer = TMessagePort::Send(port.Address, message, 0, 0, QString(), timeoutMs);
        // No answer and an answer other than 1 both lead on to the next port.
        if (answer && *answer == 1)
            return true;
    }
    return false;
}

std::unique_ptr<TMessagePort> OpenWindowPort(const QString &className, const QString &title,
                                             TMessagePort::THandler handler, const char *program)
{
    auto port = std::make_unique<TMessagePort>(className, title);
    // Set before Listen so that an early message finds its handler.
    port->SetHandler(std::move(handler));
    if (!port->Listen())
        qWarning("%s: no message port; other programs cannot reach this window", program);
    return port;
}

} // namespace korvane::InstanceStart
