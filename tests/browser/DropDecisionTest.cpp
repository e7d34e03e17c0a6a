/*
 * Checks the decisions behind drag and drop as plain functions, without any window. DecideDragOver
 * picks the effect shown while the mouse moves, and DecideDrop picks the operation on release and
 * whether to ask first. Two tables supply the states, and their tests repeat each row without
 * entries, where nothing may happen. The remaining tests cover the subtree check and the texts a
 * drag carries, from DragTextsFor through encoding and decoding to ParseDropEntries, including
 * texts and bytes that come from elsewhere.
 */
#include "browser/DropDecision.h"
#include "browser/DragPayload.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

using O = TDragOrigin;
using E = TDropEffect;
using K = TDragKind;
using N = TNavKind;
using U = TItemUnderPoint;

// One row holds the state of a drag followed by the expected answer. Ctrl turns a move between
// folders into a copy, but it changes nothing for a drag into a safe, which stays a move, or for a
// drop onto the dragged node's own subtree, which stays refused.
struct TOverCase
{
    const char *Name;
    O Origin;
    N Nav;
    bool Ctrl;
    // The rows use 0 and 1. With 1, images from another list cannot be dropped on a folder view,
    // while a rating can still be linked to an item.
    int GroupMode;
    K SourceKind;
    // The kind known before the decision. Several rows start with None and expect the function to
    // fill it in, which NewTargetKind checks.
    K TargetKind;
    U Under;
    // True when a list is dragged over the group it came from. Over another item this gives Move
    // even with Ctrl held, and over the first selected item it gives None.
    bool OverSourceGroup;
    bool OntoOwn;
    E Effect;
    // Date, rating and search views expect None here together with the effect None, as does a drag
    // from a safe onto a safe.
    K NewTargetKind;
};

// Source kind x target view kind x keys: the effect a drag over the view shows.
// clang-format off
const TOverCase k_OverCases[] = {
    {"thumbs onto folder move", O::OtherList, N::Folder, false, 0, K::Folder, K::None, U::None, false, false, E::Move, K::Folder},
    {"thumbs onto folder ctrl copies", O::OtherList, N::Folder, true, 0, K::Folder, K::None, U::None, false, false, E::Copy, K::Folder},
    {"grouped by month: nowhere to go", O::OtherList, N::Folder, false, 1, K::Folder, K::None, U::Other, false, false, E::None, K::Folder},
    {"thumbs onto category copy", O::OtherList, N::Category, false, 0, K::Folder, K::Category, U::None, false, false, E::Copy, K::Category},
    {"category onto category moves", O::CategoryTree, N::Category, false, 0, K::Category, K::Category, U::None, false, false, E::Move, K::Category},
    {"category onto itself or below", O::CategoryTree, N::Category, false, 0, K::Category, K::Category, U::None, false, true, E::None, K::Category},
    {"category onto itself with ctrl", O::CategoryTree, N::Category, true, 0, K::Category, K::Category, U::None, false, true, E::None, K::Category},
    {"folder onto its subfolder", O::FolderTree, N::Folder, false, 0, K::Folder, K::None, U::None, false, true, E::None, K::Folder},
    {"folder onto another folder", O::FolderTree, N::Folder, true, 0, K::Folder, K::None, U::None, false, false, E::Copy, K::Folder},
    {"rating onto an item links", O::RatingTree, N::Folder, false, 1, K::Rating, K::None, U::Other, false, false, E::Link, K::Folder},
    {"rating onto empty space", O::RatingTree, N::Folder, false, 0, K::Rating, K::None, U::None, false, false, E::None, K::Folder},
    {"into a safe moves", O::OtherList, N::Safe, true, 0, K::Folder, K::None, U::None, false, false, E::Move, K::Safe},
    {"safe onto safe", O::OtherList, N::Safe, false, 0, K::Safe, K::None, U::None, false, false, E::None, K::None},
    {"onto a date view", O::OtherList, N::Date, false, 0, K::Folder, K::None, U::Other, false, false, E::None, K::None},
    {"onto a rating view", O::OtherList, N::Rating, false, 0, K::Folder, K::None, U::Other, false, false, E::None, K::None},
    {"onto a search view", O::OtherList, N::Search, false, 0, K::Folder, K::None, U::Other, false, false, E::None, K::None},
    {"reorder onto another item", O::ThisList, N::Folder, true, 0, K::Folder, K::Folder, U::Other, true, false, E::Move, K::Folder},
    {"reorder onto the first selected", O::ThisList, N::Folder, false, 0, K::Folder, K::Folder, U::FirstSelected, true, false, E::None, K::Folder},
    {"reorder between items keeps", O::ThisList, N::Folder, false, 0, K::Folder, K::Folder, U::None, true, false, E::Copy, K::Folder},
    {"own list, other group", O::ThisList, N::Folder, false, 0, K::Folder, K::Folder, U::Other, false, false, E::Move, K::Folder},
    {"from another program", O::Outside, N::Folder, true, 0, K::None, K::None, U::None, false, false, E::Copy, K::Folder},
};
// clang-format on

