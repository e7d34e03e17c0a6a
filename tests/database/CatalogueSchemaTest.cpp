#include "database/CatalogueSchema.h"
#include "database/DataBaseObj.h"

#include "CatalogueTestSupport.h"
#include "support/TestEnvironment.h"

#include <QMap>

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Tables and columns as the catalogue's users know them, with the storage
// class each logical type maps to: auto-increment and integers INTEGER,
// date-times REAL, texts TEXT, blobs BLOB, Booleans INTEGER NOT NULL DEFAULT 0.
using TColumns = QList<QPair<QString, QString>>;

// The map sorts by table name, so the order of the entries here is free. The columns are lists, so
// their order must match the table's own column order.
QMap<QString, TColumns> ExpectedCatalogue()
{
    // Each line is a column name and its kind, split at the blank: "ID AUTO" becomes the pair ID
    // and AUTO.
    auto c = [](std::initializer_list<const char *> lines) {
        TColumns columns;
        for (const char *s : lines) {
            const QStringList parts = QString::fromLatin1(s).split(QLatin1Char(' '));
            columns.append({parts[0], parts[1]});
        }
        return columns;
    };
    return {
        {QStringLiteral("SETTINGS"), c({"PARAMNAME TEXT", "PARAMVALUE TEXT"})},
        {QStringLiteral("FOLDERS"),
         c({"ID AUTO", "NAME TEXT", "UPPERNAME TEXT", "DATETIME REAL", "ISSCANNED INTEGER"})},
        {QStringLiteral("ARCHIV"),
         c({"ID AUTO", "IMAGE_ID INTEGER", "FOLDER_ID INTEGER", "FILENAME TEXT", "FOLDERNAME TEXT",
            "FOLDERHASH INTEGER", "FILEEXT TEXT", "DATETIME REAL", "WIDTH INTEGER", "HEIGHT INTEGER",
            "FILESIZE INTEGER", "EXIFDATETIME REAL", "KEYWORDS TEXT", "CAMERA TEXT", "SAFEID INTEGER", "RATING INTEGER",
            "DELETED BOOLEAN", "SORTFIELD REAL", "VIRTUAL_ID INTEGER"})},
        {QStringLiteral("IMAGES"),
         c({"ID AUTO", "HASHCODE TEXT", "ICON BLOB", "THUMBNAIL BLOB", "MODIFIED REAL", "SAFEID INTEGER"})},
        {QStringLiteral("VIRTUALFOLDERS"),
         c({"ID AUTO", "PARENT_ID INTEGER", "ICON_ID INTEGER", "NAME TEXT", "FULLPATH TEXT", "SORT_ID INTEGER"})},
        {QStringLiteral("VIRTUALARCHIV"), c({"ID AUTO", "VIRTUAL_ID INTEGER", "ARCHIV_ID INTEGER"})},
        {QStringLiteral("ICONS"), c({"ID AUTO", "BITMAP BLOB", "TYPE TEXT"})},
        {QStringLiteral("NOTSCANNFOLDERS"), c({"NAME TEXT"})},
        {QStringLiteral("SAFES"), c({"ID AUTO", "NAME TEXT", "ENCRYPTTYPE INTEGER", "VISIBLE BOOLEAN",
                                     "PASSWORDHASH TEXT", "WITHRECOVERY BOOLEAN", "EMAIL TEXT"})},
    };
}

// The storage class SQLite gives a declared type (its affinity rules).
QString Affinity(const QString &declared)
{
    // The order of the tests is part of SQLite's rule, as the first match wins. BIGINT gives
    // INTEGER and VARCHAR(40) gives TEXT, while DATETIME matches nothing and falls through to
    // NUMERIC.
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")))
        return QStringLiteral("INTEGER");
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return QStringLiteral("TEXT");
    if (t.isEmpty() || t.contains(QLatin1String("BLOB")))
        return QStringLiteral("BLOB");
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return QStringLiteral("REAL");
    return QStringLiteral("NUMERIC");
}

