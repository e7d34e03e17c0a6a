#pragma once

#include "platform/MountWatcher.h"

#include <QString>

namespace korvane {

namespace SourceRemoval {

// True when the change is the removal of the very volume the import runs
// from: its mount point equals the source path as text. A source below the
// mount point (a card's DCIM folder) is not matched, nor are network volumes
// and discs, whose notices stand for something other than a volume leaving.
bool IsSourceVolumeRemoval(const TMountChange &change, const QString &sourcePath);

} // namespace SourceRemoval
} // namespace korvane
