/*
 * Runs the importer's catalogue lookups and inserts against a catalogue opened anew before each
 * test. Tests plant rows directly through Row, which can mark a picture as kept in a safe, then
 * question the helper over the same connection. A SAFEID of NULL or 0 counts as plain, while rows
 * with a positive one must stay invisible to the helper. Where nothing fits, the expected answer
 * is -1 or an empty optional.
 */
#include "importer/ImporterDataBaseHelper.h"

#include "database/CatalogueTestSupport.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

class ImporterDataBaseHelperTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
    // catalogue that did not open.
    void SetUp() override { ASSERT_TRUE(m_connection.Open(NewCatalogue(MakeTempFolder(QStringLiteral("catalogue"))))); }
    // A null QVariant is stored as SQL NULL, not as 0, so both forms of a plain row can be made.
    qint64 Row(const char *hash, const QVariant &safeId, double modified = 0.0)
    {
        TDataBaseObj db(&m_connection);
        return db.InsertRow("INSERT INTO IMAGES (HASHCODE, ICON, THUMBNAIL, MODIFIED, SAFEID) "
                            "VALUES (:H, :I, :T, :M, :S)",
                            {{":H", TDbValue::Text(hash)},
                             {":I", TDbValue::Blob(QByteArray("icon-") + hash)},
                             {":T", TDbValue::Blob(QByteArray("thumb-") + hash)},
                             {":M", modified},
                             {":S", safeId.isNull() ? TDbValue::Null() : TDbValue(safeId.toInt())}});
    }
    // Declared before the connection, so it is built first and still exists while the connection
    // is destroyed.
    TScopedSyncObj m_sync;
    TDbConnection m_connection;
};

} // namespace

// A file in a safe carries the fingerprint of the picture inside it, and its
// row's thumbnails are enciphered: the importer must only see plain rows.
TEST_F(ImporterDataBaseHelperTest, OnlyPlainRowsAreFound)
{
    TImporterDataBaseHelper helper(&m_connection);
    Row("SAFE", 3);
    const qint64 scanned = Row("OLD", QVariant()); // written before rows carried SAFEID
    // The safe row goes in first, so a lookup that ignored SAFEID and took the earliest match
    // would not return the plain row's ID.
    Row("BOTH", 2);
    const qint64 plain = Row("BOTH", 0);

    EXPECT_EQ(helper.FindImageIdByHash("SAFE"), -1);
    EXPECT_EQ(helper.FindImageIdByHash("OLD"), scanned);
    EXPECT_EQ(helper.FindImageIdByHash("BOTH"), plain);
    EXPECT_EQ(helper.FindImageIdByHash("NONE"), -1);

    EXPECT_FALSE(helper.LoadImageBlob("SAFE", TImporterDataBaseHelper::bkThumbnail));
    EXPECT_EQ(helper.LoadImageBlob("BOTH", TImporterDataBaseHelper::bkThumbnail).value_or("-"), "thumb-BOTH");
    EXPECT_EQ(helper.LoadImageBlob("BOTH", TImporterDataBaseHelper::bkIcon).value_or("-"), "icon-BOTH");
}

TEST_F(ImporterDataBaseHelperTest, OutdatedWhenTheStoredTimeDiffers)
{
    TImporterDataBaseHelper helper(&m_connection);
    const double time = DateTime::Encode(2024, 5, 1, 10, 30);
    const int id = static_cast<int>(Row("A", 0, time));
    EXPECT_EQ(helper.FindOutdatedImage("A", time), -1);
    // Times count in days, so 1.0 / 86400 is one second, and that is already enough to make the
    // row outdated.
    EXPECT_EQ(helper.FindOutdatedImage("A", time + 1.0 / 86400), id);
    // An unknown hash also gives -1, so this result alone does not tell a current row from a
    // missing one.
    EXPECT_EQ(helper.FindOutdatedImage("MISSING", time), -1);
}

TEST_F(ImporterDataBaseHelperTest, AddImageStoresAPlainRowOnce)
{
    TImporterDataBaseHelper helper(&m_connection);
    Row("H", 5); // the same picture in a safe does not count
    const double time = DateTime::Encode(2023, 1, 2);
    const int id = helper.AddImage("H", "BMicon", time, "\xFF\xD8thumb");
    ASSERT_NE(id, -1);
    // The second call returns the ID of the first row and drops its own blobs; the query below
    // still finds the first ones.
    EXPECT_EQ(helper.AddImage("H", "BMother", time, "\xFF\xD8other"), id);

    TDbQuery q(m_connection, "SELECT ICON, THUMBNAIL, MODIFIED, SAFEID FROM IMAGES WHERE ID = :ID");
    ASSERT_TRUE(q.Open({{":ID", id}}));
    EXPECT_EQ(q.AsBlob(0), "BMicon");
    EXPECT_EQ(q.AsBlob(1), "\xFF\xD8thumb");
    EXPECT_DOUBLE_EQ(q.AsFloat(2), time);
    EXPECT_EQ(q.AsInt64(3), 0);
    q.Close();
    TDataBaseObj db(&m_connection);
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM IMAGES WHERE HASHCODE = 'H'"), 2);
}

TEST_F(ImporterDataBaseHelperTest, ClosedCatalogueAnswersNothing)
{
    TDbConnection closed;
    TImporterDataBaseHelper helper(&closed);
    EXPECT_EQ(helper.FindImageIdByHash("A"), -1);
    EXPECT_EQ(helper.FindOutdatedImage("A", 1.0), -1);
    EXPECT_FALSE(helper.LoadImageBlob("A", TImporterDataBaseHelper::bkIcon));
    EXPECT_EQ(helper.AddImage("A", "i", 1.0, "t"), -1);
}
