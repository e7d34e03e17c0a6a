/*
 * Checks the path rules behind folder watching: whether a path lies in a folder, whether a
 * picture's folder still needs a watch, and which group a new picture joins. They are tested on
 * plain strings and a model filled by hand, so no real folders are touched.
 */
#include "importer/StripWatch.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(StripWatch, FoldersHoldOnlyWhatLiesBelowTheirSlash)
{
    // The slash after the folder is optional, yet it bounds the match, so DCIM 2 is not inside
    // DCIM. The folder itself counts as inside.
    struct Case
    {
        const char *path, *folder;
        bool inside;
    } cases[] = {
        {"/card/DCIM/a.jpg", "/card/DCIM", true},
        {"/card/DCIM/a.jpg", "/card/DCIM/", true},
        {"/card/DCIM", "/card/DCIM/", true},
        {"/card/DCIM 2/a.jpg", "/card/DCIM", false},
        {"/card/dcim/a.jpg", "/card/DCIM", false},
        {"/card/DCIM/sub/a.jpg", "/card/DCIM", true},
        {"/anything", "/", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsInFolder(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

TEST(StripWatch, ASubfolderOfAWatchedFolderNeedsNoWatch)
{
    const QStringList watched = {"/card/DCIM"};
    EXPECT_FALSE(NeedsWatch("/card/DCIM/a.jpg", watched));
    EXPECT_FALSE(NeedsWatch("/card/DCIM/100CANON/a.jpg", watched));
    EXPECT_TRUE(NeedsWatch("/card/DCIM 2/a.jpg", watched));
    // A watch covers what is below it, not its parent.
    EXPECT_TRUE(NeedsWatch("/card/a.jpg", watched));
    EXPECT_TRUE(NeedsWatch("/card/a.jpg", {}));
}

TEST(StripWatch, NewPictureJoinsAGroupOfItsFolder)
{
    TStripModel model;
    // Groups are appended, so the order of these calls decides which one is the folder's first.
    auto group = [&](const char *path, TDateTime from, TDateTime to) {
        auto data = std::make_unique<TStripGroupDataObj>();
        data->Path = path;
        data->MinTime = from;
        data->MaxTime = to;
        return model.AddGroup(std::move(data), false, true);
    };
    TStripGroupDataObj *series = group("Files scanned", 100, 200);
    TStripGroupDataObj *early = group("/card/DCIM/", 100, 110);
    TStripGroupDataObj *late = group("/card/DCIM", 150, 160);
    // This range holds all the times asked for below, but a picture directly in DCIM must not join
    // a subfolder's group.
    group("/card/DCIM/sub", 100, 200);
    Q_UNUSED(series);

    EXPECT_EQ(FindWatchGroup(model, "/card/DCIM/a.jpg", 155), late);  // its range holds the time
    EXPECT_EQ(FindWatchGroup(model, "/card/DCIM/a.jpg", 100), early); // from MinTime on
    EXPECT_EQ(FindWatchGroup(model, "/card/DCIM/a.jpg", 160), early); // MaxTime is not in it: the folder's first
    // A fitting time is not enough: the first group covers 155 but has no matching folder.
    EXPECT_EQ(FindWatchGroup(model, "/card/other/a.jpg", 155), nullptr);
}
