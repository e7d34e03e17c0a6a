/*
 * Runs the statements of each kind of view against a small temporary catalogue and checks which
 * rows reach the display callback and which fields they carry. SetUp stores the rows and then the
 * categories that refer to them, and Shown passes a statement through TPanelFill::Run and returns
 * the sorted file names. The names, ids and dates are chosen so that a match by bare prefix, an
 * unescaped wildcard or a value read from the wrong column changes the result. The last test needs
 * no database, as it asks only whether a newly added row belongs to the open view.
 */
#include "browser/PanelFill.h"
#include "browser/RatingTree.h"
#include "browser/SearchCondition.h"
#include "database/DbQuery.h"
#include "database/ScannerTestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::scanner::TCatalogueFixture;

namespace {

// The ids are 1 and 12 so that one is the beginning of the other: a comparison by leading text
// would let safe 1 take in the rows of safe 12.
constexpr int k_OpenSafe = 1;
constexpr int k_ClosedSafe = 12;

// Folders, categories, ratings and safes whose names begin alike, with a
// deleted row and rows of an open and of a closed safe:
//   /p/Photo/a.jpg (rating 3), /p/Photo/sub/b.jpg (rating 5),
//   /p/Photos/c.jpg (rating 3), /p/Photo/gone.jpg (deleted),
//   /p/Photo/open.enc (safe 1), /p/Photo/closed.enc (safe 12),
//   /p/a_b/u.jpg and /p/axb/x.jpg (a LIKE wildcard in a folder name);
// categories Trips (a), Trips/Alps (b), Tripsy (c), 100% (u), 1000 (x).
class PanelFillTest : public ::testing::Test
{
protected:
    // The rows come first because the category links below look up their ids in m_ids; a name not
    // yet added would give the id 0.
    void SetUp() override
    {
        Add("/p/Photo/", "a.jpg", 3);
        Add("/p/Photo/sub/", "b.jpg", 5);
        Add("/p/Photos/", "c.jpg", 3);
        Add("/p/Photo/", "gone.jpg", 3, true);
        Add("/p/Photo/", "open.enc", 0, false, k_OpenSafe);
        Add("/p/Photo/", "closed.enc", 0, false, k_ClosedSafe);
        Add("/p/a_b/", "u.jpg", 1);
        Add("/p/axb/", "x.jpg", 1);
        TDataBaseHelper h = db.Helper();
        const int trips = h.AddVirtualFolder(0, QStringLiteral("Trips"), QStringLiteral("Trips"));
        const int alps = h.AddVirtualFolder(trips, QStringLiteral("Alps"), QStringLiteral("Trips/Alps"));
        const int tripsy = h.AddVirtualFolder(0, QStringLiteral("Tripsy"), QStringLiteral("Tripsy"));
        const int percent = h.AddVirtualFolder(0, QStringLiteral("100%"), QStringLiteral("100%"));
        const int thousand = h.AddVirtualFolder(0, QStringLiteral("1000"), QStringLiteral("1000"));
        h.AddItemToVirtualFolder(QString(), QString(), trips, m_ids.value(QStringLiteral("a.jpg")));
        h.AddItemToVirtualFolder(QString(), QString(), alps, m_ids.value(QStringLiteral("b.jpg")));
        h.AddItemToVirtualFolder(QString(), QString(), tripsy, m_ids.value(QStringLiteral("c.jpg")));
        h.AddItemToVirtualFolder(QString(), QString(), percent, m_ids.value(QStringLiteral("u.jpg")));
        h.AddItemToVirtualFolder(QString(), QString(), thousand, m_ids.value(QStringLiteral("x.jpg")));
        // A closed safe's row is put into Trips as well, so the category view has something to
        // hide: Trips must still show only a.jpg and b.jpg.
        h.AddItemToVirtualFolder(QString(), QString(), trips, m_ids.value(QStringLiteral("closed.enc")));
    }

