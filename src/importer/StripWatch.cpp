/*
 * Decides by path whether a folder is already covered by a watch, and by path and time which group
 * takes a new picture.
 */
#include "importer/StripWatch.h"

#include "shared/ZQFileUtils.h"

namespace korvane {

bool IsInFolder(const QString &path, const QString &folder)
{
    // Trimming first makes a folder given with or without its trailing slash compare alike.
    const QString root = ExcludeTrailingSlash(folder);
    return path == root || path.startsWith(IncludeTrailingSlash(root));
}

bool NeedsWatch(const QString &path, const QStringList &watched)
{
    const QString folder = WideExtractDir(path);
    for (const QString &each : watched)
        if (IsInFolder(folder, each))
            return false;
    return true;
}

TStripGroupDataObj *FindWatchGroup(const TStripModel &model, const QString &path, TDateTime lastWrite)
{
    const QString folder = ExcludeTrailingSlash(WideExtractDir(path));
    TStripGroupDataObj *anyOfFolder = nullptr;
    for (int g = 0; g < model.GroupCount(); ++g) {
        TStripGroupDataObj *group = model.Group(g);
        if (ExcludeTrailingSlash(group->Path) != folder)
            continue;
        // The range is half open: for a group from 10 to 12, a last write of 10 matches and 12
        // does not. A group whose two times are equal matches nothing here and can only be the
        // fallback.
        if (group->MinTime <= lastWrite && group->MaxTime > lastWrite)
            return group;
        if (!anyOfFolder)
            anyOfFolder = group;
    }
    return anyOfFolder;
}

} // namespace korvane