TEST(DropDecisionTest, DragOverChoosesTheEffectBySourceTargetAndKeys)
{
    for (const TOverCase &c : k_OverCases) {
        TDragOverState s;
        s.HasEntries = true;
        s.Origin = c.Origin;
        s.NavKind = c.Nav;
        s.Ctrl = c.Ctrl;
        s.GroupMode = c.GroupMode;
        s.SourceKind = c.SourceKind;
        s.TargetKind = c.TargetKind;
        s.ItemUnder = c.Under;
        s.OverSourceGroup = c.OverSourceGroup;
        s.OntoOwnSubtree = c.OntoOwn;
        // Copy is the effect already showing when the decision is made. The row "reorder between
        // items keeps" expects exactly this value back, so changing it here would break that row.
        s.CurrentEffect = E::Copy;
        const TDragOverResult r = DecideDragOver(s);
        EXPECT_EQ(r.Effect, c.Effect) << c.Name;
        EXPECT_EQ(r.TargetKind, c.NewTargetKind) << c.Name;
        // Runs the same state again with nothing being dragged. The effect has to be None whatever
        // the row expected before.
        s.HasEntries = false;
        EXPECT_EQ(DecideDragOver(s).Effect, E::None) << c.Name << " without entries";
    }
}

// One row of the drop table: where the drag began, where it was released, and the plan that should
// follow.
struct TDropCase
{
    const char *Name;
    O Origin;
    // Names the tree a drop was passed on from, with Outside standing for none. It outweighs the
    // group: images from this list with OverSourceGroup set are reordered when it is Outside, but
    // go into the folder when it is FolderTree.
    O ForwardedFrom;
    N Nav;
    bool OverSourceGroup;
    // Turns a folder or category drop into Nothing, so a node cannot be put into itself or below
    // itself.
    bool OntoOwn;
    TDropAction Action;
    // True in the rows where a folder or category lands on a folder or category. Images, ratings
    // and drops onto the rating tree go ahead without a question.
    bool Ask;
};