    // Every row gets the EXIF date 41000.0 and the file date 42000.5. As the two differ, a test
    // can tell which column a view has read. The rating and file date need the second statement,
    // because the fixture's insert does not take them.
    void Add(const char *folder, const char *file, int rating, bool deleted = false, int safeId = 0)
    {
        const qint64 id = db.AddRow(QString::fromUtf8(folder), QString::fromUtf8(file), 1, 41000.0, deleted, safeId);
        db.Helper().WriteSql("UPDATE ARCHIV SET RATING = :R, DATETIME = 42000.5 WHERE ID = :ID",
                             {{":R", rating}, {":ID", id}});
        // Keyed by the file name without its folder, so names must stay unique across the whole
        // fixture; a second a.jpg would replace the id of the first.
        m_ids.insert(QString::fromUtf8(file), static_cast<int>(id));
    }

    // The file names the fill shows, sorted.
    QString Shown(TViewSource source, const TDbStatement &statement, QList<TItemStruct> *rows = nullptr)
    {
        // Sorting makes the result independent of the order in which the fill delivers rows. The
        // full rows go to the optional list unsorted, in delivery order.
        QStringList names;
        const auto isOpen = [](int safeId) { return safeId == k_OpenSafe; };
        TPanelFill::Run(db.Connection(), source, statement, isOpen, nullptr, [&](const TItemStruct &row) {
            names.append(row.FileName);
            if (rows)
                rows->append(row);
        });
        names.sort();
        return names.join(QLatin1Char(' '));
    }

