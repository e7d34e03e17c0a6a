#include "importer/ImporterInstance.h"

#include "platform/MessagePort.h"

namespace korvane::ImporterInstance {

bool HandOverToRunningInstance(int timeoutMs)
{
    const QList<TPortInfo> windows = TMessagePort::FindByClass(QString::fromUtf8(k_MainWindowClassName));
    for (const TPortInfo &window : windows) {
        const std::optional<qint64> answer =
            TMessagePort::Send(window.Address, k_ImporterRestoreMessage, 0, 0, QString(), timeoutMs);
        if (answer && *answer == 1)
            return true;
    }
    return false;
}

TInstanceStart ClaimOrHandOver(TSingleInstanceLock &lock)
{
    if (lock.TryAcquire())
        return TInstanceStart::First;
    if (!lock.AlreadyExisted()) {
        qWarning("importer: cannot take the single-instance lock %s", qPrintable(lock.FilePath()));
        return TInstanceStart::First;
    }
    HandOverToRunningInstance();
    return TInstanceStart::HandedOver;
}

} // namespace korvane::ImporterInstance