using A = TDropAction;
// clang-format off
const TDropCase k_DropCases[] = {
    {"reorder in its own group", O::ThisList, O::Outside, N::Folder, true, false, A::Reorder, false},
    {"thumbs onto folder view", O::OtherList, O::Outside, N::Folder, false, false, A::ImagesOntoFolder, false},
    {"thumbs onto category view", O::ThisList, O::Outside, N::Category, false, false, A::ImagesOntoCategory, false},
    {"thumbs onto the folder tree", O::ThisList, O::FolderTree, N::Folder, true, false, A::ImagesOntoFolder, false},
    {"files from another program", O::Outside, O::Outside, N::Folder, false, false, A::ImagesOntoFolder, false},
    {"thumbs onto a date view", O::OtherList, O::Outside, N::Date, false, false, A::Nothing, false},
    {"into a safe", O::OtherList, O::Outside, N::Safe, false, false, A::IntoSafe, false},
    {"folder onto folder asks", O::FolderTree, O::Outside, N::Folder, false, false, A::FolderOntoFolder, true},
    {"folder onto its own subfolder", O::FolderTree, O::FolderTree, N::Folder, false, true, A::Nothing, false},
    {"folder onto category", O::FolderTree, O::CategoryTree, N::Category, false, false, A::FolderOntoCategory, true},
    {"category onto folder", O::CategoryTree, O::FolderTree, N::Folder, false, false, A::CategoryOntoFolder, true},
    {"category onto category", O::CategoryTree, O::Outside, N::Category, false, false, A::CategoryOntoCategory, true},
    {"category onto itself", O::CategoryTree, O::CategoryTree, N::Category, false, true, A::Nothing, false},
    {"rating onto thumbs", O::RatingTree, O::Outside, N::Folder, false, false, A::RatingsOntoImages, false},
    {"rating onto the folder tree", O::RatingTree, O::FolderTree, N::Folder, false, false, A::RatingsOntoImages, false},
    {"thumbs onto the rating tree", O::ThisList, O::RatingTree, N::Folder, false, false, A::ImagesOntoRating, false},
    {"folder onto the rating tree", O::FolderTree, O::RatingTree, N::Folder, false, false, A::ImagesOntoRating, false},
};
// clang-format on

TEST(DropDecisionTest, DropChoosesTheOperationAndWhetherToAsk)
{
    // Action and Ask are checked separately, so a row can fail on the question alone. The row's
    // name is printed because the loop would not otherwise show which one failed.
    for (const TDropCase &c : k_DropCases) {
        TDropState s;
        s.HasEntries = true;
        s.Origin = c.Origin;
        s.ForwardedFrom = c.ForwardedFrom;
        s.NavKind = c.Nav;
        s.OverSourceGroup = c.OverSourceGroup;
        s.OntoOwnSubtree = c.OntoOwn;
        const TDropPlan plan = DecideDrop(s);
        EXPECT_EQ(plan.Action, c.Action) << c.Name;
        EXPECT_EQ(plan.Ask, c.Ask) << c.Name;
        // With no entries the action has to be Nothing, even for states that gave a real operation
        // a moment ago.
        s.HasEntries = false;
        EXPECT_EQ(DecideDrop(s).Action, A::Nothing) << c.Name << " without entries";
    }
}