// Reads a file's tables as the same kind of map: AUTO for an auto-increment
// key, BOOLEAN for an integer that is NOT NULL with default 0.
QMap<QString, TColumns> ActualTables(TDbConnection &c)
{
    QMap<QString, TColumns> tables;
    // SQLite makes sqlite_sequence by itself for auto-increment tables, so it is left out of the
    // comparison.
    TDbQuery t(c, "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'");
    for (t.Open(); !t.Eof(); t.Next()) {
        const QString table = t.AsString("name");
        const bool autoIncrement = t.AsString("sql").toUpper().contains(QLatin1String("AUTOINCREMENT"));
        TDbQuery info(c, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(:T) ORDER BY cid");
        TColumns columns;
        for (info.Open({{":T", table}}); !info.Eof(); info.Next()) {
            QString kind = Affinity(info.AsString("type"));
            // The key is tested first. An integer key without AUTOINCREMENT stays INTEGER unless
            // it is also declared NOT NULL with default 0. The default comes back as the text
            // written in the declaration, hence the comparison with "0".
            if (info.AsInteger("pk") == 1 && kind == QLatin1String("INTEGER") && autoIncrement)
                kind = QStringLiteral("AUTO");
            else if (kind == QLatin1String("INTEGER") && info.AsBoolean("notnull") &&
                     info.AsString("dflt_value") == QLatin1String("0"))
                kind = QStringLiteral("BOOLEAN");
            columns.append({info.AsString("name"), kind});
        }
        tables.insert(table, columns);
    }
    return tables;
}

// The order matters, since SQLite can search an index only from its leading columns. An index that
// does not exist yields an empty list and so fails the comparison.
QStringList IndexColumns(TDbConnection &c, const char *index)
{
    QStringList columns;
    TDbQuery q(c, "SELECT name FROM pragma_index_info(:I) ORDER BY seqno");
    for (q.Open({{":I", index}}); !q.Eof(); q.Next())
        columns << q.AsString(0);
    return columns;
}

QStringList SchemaText(const QString &file)
{
    TDbConnection c;
    QStringList rows;
    if (!c.Open(file))
        return {QStringLiteral("<cannot open>")};
    // Indexes that SQLite creates itself have no SQL text, and joining a NULL would turn the whole
    // row into NULL, hence the ifnull. Sorting by name keeps the order of creation out of the
    // comparison.
    TDbQuery q(c, "SELECT type || ' ' || name || ' ' || tbl_name || ' ' || ifnull(sql, '') FROM sqlite_master "
                  "ORDER BY name");
    for (q.Open(); !q.Eof(); q.Next())
        rows << q.AsString(0);
    return rows;
}

TEST(CatalogueSchema, ShippedCatalogueHoldsEveryTableAndColumn)
{
    TDbConnection c;
    ASSERT_TRUE(c.Open(CopyOf(ShippedCatalogue()))) << qPrintable(c.LastError());
    const QMap<QString, TColumns> actual = ActualTables(c);
    const QMap<QString, TColumns> expected = ExpectedCatalogue();
    // The loop below walks only the expected tables, so this comparison of names is what catches
    // an extra table.
    EXPECT_EQ(actual.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(actual.value(it.key()), it.value()) << qPrintable(it.key());

    EXPECT_EQ(IndexColumns(c, "IndexFolder"), (QStringList{QStringLiteral("FOLDER_ID"), QStringLiteral("FILENAME")}));
    EXPECT_EQ(IndexColumns(c, "IndexID"), QStringList{QStringLiteral("ID")});
}

TEST(CatalogueSchema, ShippedCatalogueIsEmptyAtVersionTwoInWalMode)
{
    // The comparison with a list of one also fails when the version row is there twice.
    EXPECT_EQ(VersionRows(CopyOf(ShippedCatalogue())), QStringList{QStringLiteral("2")});
    TDbConnection c;
    ASSERT_TRUE(c.Open(CopyOf(ShippedCatalogue())));
    TDataBaseObj db(&c);
    // WAL mode is recorded in the database file itself, so a new connection finds it again.
    EXPECT_EQ(db.ScalarText("PRAGMA journal_mode"), QStringLiteral("wal"));
    for (const QString &table : CatalogueSchema::CatalogueTableNames()) {
        // SETTINGS holds the version row and so is not empty.
        if (table == QLatin1String("SETTINGS"))
            continue;
        // A table name cannot be bound as a parameter, so it is joined into the text; the names
        // come from the library's own list.
        EXPECT_EQ(db.ScalarInt(("SELECT COUNT(*) FROM " + table).toStdString()), 0) << qPrintable(table);
    }
    // The importer makes its copy history itself, on first use.
    EXPECT_FALSE(db.Exists("SELECT name FROM sqlite_master WHERE name = 'COPY_HISTORY'"));
}

// The shipped files are the library's schema as it is now, not an old copy.
TEST(CatalogueSchema, ShippedFilesMatchTheSchemaTheLibraryHolds)
{
    ScopedEnvironment env;
    const QString folder = MakeTempFolder(QStringLiteral("fresh"));
    ASSERT_TRUE(CatalogueSchema::WriteCatalogue(folder + QStringLiteral("/korvane.dat")));
    ASSERT_TRUE(CatalogueSchema::WriteImportHistory(folder + QStringLiteral("/Import.dat")));
    EXPECT_EQ(SchemaText(CopyOf(ShippedCatalogue())), SchemaText(folder + QStringLiteral("/korvane.dat")));
    EXPECT_EQ(SchemaText(CopyOf(ShippedImportHistory())), SchemaText(folder + QStringLiteral("/Import.dat")));
}

TEST(CatalogueSchema, ShippedImportHistoryHoldsItsTableAndKey)
{
    TDbConnection c;
    ASSERT_TRUE(c.Open(CopyOf(ShippedImportHistory()))) << qPrintable(c.LastError());
    const QMap<QString, TColumns> actual = ActualTables(c);
    EXPECT_EQ(actual.keys(), QStringList{QStringLiteral("TAB_ImageImport")});
    EXPECT_EQ(actual.value(QStringLiteral("TAB_ImageImport")),
              (TColumns{{QStringLiteral("ImageImport_Name"), QStringLiteral("TEXT")},
                        {QStringLiteral("ImageImport_Size"), QStringLiteral("INTEGER")},
                        {QStringLiteral("ImageImport_CreateData"), QStringLiteral("REAL")}}));
    EXPECT_EQ(IndexColumns(c, "IndexImageImport"),
              (QStringList{QStringLiteral("ImageImport_Name"), QStringLiteral("ImageImport_Size"),
                           QStringLiteral("ImageImport_CreateData")}));
}

TEST(CatalogueSchema, CopyHistoryIsMadeOnceInTheCatalogue)
{
    ScopedEnvironment env;
    TDbConnection c;
    ASSERT_TRUE(c.Open(NewCatalogue(MakeTempFolder(QStringLiteral("copy")))));
    ASSERT_TRUE(c.ExecuteScript(CatalogueSchema::CopyHistoryTable()));
    TDataBaseObj db(&c);
    // The answer is the new row's ID, so a value above 0 means the row was written.
    ASSERT_GT(db.InsertRow("INSERT INTO COPY_HISTORY (ID_IMAGE, DEST_PATH) VALUES (:ID, :P)",
                           {{":ID", 7}, {":P", "/media/card/DCIM/a.jpg"}}),
              0);
    ASSERT_TRUE(c.ExecuteScript(CatalogueSchema::CopyHistoryTable())); // again: keeps the rows
    EXPECT_EQ(db.ScalarInt("SELECT COUNT(*) FROM COPY_HISTORY WHERE ID_IMAGE = :ID", {{":ID", 7}}), 1);
    EXPECT_EQ(ActualTables(c).value(QStringLiteral("COPY_HISTORY")),
              (TColumns{{QStringLiteral("ID_COPYHISTORY"), QStringLiteral("AUTO")},
                        {QStringLiteral("ID_IMAGE"), QStringLiteral("INTEGER")},
                        {QStringLiteral("DEST_PATH"), QStringLiteral("TEXT")}}));
}

// A catalogue from before thumbnail rows were told apart by safe: its rows
// get their safe at the next open, rows of one key are merged into the
// oldest with every reference moved, and from then on the file refuses a
// second row of a key.
TEST(CatalogueSchema, AnOlderCatalogueGetsItsThumbnailKeyInPlace)
{
    ScopedEnvironment env;
    const QString file = NewCatalogue(MakeTempFolder(QStringLiteral("older")));
    // Puts a new catalogue back into the older state: the unique key gives way to a plain index on
    // HASHCODE, which allows the twin rows, and the picture rows are added without a SAFEID.
    // COPY_HISTORY points at row 4, which is about to be merged away.
    ASSERT_TRUE(RunScript(file, R"SQL(
DROP INDEX IndexImagesKey;
CREATE INDEX IndexImagesHash ON IMAGES (HASHCODE);
INSERT INTO IMAGES (ID, HASHCODE, ICON) VALUES (1, 'TWIN', 'enciphered'), (2, 'TWIN', 'plain'),
    (3, 'COPY', 'first'), (4, 'COPY', 'second'), (5, 'ALONE', 'importer');
INSERT INTO ARCHIV (ID, IMAGE_ID, SAFEID, FILENAME) VALUES (10, 1, 4, 'a.jpg.enc'), (11, 2, 0, 'a.jpg'),
    (12, 3, 0, 'c.jpg'), (13, 4, 0, 'd.jpg'), (14, 1, 0, 'mixed.jpg');
CREATE TABLE COPY_HISTORY (ID_COPYHISTORY INTEGER PRIMARY KEY, ID_IMAGE INTEGER, DEST_PATH TEXT);
INSERT INTO COPY_HISTORY (ID_IMAGE, DEST_PATH) VALUES (4, '/card/d.jpg');
)SQL"));

    TDbConnection c;
    ASSERT_TRUE(c.Open(file));
    ASSERT_TRUE(CatalogueSchema::EnsureCatalogueIndexes(c)) << qPrintable(c.LastError());
    TDataBaseObj db(&c);
    auto rows = [&](const char *sql) {
        QStringList values;
        TDbQuery q(c, sql);
        for (q.Open(); !q.Eof(); q.Next())
            values << q.AsString(0);
        return values.join(QLatin1Char(' '));
    };
    // Row 1 takes safe 4 from ARCHIV row 10, although row 14 uses it without a safe. Row 2 gets 0
    // from row 11. Rows 3 and 4 both come to COPY with safe 0, so 4 is merged into 3, the lower
    // ID. Row 5 has no reference and gets 0.
    EXPECT_EQ(rows("SELECT ID || ':' || SAFEID FROM IMAGES ORDER BY ID"), QStringLiteral("1:4 2:0 3:0 5:0"));
    // Only row 13 changes, from picture 4 to 3. Row 14 stays with picture 1 although their safes
    // differ.
    EXPECT_EQ(rows("SELECT ID || '>' || IMAGE_ID FROM ARCHIV ORDER BY ID"), QStringLiteral("10>1 11>2 12>3 13>3 14>1"));
    EXPECT_EQ(rows("SELECT ID_IMAGE FROM COPY_HISTORY"), QStringLiteral("3"));
    // The key is HASHCODE and SAFEID together: COPY with 0 is taken, COPY with 4 is still free.
    // Leaving SAFEID out counts as 0 and is refused too, whereas a plain NULL would pass, as a
    // unique index treats NULLs as different.
    EXPECT_EQ(db.InsertRow("INSERT INTO IMAGES (HASHCODE, SAFEID) VALUES ('COPY', 0)"), -1);
    EXPECT_EQ(db.InsertRow("INSERT INTO IMAGES (HASHCODE) VALUES ('ALONE')"), -1);
    EXPECT_NE(db.InsertRow("INSERT INTO IMAGES (HASHCODE, SAFEID) VALUES ('COPY', 4)"), -1);

    // At the next open nothing is left to do.
    const int before = sqlite3_total_changes(c.Handle());
    ASSERT_TRUE(CatalogueSchema::EnsureCatalogueIndexes(c));
    EXPECT_EQ(sqlite3_total_changes(c.Handle()), before);
}

// Statements that run for every file the scanner meets, every view a panel
// fills and every category or safe look-up must find their rows through an
// index, not by reading the whole table.
TEST(CatalogueSchema, FrequentStatementsUseAnIndex)
{
    // The parameters stay unbound, since asking for a plan does not run the statement.
    const char *statements[] = {
        "SELECT ID, SAFEID FROM IMAGES WHERE HASHCODE = :HASHCODE",
        CatalogueSchema::k_FindImageSql,
        "SELECT COUNT(*) FROM ARCHIV WHERE IMAGE_ID = :IMAGE_ID",
        "Select ID, DELETED FROM ARCHIV WHERE IMAGE_ID = :IMAGE_ID",
        "SELECT * FROM ARCHIV WHERE FOLDER_ID = :FOLDER_ID AND FILENAME = :FILENAME",
        "SELECT * FROM ARCHIV WHERE FOLDERHASH >= :MIN and FOLDERHASH <= :MAX",
        "SELECT ID FROM ARCHIV WHERE FOLDERNAME = :FOLDER AND FILENAME = :FILE",
        "SELECT * FROM ARCHIV WHERE SAFEID = :SAFEID ORDER BY ID",
        "SELECT COUNT(*) FROM ARCHIV Where DELETED = FALSE AND EXIFDATETIME >= :B and EXIFDATETIME <= :E",
        "Select ID FROM FOLDERS WHERE NAME = :NAME",
        "select ID, PARENT_ID, ICON_ID, NAME, FULLPATH from VIRTUALFOLDERS where PARENT_ID = :ID ORDER BY SORT_ID",
        "Select ID, PARENT_ID, ICON_ID FROM VIRTUALFOLDERS WHERE FULLPATH = :FULLPATH",
        "Select ID FROM VIRTUALARCHIV WHERE VIRTUAL_ID = :VIRTUAL_ID and ARCHIV_ID = :ARCHIV_ID",
        "DELETE FROM VIRTUALARCHIV WHERE ARCHIV_ID = :ARCHIV_ID",
        "SELECT * FROM SAFES WHERE PASSWORDHASH = :PASSWORD",
    };
    TDbConnection c;
    ASSERT_TRUE(c.Open(CopyOf(ShippedCatalogue())));
    for (const char *sql : statements) {
        sqlite3_stmt *st = nullptr;
        const std::string plan = std::string("EXPLAIN QUERY PLAN ") + sql;
        // Preparing fails on an unknown table or column, so this also catches a statement that no
        // longer fits the schema.
        ASSERT_EQ(sqlite3_prepare_v2(c.Handle(), plan.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        QString detail;
        // A plan has one row per step, with its description in column 3. The steps are joined so
        // that the checks see the whole plan.
        while (sqlite3_step(st) == SQLITE_ROW)
            detail += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3))) + "; ";
        // Released before the checks, so that a failing one leaves no open statement on the
        // connection.
        sqlite3_finalize(st);
        // Both checks are needed. "SCAN ... USING INDEX" names an index and still reads it from
        // end to end, while a plan without the word SCAN may search by the integer primary key and
        // use no index.
        EXPECT_TRUE(detail.contains(QLatin1String("INDEX"))) << sql << " -> " << qPrintable(detail);
        EXPECT_FALSE(detail.contains(QLatin1String("SCAN"))) << sql << " -> " << qPrintable(detail);
    }
}

} // namespace
