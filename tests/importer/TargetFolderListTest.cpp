/*
 * Checks the list of target folders: what fills it, how a chosen folder rises to the top, how it
 * stays at ten entries, and how special folders that share a display name shrink to one. Whole
 * path lists are compared in places, so there order counts as much as content.
 */
#include "importer/TargetFolderList.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

QStringList Folders(int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths.append(QStringLiteral("/photos/%1").arg(i));
    return paths;
}

} // namespace

TEST(TargetFolderList, WithoutStoredFoldersTheSpecialFoldersServe)
{
    TTargetFolderList list;
    list.Fill({}, {{"Pictures", "/home/ann/Pictures"}, {"Desktop", "/home/ann/Desktop"}});
    EXPECT_EQ(list.Paths(), (QStringList{"/home/ann/Pictures", "/home/ann/Desktop"}));
    EXPECT_EQ(list.DisplayTexts(), (QStringList{"Pictures", "Desktop"}));
    // A stored folder that is also a special folder shows the special folder's name; another one
    // shows its path.
    list.Fill({"/data/x", "/home/ann/Desktop"}, {{"Desktop", "/home/ann/Desktop"}});
    EXPECT_EQ(list.DisplayTexts(), (QStringList{"/data/x", "Desktop"}));
}

TEST(TargetFolderList, AnEleventhFolderDropsTheOldest)
{
    TTargetFolderList list;
    // /photos/0 counts as the newest and /photos/9 as the oldest, so /new pushes out /photos/9.
    list.Fill(Folders(10), {});
    list.Choose("/new");
    ASSERT_EQ(list.Paths().size(), 10);
    EXPECT_EQ(list.First(), QStringLiteral("/new"));
    EXPECT_FALSE(list.Paths().contains("/photos/9"));
}

TEST(TargetFolderList, AFolderAlreadyHeldMovesToTheTop)
{
    TTargetFolderList list;
    list.Fill(Folders(4), {});
    list.Choose("/PHOTOS/2"); // compared without regard to case
    EXPECT_EQ(list.Paths(), (QStringList{"/photos/2", "/photos/0", "/photos/1", "/photos/3"}));
    list.MoveToTop(3);
    EXPECT_EQ(list.First(), QStringLiteral("/photos/3"));
    list.MoveToTop(9); // out of range: nothing moves
    EXPECT_EQ(list.First(), QStringLiteral("/photos/3"));
}

TEST(TargetFolderList, SpecialFoldersWithOneDisplayNameYieldOneEntry)
{
    const QList<TSpecialFolder> unique = UniqueSpecialFolders(
        {{"ann", "/home/ann"}, {"Desktop", "/home/ann/Desktop"}, {"ann", "/home/ann/"}, {"Ann", "/x"}});
    // The first ann wins and the later one goes. Ann stays, because names are compared with regard
    // to case.
    ASSERT_EQ(unique.size(), 3);
    EXPECT_EQ(unique[0].Path, QStringLiteral("/home/ann"));
    EXPECT_EQ(unique[2].DisplayName, QStringLiteral("Ann"));
}
