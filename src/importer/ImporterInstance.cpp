/*
 * Lets a new start either take the importer's lock or, through a callback, ask the running
 * importer to restore itself.
 */
#include "importer/ImporterInstance.h"

#include "platform/MessagePort.h"

namespace korvane::ImporterInstance {

bool HandOverToRunningInstance(int timeoutMs)
{
    return InstanceStart::SendUntilAnswered(TMessagePort::FindByClass(QString::fromUtf8(k_MainWindowClassName)),
                                            k_ImporterRestoreMessage, timeoutMs);
}

TInstanceStart ClaimOrHandOver(TSingleInstanceLock &lock)
{
    // The lambda takes no argument, so the default 5000 ms limit applies.
    return InstanceStart::ClaimOrHandOver(
        lock, [] { return HandOverToRunningInstance(); }, "importer");
}

} // namespace korvane::ImporterInstance