TEST(DropDecisionTest, SubtreeTestsArePrefixesEndingInTheSeparator)
{
    // The separator is an argument of IsSameOrUnder, so the test does not depend on the platform's
    // own path style.
    const QChar slash = QLatin1Char('/');
    struct
    {
        // A root counts only when it ends at a separator or at the end of the path. "/a/bc" starts
        // with "/a/b", but the next character is c, so it is not under it. A trailing separator on
        // either side makes no difference, case matters, and an empty path or root gives false.
        const char *Path, *Root;
        bool Under;
    } cases[] = {
        {"/a/b", "/a/b", true},
        {"/a/b/", "/a/b", true},
        {"/a/b/c", "/a/b/", true},
        {"/a/bc", "/a/b", false},
        {"/a/b 2008/x", "/a/b", false},
        {"/a", "/a/b", false},
        {"/A/b", "/a/b", false},
        {"", "/a", false},
        {"/a", "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsSameOrUnder(QString::fromUtf8(c.Path), QString::fromUtf8(c.Root), slash), c.Under)
            << c.Path << " under " << c.Root;
}

TEST(DropDecisionTest, DragTextsRoundTripAndForeignTextsAreFileNames)
{
    TItemStructArr items(2);
    // A semicolon and a line break are legal in file names on some systems, so neither may split
    // this path into two when the texts are joined and taken apart.
    items[0].FullPath = QStringLiteral("/p/a;b\n.jpg");
    items[0].Id = 7;
    items[0].FolderId = 3;
    // Differs from FolderId on purpose: the number that comes back as RefId shows which of the two
    // fields was sent.
    items[0].VirtualId = 90;
    items[1].FullPath = QStringLiteral("/p/ü.jpg");
    items[1].Id = 8;
    items[1].FolderId = 3;
    items[1].VirtualId = 91;
    // A search view has neither a folder nor a category to refer to, and its items give no drag
    // texts.
    EXPECT_TRUE(DragTextsFor(items, N::Search).isEmpty());
    struct
    {
        N Nav;
        // The RefId expected for the first item. A category view sends the VirtualId, 90, and the
        // other kinds listed send the FolderId, 3.
        int Ref0;
    } kinds[] = {{N::Folder, 3}, {N::Category, 90}, {N::Safe, 3}, {N::Date, 3}, {N::Rating, 3}};
    for (const auto &k : kinds) {
        // Goes through the whole chain, from items to texts to bytes and back to entries, so a
        // mismatch between any two neighbouring steps shows up here.
        const TDropEntries entries = ParseDropEntries(DecodeDragPayload(EncodeDragPayload(DragTextsFor(items, k.Nav))));
        ASSERT_EQ(entries.size(), 2);
        EXPECT_TRUE(entries[0].Decoded);
        EXPECT_EQ(entries[0].Item.FullPath, items[0].FullPath);
        EXPECT_EQ(entries[0].Item.Id, 7);
        EXPECT_EQ(entries[0].Item.RefId, k.Ref0);
        EXPECT_EQ(entries[1].Item.FullPath, items[1].FullPath);
    }
    // Texts that are not in the program's own format are taken as file names. Four go in and three
    // come out: the one holding just a null character is dropped, and the null at the end of
    // "/q/y.jpg" is cut off.
    const TDropEntries foreign = ParseDropEntries({QStringLiteral("/home/u/x.jpg"), QStringLiteral("!12"),
                                                   QString(QChar(0)), QStringLiteral("/q/y.jpg") + QChar(0)});
    ASSERT_EQ(foreign.size(), 3);
    EXPECT_FALSE(foreign[0].Decoded);
    EXPECT_EQ(foreign[0].Item.FullPath, QStringLiteral("/home/u/x.jpg"));
    // A foreign file has no catalogue row behind it, which the id -1 expresses.
    EXPECT_EQ(foreign[0].Item.Id, -1);
    // Text that is not a path is kept unchanged as a name and does not cause an error.
    EXPECT_EQ(foreign[1].Item.FullPath, QStringLiteral("!12"));
    EXPECT_EQ(foreign[2].Item.FullPath, QStringLiteral("/q/y.jpg"));
}

TEST(DropDecisionTest, PayloadOfAnyBytesDecodesWithinLimits)
{
    EXPECT_TRUE(DecodeDragPayload(QByteArray()).isEmpty());
    // Zero bytes separate the texts, and the empty pieces between them are left out, so five zeros
    // give an empty list.
    EXPECT_TRUE(DecodeDragPayload(QByteArray(5, '\0')).isEmpty());
    // The length of 4 is given because the literal contains a zero byte, where a plain C string
    // would end. That byte splits the data into two texts: two bytes that are not valid UTF-8, and
    // an a followed by 20000 x.
    const QStringList bad = DecodeDragPayload(QByteArray("\xff\xfe\0a", 4) + QByteArray(20000, 'x'));
    ASSERT_EQ(bad.size(), 2);
    // The second text has 20001 characters and is cut to the limit. The ASSERT before this makes
    // sure index 1 exists.
    EXPECT_EQ(bad[1].size(), k_MaxDropTextLength);
}

} // namespace
