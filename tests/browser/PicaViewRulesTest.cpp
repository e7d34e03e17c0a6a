/*
 * Checks the small rules behind the picture list, which are plain functions of their arguments and
 * need neither a window nor a catalogue. They cover the numbering of view kinds, the captions and
 * status text, the hit areas on a thumbnail cell, the swap of width and height for turned
 * pictures, and the menu keys. Most tests walk a table of inputs that sit on both sides of a
 * limit.
 */
#include "browser/PicaViewRules.h"
#include "browser/ViewKinds.h"
#include "shared/ItemStruct.h"

#include <gtest/gtest.h>

using namespace korvane;

// Folder, Category and Safe have the same number in both schemes, but Rating is 2 in the panel and
// 5 in the list, Date 3 and 2, Search 5 and 3. Passing a number from one scheme to the other would
// therefore open a different view without any error.
TEST(ViewKindsTest, PanelAndListNumberTheSourcesDifferently)
{
    struct Case
    {
        int NavNumber;
        TNavKind Kind;
        int ListViewKind;
    };
    const Case cases[] = {{0, TNavKind::Folder, 0}, {1, TNavKind::Category, 1}, {2, TNavKind::Rating, 5},
                          {3, TNavKind::Date, 2},   {4, TNavKind::Safe, 4},     {5, TNavKind::Search, 3}};
    for (const Case &c : cases) {
        EXPECT_EQ(NavKindFromNumber(c.NavNumber), c.Kind) << c.NavNumber;
        EXPECT_EQ(NavKindNumber(c.Kind), c.NavNumber);
        EXPECT_EQ(ListViewKindOf(c.Kind), c.ListViewKind) << c.NavNumber;
        EXPECT_EQ(NavKindFromListViewKind(c.ListViewKind), c.Kind) << c.NavNumber;
    }
    // Numbers outside 0 to 5 give an empty optional, which callers have to test before they use
    // the kind.
    for (int bad : {-1, 6, 255}) {
        EXPECT_FALSE(NavKindFromNumber(bad).has_value()) << bad;
        EXPECT_FALSE(NavKindFromListViewKind(bad).has_value()) << bad;
    }
}