    TCatalogueFixture db;
    QHash<QString, int> m_ids;
};

// The date statement has no condition on deletion or safes, and gone.jpg and closed.enc both lie
// within its range. That they are still absent shows that the fill itself leaves such rows out,
// whatever the statement selects.
TEST_F(PanelFillTest, EachSourceShowsItsRowsButNeverDeletedOnesOrThoseOfClosedSafes)
{
    TSearchCriteria search;
    // Pasted into the SQL, the quote would end the literal and OR 1=1 would match every row. Bound
    // as a value, it is merely a name that no file has, so the view is empty.
    search.FileName = QStringLiteral(".jpg' OR 1=1 --");
    TSearchCriteria searchB;
    searchB.FileName = QStringLiteral("b");
    TDbStatement date;
    date.Sql = "SELECT * FROM ARCHIV WHERE EXIFDATETIME >= :B and EXIFDATETIME <= :E";
    // The bounds lie one day on either side of 41000.0, the EXIF date that all rows share.
    date.Params = {{":B", 40999.0}, {":E", 41001.0}};

    const struct
    {
        const char *Name;
        TViewSource Source;
        TDbStatement Statement;
        const char *Expected;
    } cases[] = {
        {"folder and its subfolders, not the sibling", TViewSource::Folder,
         TPanelFill::FolderStatement(QStringLiteral("/p/Photo/"), false), "a.jpg b.jpg open.enc"},
        {"folder given without its separator", TViewSource::Folder,
         TPanelFill::FolderStatement(QStringLiteral("/p/Photo"), false), "a.jpg b.jpg open.enc"},
        {"underscore in a folder name is literal", TViewSource::Folder,
         TPanelFill::FolderStatement(QStringLiteral("/p/a_b/"), false), "u.jpg"},
        {"the whole catalogue", TViewSource::Folder, TPanelFill::FolderStatement(QStringLiteral("/"), true),
         "a.jpg b.jpg c.jpg open.enc u.jpg x.jpg"},
        {"category and the categories below it, not its namesake", TViewSource::Category,
         TPanelFill::CategoryStatement(QStringLiteral("Trips")), "a.jpg b.jpg"},
        {"percent sign in a category is literal", TViewSource::Category,
         TPanelFill::CategoryStatement(QStringLiteral("100%")), "u.jpg"},
        {"one rating", TViewSource::Rating, TRatingTree::BuildRequest({3}).Statement, "a.jpg c.jpg"},
        {"two ratings", TViewSource::Rating, TRatingTree::BuildRequest({3, 5}).Statement, "a.jpg b.jpg c.jpg"},
        {"no rating selected", TViewSource::Rating, TRatingTree::BuildRequest({}).Statement, ""},
        {"search text stays a value", TViewSource::Search, TSearchCondition::Build(search), ""},
        {"search", TViewSource::Search, TSearchCondition::Build(searchB), "b.jpg"},
        {"date", TViewSource::Date, date, "a.jpg b.jpg c.jpg open.enc u.jpg x.jpg"},
        {"open safe", TViewSource::Safe, TPanelFill::SafeStatement(QStringLiteral("1")), "open.enc"},
        {"closed safe", TViewSource::Safe, TPanelFill::SafeStatement(QStringLiteral("12")), ""},
        {"not a safe id", TViewSource::Safe, TPanelFill::SafeStatement(QStringLiteral("1 OR 1=1")), ""},
    };
    // The comparison is made on std::string because Expected is a plain C string, and a failure
    // then prints readable text.
    for (const auto &c : cases)
        EXPECT_EQ(Shown(c.Source, c.Statement).toStdString(), c.Expected) << c.Name;
    // Eight is the number of Add calls in SetUp; the deleted row and the rows of both safes count
    // too, as this query bypasses the fill.
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM ARCHIV"), 8) << "the search text ran as SQL";
}

TEST_F(PanelFillTest, ViewKeysNeverBecomeStatementText)
{
    // The apostrophe would end a quoted literal, so a key pasted into the SQL would break the
    // statement or run its second half.
    const QString key = QStringLiteral("/p/it's; DROP TABLE ARCHIV/");
    for (const TDbStatement &s : {TPanelFill::FolderStatement(key, false), TPanelFill::CategoryStatement(key)}) {
        EXPECT_EQ(s.Sql.find("DROP"), std::string::npos);
        // Both statements run as a Folder source, the category one too. This is enough here, since
        // no row matches and so no source-specific field is looked at.
        EXPECT_EQ(Shown(TViewSource::Folder, s), QString());
    }
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM ARCHIV"), 8);
}

// Each view reads its own set of columns and leaves the others at zero. Folder, category and
// rating views are all narrowed to b.jpg, so the same row can be compared across them; the safe
// view shows open.enc.
TEST_F(PanelFillTest, EachSourceReadsItsOwnFields)
{
    QList<TItemStruct> folder, category, safe, rating;
    Shown(TViewSource::Folder, TPanelFill::FolderStatement(QStringLiteral("/p/Photo/sub/"), false), &folder);
    Shown(TViewSource::Category, TPanelFill::CategoryStatement(QStringLiteral("Trips/Alps")), &category);
    Shown(TViewSource::Safe, TPanelFill::SafeStatement(QStringLiteral("1")), &safe);
    Shown(TViewSource::Rating, TRatingTree::BuildRequest({5}).Statement, &rating);
    // These must be ASSERTs: the checks below index element 0, which an empty list does not have.
    ASSERT_EQ(folder.size(), 1);
    ASSERT_EQ(category.size(), 1);
    ASSERT_EQ(safe.size(), 1);
    ASSERT_EQ(rating.size(), 1);

    const int b = m_ids.value(QStringLiteral("b.jpg"));
    EXPECT_EQ(folder[0].Id, b);
    EXPECT_EQ(folder[0].FullPath, QStringLiteral("/p/Photo/sub/b.jpg"));
    EXPECT_EQ(folder[0].DateTime, 42000.5);
    EXPECT_EQ(folder[0].ExifDateTime, 0.0) << "folder views carry no EXIF date";
    EXPECT_EQ(folder[0].Rating, 5);
    // The default sort value is worked out from the id and the file date together.
    EXPECT_EQ(folder[0].SortValue, DefaultSortValue(b, 42000.5));

    EXPECT_EQ(category[0].Id, b);
    // In a category view the path is the category path plus the file name, Trips/Alps/b.jpg, and
    // not the place on disk, /p/Photo/sub/b.jpg.
    EXPECT_EQ(category[0].FullPath, QStringLiteral("Trips/Alps/b.jpg"));
    EXPECT_EQ(category[0].FolderName, QStringLiteral("Alps"));
    EXPECT_EQ(category[0].FolderId, db.Helper().GetVirtualFolderByPath(QStringLiteral("Trips/Alps")).Id);
    EXPECT_GT(category[0].VirtualId, 0);
    EXPECT_EQ(category[0].ExifDateTime, 0.0);

    EXPECT_EQ(safe[0].SafeId, k_OpenSafe);
    EXPECT_EQ(safe[0].DateTime, 0.0) << "safe views carry no file date";
    EXPECT_EQ(safe[0].ExifDateTime, 41000.0);

    EXPECT_EQ(rating[0].ExifDateTime, 41000.0);
    EXPECT_EQ(rating[0].DateTime, 42000.5);
}

TEST_F(PanelFillTest, StopsBeforeTheNextRowOnceANewFillIsRequested)
{
    int shown = 0;
    // The stop question is answered with yes once two rows are shown. It has to be asked before
    // each row is handed over, or a third one would be counted. More than two rows match, so the
    // fill cannot simply have run out.
    const auto result = TPanelFill::Run(
        db.Connection(), TViewSource::Folder, TPanelFill::FolderStatement(QStringLiteral("/"), true), nullptr,
        [&shown] { return shown == 2; }, [&shown](const TItemStruct &) { ++shown; });
    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(shown, 2);
}

TEST_F(PanelFillTest, ARowThatCannotBeShownDoesNotEndTheFill)
{
    QStringList names;
    // No test for open safes is passed here, and then the rows of every safe stay hidden: open.enc
    // lies below /p/ but is not among the expected names.
    TPanelFill::Run(db.Connection(), TViewSource::Folder, TPanelFill::FolderStatement(QStringLiteral("/p/"), false),
                    nullptr, nullptr, [&names](const TItemStruct &row) {
                        // Thrown before the name is appended, so a.jpg is missing while the four
                        // other rows still arrive. The fill has to catch the exception for each
                        // row, not around its whole loop.
                        if (row.FileName == QStringLiteral("a.jpg"))
                            throw std::runtime_error("cannot show");
                        names.append(row.FileName);
                    });
    names.sort();
    EXPECT_EQ(names.join(QLatin1Char(' ')), QStringLiteral("b.jpg c.jpg u.jpg x.jpg"));
}

TEST(PanelFillLiveTest, AddedRowsJoinOnlyTheViewTheyBelongTo)
{
    const auto row = [](const char *path, int rating, int safeId) {
        TItemStruct item;
        item.FullPath = QString::fromUtf8(path);
        item.Rating = static_cast<int16_t>(rating);
        item.SafeId = safeId;
        return item;
    };
    // A rating view takes an added row only if its key is that single rating: "1,5" refuses a row
    // rated 1. Safe keys must match the whole id, so "1" does not take safe 12. Folder keys take
    // in subfolders but not the sibling /p/Photos/, with or without the closing separator, and an
    // empty key takes nothing.
    const struct
    {
        TNavKind Kind;
        const char *Key;
        TItemStruct Row;
        bool Expected;
    } cases[] = {
        {TNavKind::Rating, "1", row("/p/x.jpg", 1, 0), true},
        {TNavKind::Rating, "1", row("/p/x.jpg", 0, 0), false},
        {TNavKind::Rating, "1,5", row("/p/x.jpg", 1, 0), false},
        {TNavKind::Rating, "5", row("/p/x.jpg", 1, 0), false},
        {TNavKind::Safe, "12", row("/p/x.enc", 0, 12), true},
        {TNavKind::Safe, "1", row("/p/x.enc", 0, 12), false},
        {TNavKind::Safe, "12", row("/p/x.enc", 0, 1), false},
        {TNavKind::Folder, "/p/Photo/", row("/p/Photo/x.jpg", 0, 0), true},
        {TNavKind::Folder, "/p/Photo/", row("/p/Photo/sub/x.jpg", 0, 0), true},
        {TNavKind::Folder, "/p/Photo/", row("/p/Photos/x.jpg", 0, 0), false},
        {TNavKind::Folder, "/p/Photo", row("/p/Photos/x.jpg", 0, 0), false},
        {TNavKind::Folder, "", row("/p/x.jpg", 0, 0), false},
    };
    for (const auto &c : cases) {
        const QString key = QString::fromUtf8(c.Key);
        // The same text is passed for both string arguments, so these cases do not cover views in
        // which the two differ.
        EXPECT_EQ(TPanelFill::AcceptsAddedRow(c.Kind, key, key, c.Row), c.Expected)
            << int(c.Kind) << " " << c.Key << " " << c.Row.FullPath.toStdString();
    }
}

} // namespace
