#pragma once

#include "shared/InstanceStart.h"

#include <QString>

#include <optional>

namespace korvane {

class TSingleInstanceLock;

// The messages other programs send to the main window's message port, and
// how a second start of the main program hands over to the first.
namespace BrowserMessages {

// Open a volume in both panels: the text carries the volume's folder.
inline constexpr quint32 k_OpenDriveMessage = 0x3891;
// Open the folder of LastMediaPath in the active panel and scan it.
inline constexpr quint32 k_ShowLastImportMessage = 0x3892;
// Rescan the folders the panels show.
inline constexpr quint32 k_RescanRequestMessage = 0x3893;
// A second start asks the running main program to come forward; answered 1.
inline constexpr quint32 k_RestoreMessage = 0x3895;
// The importer's own restore message: the main window's port has the same
// class as the importer's and answers it 0, so the importer goes on asking.
inline constexpr quint32 k_ImporterRestoreMessage = 0x391F;

// The port's class, as the importer knows it.
inline constexpr char k_ClassName[] = "TfmMain";
inline constexpr char k_Title[] = "Korvane Quillstead";
inline constexpr char k_LockName[] = "Local\\Korvane Quillstead blocking mutex";

// A folder named in a message or a stored setting, fit to be opened: an
// absolute path of an existing folder without control characters, cleaned,
// with its trailing "/". Nothing for anything else.
std::optional<QString> CheckedFolder(const QString &text);

// Asks the running main program to come forward. True when one answered.
bool HandOverToRunningInstance(int timeoutMs = 5000);

using InstanceStart::TInstanceStart;

// Takes the lock, or hands over to the main program that holds it. A lock
// file that cannot be opened at all does not keep the program from running.
TInstanceStart ClaimOrHandOver(TSingleInstanceLock &lock);

} // namespace BrowserMessages
} // namespace korvane