// Folder and Safe captions lose their closing slash, except for the bare root "/". Category
// captions change only when they begin with the root key, which is replaced by the translated
// text; others keep even their slash.
TEST(PicaViewRulesTest, GroupCaptions)
{
    struct Case
    {
        const char *Caption;
        TNavKind Kind;
        const char *Shown;
    };
    const Case cases[] = {
        {"/home/ann/Photos/", TNavKind::Folder, "/home/ann/Photos"},
        {"/", TNavKind::Folder, "/"},
        {"/home/ann/Photos/", TNavKind::Safe, "/home/ann/Photos"},
        {"cap_my_albums/Holiday/Beach/", TNavKind::Category, "My albums/Holiday/Beach"},
        {"cap_my_albums/", TNavKind::Category, "My albums"},
        // The key inside a user's own name is not the root.
        {"Trips/cap_my_albums/", TNavKind::Category, "Trips/cap_my_albums/"},
        {"Holiday/", TNavKind::Category, "Holiday/"},
        {"cap_my_albums/Holiday/", TNavKind::Folder, "cap_my_albums/Holiday"},
        {"", TNavKind::Folder, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GroupCaptionText(QString::fromUtf8(c.Caption), c.Kind, QStringLiteral("My albums")),
                  QString::fromUtf8(c.Shown))
            << c.Caption;
}

TEST(PicaViewRulesTest, StatusTextShowsTheSelectionOnlyWhenThereIsOne)
{
    EXPECT_EQ(ItemCountText("Images", 0, "Selected", 0), QStringLiteral("Images: 0"));
    EXPECT_EQ(ItemCountText("Images", 12, "Selected", 3), QStringLiteral("Images: 12 Selected 3"));
}

TEST(PicaViewRulesTest, CornerButtonsAreTheCellsInsetCorners)
{
    const QRect cell(100, 200, 140, 140); // inner square 108..231, 208..331
    struct Case
    {
        QPoint Point;
        TOverlayButton Button;
    };
    // Each button is 24 pixels square with both ends included: the left ones span x 108 to 131,
    // the right ones 208 to 231. Hence 131 still hits and 132 misses, and 107 lies in the margin
    // of 8.
    const Case cases[] = {
        {{108, 208}, TOverlayButton::RotateLeft},  {{131, 231}, TOverlayButton::RotateLeft},
        {{132, 231}, TOverlayButton::None},        {{107, 208}, TOverlayButton::None},
        {{231, 208}, TOverlayButton::RotateRight}, {{208, 208}, TOverlayButton::RotateRight},
        {{108, 331}, TOverlayButton::FileInfo},    {{231, 331}, TOverlayButton::QuickView},
        {{232, 331}, TOverlayButton::None},        {{170, 270}, TOverlayButton::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OverlayButtonAt(cell, 8, c.Point), c.Button) << c.Point.x() << "," << c.Point.y();
}

// Only the last extension counts, in any case, and it needs its dot: "x.tar.jpg" qualifies,
// "a.jpg.png" and a bare "jpg" do not.
TEST(PicaViewRulesTest, RotateButtonsOnlyForLosslesslyRotatedTypes)
{
    for (const char *name : {"a.jpg", "B.JPEG", "c.Jp2", "x.tar.jpg"})
        EXPECT_TRUE(ShowsRotateButtons(QString::fromLatin1(name))) << name;
    for (const char *name : {"a.png", "jpg", "a.jpg.png", "a.jpgx", ""})
        EXPECT_FALSE(ShowsRotateButtons(QString::fromLatin1(name))) << name;
}

TEST(PicaViewRulesTest, ARowShapedAgainstItsTurnedThumbnailIsTurned)
{
    struct Case
    {
        int W, H, PicW, PicH;
        bool Swapped;
    };
    // A square thumbnail never causes a swap, as it has no direction. A square row beside a
    // portrait thumbnail does report one, though its numbers stay the same, and so does a row
    // without a size (0 x 0).
    const Case cases[] = {
        {4000, 3000, 225, 300, true}, // stored landscape, turned to portrait (orientations 5 to 8)
        {3000, 4000, 300, 225, true}, // stored portrait, turned to landscape (orientations 5 to 8)
        {3000, 3000, 200, 300, true},  {4000, 3000, 300, 225, false}, {3000, 4000, 225, 300, false},
        {3000, 4000, 300, 300, false}, {4000, 3000, 300, 300, false}, {0, 0, 10, 20, true},
    };
    for (const Case &c : cases) {
        // Copies, because the function swaps its first two arguments in place and the table is
        // const.
        int w = c.W, h = c.H;
        EXPECT_EQ(CorrectOrientation(w, h, c.PicW, c.PicH), c.Swapped) << c.W << "x" << c.H;
        EXPECT_EQ(w, c.Swapped ? c.H : c.W);
        EXPECT_EQ(h, c.Swapped ? c.W : c.H);
    }
}

TEST(PicaViewRulesTest, MenuKeysByMode)
{
    EXPECT_EQ(GroupingCaptionKey(gmByKeyField), QStringLiteral("menu_groupe_by_folder"));
    EXPECT_EQ(GroupingCaptionKey(gmByMonth), QStringLiteral("menu_groupe_by_date"));
    EXPECT_EQ(GroupingCaptionKey(gmByRating), QStringLiteral("menu_groupe_by_rating"));
    // A mode number without a caption gives an empty key rather than a fallback.
    EXPECT_TRUE(GroupingCaptionKey(3).isEmpty());
    EXPECT_EQ(SortingCaptionKey(smByUser), QStringLiteral("menu_sort_by_user"));
    EXPECT_EQ(SortingHintKey(smByDate), QStringLiteral("hint_sort_by_date"));
    EXPECT_TRUE(SortingHintKey(9).isEmpty());
    // Thumbnail sizes are held within 120 to 320, so 50 is raised and 500 lowered to the nearer
    // limit.
    EXPECT_EQ(ClampThumbSize(50), 120);
    EXPECT_EQ(ClampThumbSize(500), 320);
}
