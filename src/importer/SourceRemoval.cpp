/*
 * Tells from one mount notice whether the import's source volume has gone.
 */
#include "importer/SourceRemoval.h"

namespace korvane::SourceRemoval {

bool IsSourceVolumeRemoval(const TMountChange &change, const QString &sourcePath)
{
    if (change.Kind != TMountChange::Removed || change.Entry.IsNetwork || change.Entry.IsDisc)
        return false;
    // Without the first test an empty source would match an empty mount point.
    return !sourcePath.isEmpty() && change.Entry.MountPoint == sourcePath;
}

} // namespace korvane::SourceRemoval
