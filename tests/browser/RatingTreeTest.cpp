/*
 * Checks the rating navigator from its nodes to the rows its view selects. Node positions become
 * ratings through RatingsAt, and BuildRequest turns ratings into a view key and a bound statement,
 * which is run here on a temporary catalogue.
 */
#include "browser/RatingTree.h"
#include "NavigatorTestSupport.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test::navigators;

// Unrated files carry the rating 0 but come last in the tree, so position and rating differ. The
// picture number is 6 plus the rating.
TEST(RatingTreeTest, SixNodesWithTheirPictures)
{
    TRatingTree tree;
    QStringList captions;
    QList<int> ratings, images;
    for (const TRatingNode &node : tree.Nodes()) {
        captions.append(node.Caption);
        ratings.append(node.Rating);
        images.append(TRatingTree::ImageIndex(node));
    }
    EXPECT_EQ(captions.join(QLatin1Char(',')), QStringLiteral("1,2,3,4,5,Unrated"));
    EXPECT_EQ(ratings, (QList<int>{1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(images, (QList<int>{7, 8, 9, 10, 11, 6}));
}

TEST(RatingTreeTest, SelectedRatingsFollowTreeOrder)
{
    TRatingTree tree;
    // The arguments are node positions: 0, 2 and 5 hold the ratings 1, 3 and 0. The repeated 2
    // counts once and 9, beyond the last node, is dropped.
    EXPECT_EQ(tree.RatingsAt({5, 2, 0, 2, 9}), (QList<int>{1, 3, 0}));
    EXPECT_TRUE(tree.RatingsAt({}).isEmpty());
}

TEST(RatingTreeTest, ViewShowsRowsOfAnySelectedRating)
{
    TCatalogueFixture db;
    AddRow(db, {"none.jpg"});
    AddRow(db, {"one.jpg", 40000, 1});
    AddRow(db, {"three.jpg", 40000, 3});
    AddRow(db, {"five.jpg", 40000, 5});
    const struct
    {
        // The key keeps the order given, so {3, 0} becomes "3,0", while the file names are sorted
        // by FileNames.
        QList<int> Ratings;
        const char *Key;
        const char *Files;
    } cases[] = {
        {{3}, "3", "three.jpg"},
        {{1, 5}, "1,5", "five.jpg one.jpg"},
        {{0}, "0", "none.jpg"},
        {{3, 0}, "3,0", "none.jpg three.jpg"},
    };
    for (const auto &c : cases) {
        const TViewRequest request = TRatingTree::BuildRequest(c.Ratings);
        EXPECT_EQ(request.Source, TViewRequest::vsRating);
        EXPECT_EQ(request.Key, QLatin1String(c.Key));
        EXPECT_EQ(FileNames(db, request.Statement), QLatin1String(c.Files)) << c.Key;
        EXPECT_EQ(request.Statement.Params.size(), size_t(c.Ratings.size())) << "every rating is bound";
    }
}

TEST(RatingTreeTest, NoSelectionIsAnEmptyView)
{
    // Without ratings there is no key either, and IsEmpty lets a caller recognise this without
    // running the statement.
    const TViewRequest request = TRatingTree::BuildRequest({});
    EXPECT_TRUE(request.IsEmpty());
    EXPECT_TRUE(request.Key.isEmpty());
}
