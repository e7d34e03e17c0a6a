/*
 * Checks which path a shown folder has after a folder was moved: the part below the moved folder
 * is kept and put behind the new path. An empty answer means that there is nothing to follow.
 */
#include "browser/CatalogNotifier.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

TEST(CatalogNotifierTest, AShownFolderFollowsOnlyAMoveOfItselfOrAFolderAboveIt)
{
    const struct
    {
        const char *Shown;
        const char *From;
        const char *To;
        const char *Followed;
    } cases[] = {
        {"/p/Photo/", "/p/Photo/", "/p/Pictures/", "/p/Pictures/"},
        {"/p/Photo/sub/deep/", "/p/Photo", "/q/Photo", "/q/Photo/sub/deep/"},
        {"/p/Photo", "/p/Photo/", "/p/Renamed", "/p/Renamed/"},
        // A sibling whose name begins alike is another folder.
        {"/p/Photos/", "/p/Photo/", "/p/Pictures/", ""},
        // The folder above the moved one stays where it is.
        {"/p/", "/p/Photo/", "/p/Pictures/", ""},
        {"", "/p/Photo/", "/p/Pictures/", ""},
        {"/p/Photo/", "", "/p/Pictures/", ""},
        {"/p/Photo/", "/p/Photo/", "", ""},
    };
    // Closing slashes may be missing: "/p/Photo" moved to "/q/Photo" turns "/p/Photo/sub/deep/"
    // into "/q/Photo/sub/deep/". An empty path in any of the three places gives an empty answer.
    for (const auto &c : cases)
        EXPECT_EQ(TCatalogNotifier::FollowedFolder(QString::fromUtf8(c.Shown), QString::fromUtf8(c.From),
                                                   QString::fromUtf8(c.To)),
                  QString::fromUtf8(c.Followed))
            << c.Shown << " " << c.From;
}

} // namespace
