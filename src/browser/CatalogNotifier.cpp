#include "browser/CatalogNotifier.h"

#include "shared/ZQFileUtils.h"

namespace korvane {

QString TCatalogNotifier::FollowedFolder(const QString &shown, const QString &oldPath, const QString &newPath)
{
    if (shown.isEmpty() || oldPath.isEmpty() || newPath.isEmpty())
        return {};
    const QString from = IncludeTrailingSlash(oldPath);
    const QString at = IncludeTrailingSlash(shown);
    // A prefix test with the separator: "/a/bc/" does not lie inside "/a/b/".
    if (!at.startsWith(from))
        return {};
    return IncludeTrailingSlash(newPath) + at.mid(from.size());
}

} // namespace korvane
