#pragma once

#include <QString>

#include "platform/SingleInstanceLock.h"
#include "shared/InstanceStart.h"

namespace korvane {

// One importer per session: the lock that the first start holds, and the
// hand-over by which a second start brings the first one to the front.
namespace ImporterInstance {

// The lock's name, kept as the program has always named it.
inline constexpr char k_MutexName[] = "Local\\KorvaneSoft Gathermere blocking mutex";
// The class that the importer's main window reports on its port. The main
// program's window has the same class, and answers the restore message 0.
inline constexpr char k_MainWindowClassName[] = "TfmMain";
// Sent to a running importer: restore yourself; answered 1 by the importer.
inline constexpr quint32 k_ImporterRestoreMessage = 0x391F;

// Sends the restore message to the ports of class TfmMain, one after the
// other, until one answers 1. True when a running importer took it.
bool HandOverToRunningInstance(int timeoutMs = 5000);

using InstanceStart::TInstanceStart;

// Takes the lock, or hands over to the importer that holds it. A lock file
// that cannot be opened at all does not keep the importer from running.
TInstanceStart ClaimOrHandOver(TSingleInstanceLock &lock);

} // namespace ImporterInstance
} // namespace korvane
