#include "database/CatalogueSchema.h"

#include "database/DataBaseObj.h"
#include "database/DbConnection.h"
#include "database/DbQuery.h"

#include <QFile>
#include <QSet>

#include <unistd.h>

namespace korvane::CatalogueSchema {

namespace {

// Ids never come back after a delete (AUTOINCREMENT): the browser and the
// scanner's notices refer to rows by id. Date-times are TDateTime doubles.
// Booleans are never NULL, so "DELETED = FALSE" finds every present row.
const char *const k_CatalogueTables = R"SQL(
CREATE TABLE SETTINGS (
    PARAMNAME      TEXT,
    PARAMVALUE     TEXT
);
CREATE TABLE FOLDERS (
    ID             INTEGER PRIMARY KEY AUTOINCREMENT,
    NAME           TEXT,
    UPPERNAME      TEXT,
    DATETIME       REAL,
    ISSCANNED      INTEGER DEFAULT 0
);
CREATE TABLE ARCHIV (
    ID             INTEGER PRIMARY KEY AUTOINCREMENT,
    IMAGE_ID       INTEGER,
    FOLDER_ID      INTEGER,
    FILENAME       TEXT,
    FOLDERNAME     TEXT,
    FOLDERHASH     INTEGER,
    FILEEXT        TEXT,
    DATETIME       REAL,
    WIDTH          INTEGER,
    HEIGHT         INTEGER,
    FILESIZE       INTEGER,
    EXIFDATETIME   REAL,
    KEYWORDS       TEXT,
    CAMERA         TEXT,
    SAFEID         INTEGER DEFAULT 0,
    RATING         INTEGER DEFAULT 0,
    DELETED        INTEGER NOT NULL DEFAULT 0,
    SORTFIELD      REAL,
    VIRTUAL_ID     INTEGER
);
CREATE TABLE IMAGES (
    ID             INTEGER PRIMARY KEY AUTOINCREMENT,
    HASHCODE       VARCHAR(32),
    ICON           BLOB,
    THUMBNAIL      BLOB,
    MODIFIED       REAL,
    SAFEID         INTEGER
);
CREATE TABLE VIRTUALFOLDERS (
    ID             INTEGER PRIMARY KEY AUTOINCREMENT,
    PARENT_ID      INTEGER,
    ICON_ID        INTEGER DEFAULT -1,
    NAME           TEXT,
    FULLPATH       TEXT,
    SORT_ID        INTEGER
);
CREATE TABLE VIRTUALARCHIV (
    ID             INTEGER PRIMARY KEY AUTOINCREMENT,
    VIRTUAL_ID     INTEGER,
    ARCHIV_ID      INTEGER
);
CREATE TABLE ICONS (
    ID             INTEGER PRIMARY KEY AUTOINCREMENT,
    BITMAP         BLOB,
    TYPE           TEXT
);
CREATE TABLE NOTSCANNFOLDERS (
    NAME           TEXT
);
CREATE TABLE SAFES (
    ID             INTEGER PRIMARY KEY AUTOINCREMENT,
    NAME           VARCHAR(255),
    ENCRYPTTYPE    INTEGER,
    VISIBLE        INTEGER NOT NULL DEFAULT 0,
    PASSWORDHASH   VARCHAR(40),
    WITHRECOVERY   INTEGER NOT NULL DEFAULT 0,
    EMAIL          VARCHAR(255)
);
)SQL";

// Thumbnail rows of catalogues made before the safe was part of their key
// hold no safe. Each takes the safe of the first catalogue row that shows it
// (the row whose file made it); then rows that share a key are merged into
// the oldest, and what pointed at the others points at it.
const char *const k_ImagesKeyUpgrade = R"SQL(
UPDATE IMAGES
    SET SAFEID = IFNULL((SELECT IFNULL(a.SAFEID, 0) FROM ARCHIV a WHERE a.IMAGE_ID = IMAGES.ID ORDER BY a.ID LIMIT 1), 0)
    WHERE SAFEID IS NULL;
DROP TABLE IF EXISTS temp.ImageTwins;
CREATE TEMP TABLE ImageTwins AS
    SELECT i.ID AS OLD_ID,
           (SELECT MIN(k.ID) FROM IMAGES k WHERE k.HASHCODE = i.HASHCODE AND IFNULL(k.SAFEID, 0) = IFNULL(i.SAFEID, 0))
               AS NEW_ID
    FROM IMAGES i WHERE i.HASHCODE IS NOT NULL;
DELETE FROM temp.ImageTwins WHERE OLD_ID = NEW_ID;
UPDATE ARCHIV SET IMAGE_ID = (SELECT NEW_ID FROM temp.ImageTwins WHERE OLD_ID = ARCHIV.IMAGE_ID)
    WHERE IMAGE_ID IN (SELECT OLD_ID FROM temp.ImageTwins);
)SQL";

const char *const k_ImagesKeyUpgradeCopyHistory = R"SQL(
UPDATE COPY_HISTORY SET ID_IMAGE = (SELECT NEW_ID FROM temp.ImageTwins WHERE OLD_ID = COPY_HISTORY.ID_IMAGE)
    WHERE ID_IMAGE IN (SELECT OLD_ID FROM temp.ImageTwins);
)SQL";

const char *const k_ImagesKeyUpgradeEnd = R"SQL(
DELETE FROM IMAGES WHERE ID IN (SELECT OLD_ID FROM temp.ImageTwins);
DROP TABLE temp.ImageTwins;
)SQL";

bool PrepareImagesKey(TDbConnection &connection)
{
    if (!connection.ExecuteScript(k_ImagesKeyUpgrade))
        return false;
    // The importer makes its copy history on first use; it may not be there.
    const TDataBaseObj db(&connection);
    if (db.Exists("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'COPY_HISTORY'") &&
        !connection.ExecuteScript(k_ImagesKeyUpgradeCopyHistory))
        return false;
    return connection.ExecuteScript(k_ImagesKeyUpgradeEnd);
}

const std::vector<TIndex> k_CatalogueIndexes = {
    // Named by the scanner: its row look-up by folder and file name, and by id.
    {"IndexFolder", "CREATE INDEX IF NOT EXISTS IndexFolder ON ARCHIV (FOLDER_ID, FILENAME)"},
    {"IndexID", "CREATE INDEX IF NOT EXISTS IndexID ON ARCHIV (ID)"},
    // Rows by contents: use counts, deleted rows to revive, image deletion.
    {"IndexArchivImage", "CREATE INDEX IF NOT EXISTS IndexArchivImage ON ARCHIV (IMAGE_ID)"},
    // A folder view selects the subtree by its folder key range.
    {"IndexArchivFolderHash", "CREATE INDEX IF NOT EXISTS IndexArchivFolderHash ON ARCHIV (FOLDERHASH)"},
    // A row by its path; the rows of one folder.
    {"IndexArchivPath", "CREATE INDEX IF NOT EXISTS IndexArchivPath ON ARCHIV (FOLDERNAME, FILENAME)"},
    // The safe view and the check before a safe is deleted.
    {"IndexArchivSafe", "CREATE INDEX IF NOT EXISTS IndexArchivSafe ON ARCHIV (SAFEID)"},
    // The date tree's year and month counts.
    {"IndexArchivExifDate", "CREATE INDEX IF NOT EXISTS IndexArchivExifDate ON ARCHIV (EXIFDATETIME)"},
    // The rating view.
    {"IndexArchivRating", "CREATE INDEX IF NOT EXISTS IndexArchivRating ON ARCHIV (RATING)"},
    {"IndexFoldersName", "CREATE INDEX IF NOT EXISTS IndexFoldersName ON FOLDERS (NAME)"},
    {"IndexFoldersUpperName", "CREATE INDEX IF NOT EXISTS IndexFoldersUpperName ON FOLDERS (UPPERNAME)"},
    // Category children in their order, a category by its path.
    {"IndexVirtualParent", "CREATE INDEX IF NOT EXISTS IndexVirtualParent ON VIRTUALFOLDERS (PARENT_ID, SORT_ID)"},
    {"IndexVirtualPath", "CREATE INDEX IF NOT EXISTS IndexVirtualPath ON VIRTUALFOLDERS (FULLPATH)"},
    // Members of a category, and the memberships of a row being deleted.
    {"IndexVirtualMember", "CREATE INDEX IF NOT EXISTS IndexVirtualMember ON VIRTUALARCHIV (VIRTUAL_ID, ARCHIV_ID)"},
    {"IndexVirtualArchiv", "CREATE INDEX IF NOT EXISTS IndexVirtualArchiv ON VIRTUALARCHIV (ARCHIV_ID)"},
    // A safe by its password hash.
    {"IndexSafesHash", "CREATE INDEX IF NOT EXISTS IndexSafesHash ON SAFES (PASSWORDHASH)"},
    // Every file the scanner meets is looked up by its fingerprint and safe:
    // one thumbnail row per contents and safe (a row without a safe is a
    // plain file's). Last, so that the rows it brings into line are found
    // through the indexes above.
    {"IndexImagesKey", "CREATE UNIQUE INDEX IF NOT EXISTS IndexImagesKey ON IMAGES (HASHCODE, IFNULL(SAFEID, 0))",
     &PrepareImagesKey},
};

const char *const k_CopyHistoryTable = R"SQL(
CREATE TABLE IF NOT EXISTS COPY_HISTORY (
    ID_COPYHISTORY INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    ID_IMAGE       INTEGER NOT NULL,
    DEST_PATH      VARCHAR(400)
);
CREATE INDEX IF NOT EXISTS IndexCopyHistoryImage ON COPY_HISTORY (ID_IMAGE);
)SQL";

// The three key columns together are the look-up key of a picture.
const char *const k_ImportHistoryTables = R"SQL(
CREATE TABLE TAB_ImageImport (
    ImageImport_Name        TEXT,
    ImageImport_Size        INTEGER,
    ImageImport_CreateData  REAL
);
CREATE INDEX IndexImageImport ON TAB_ImageImport (ImageImport_Name, ImageImport_Size, ImageImport_CreateData);
)SQL";

void SetError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

void RemoveWithCompanions(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
}

// Builds the file under a temporary name with fill, closes it (which folds
// the write-ahead log back into the file) and renames it into place.
template <typename Fill> bool WritePrepared(const QString &path, QString *error, Fill fill)
{
    const QString temporary = path + QStringLiteral(".new%1").arg(getpid());
    RemoveWithCompanions(temporary);
    {
        TDbConnection connection;
        if (!connection.Create(temporary)) {
            SetError(error, connection.LastError());
            RemoveWithCompanions(temporary);
            return false;
        }
        TDataBaseObj db(&connection);
        if (!db.Write([&] { return fill(connection, db); })) {
            SetError(error, connection.LastError());
            connection.Close();
            RemoveWithCompanions(temporary);
            return false;
        }
    }
    if (QFile::exists(temporary + QStringLiteral("-wal"))) {
        SetError(error, QStringLiteral("write-ahead log left behind for ") + temporary);
        RemoveWithCompanions(temporary);
        return false;
    }
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        SetError(error, QStringLiteral("cannot rename %1 to %2").arg(temporary, path));
        RemoveWithCompanions(temporary);
        return false;
    }
    return true;
}

} // namespace

const char *CatalogueTables()
{
    return k_CatalogueTables;
}

const std::vector<TIndex> &CatalogueIndexes()
{
    return k_CatalogueIndexes;
}

QStringList CatalogueTableNames()
{
    return {QStringLiteral("SETTINGS"), QStringLiteral("FOLDERS"),         QStringLiteral("ARCHIV"),
            QStringLiteral("IMAGES"),   QStringLiteral("VIRTUALFOLDERS"),  QStringLiteral("VIRTUALARCHIV"),
            QStringLiteral("ICONS"),    QStringLiteral("NOTSCANNFOLDERS"), QStringLiteral("SAFES")};
}

const char *CopyHistoryTable()
{
    return k_CopyHistoryTable;
}

const char *ImportHistoryTables()
{
    return k_ImportHistoryTables;
}

QStringList ImportHistoryTableNames()
{
    return {QStringLiteral("TAB_ImageImport")};
}

bool WriteCatalogue(const QString &path, QString *error)
{
    return WritePrepared(path, error, [](TDbConnection &connection, TDataBaseObj &db) {
        if (!connection.ExecuteScript(k_CatalogueTables))
            return false;
        for (const TIndex &index : k_CatalogueIndexes)
            if (!connection.ExecuteScript(index.Sql))
                return false;
        return db.Execute("INSERT INTO SETTINGS (PARAMNAME, PARAMVALUE) VALUES (:NAME, :VALUE)",
                          {{":NAME", "DBVERSION"}, {":VALUE", QString::number(k_Version)}});
    });
}

bool WriteImportHistory(const QString &path, QString *error)
{
    return WritePrepared(path, error, [](TDbConnection &connection, TDataBaseObj &) {
        return connection.ExecuteScript(k_ImportHistoryTables);
    });
}

bool EnsureCatalogueIndexes(TDbConnection &connection)
{
    TDataBaseObj db(&connection);
    QSet<QString> present;
    {
        TDbQuery q(connection, "SELECT name FROM sqlite_master WHERE type = 'index'");
        if (!q.Open())
            return false;
        for (; !q.Eof(); q.Next())
            present.insert(q.AsString(0));
        if (q.Failed())
            return false;
    }
    std::vector<const TIndex *> missing;
    for (const TIndex &index : k_CatalogueIndexes)
        if (!present.contains(QString::fromLatin1(index.Name)))
            missing.push_back(&index);
    if (missing.empty())
        return true;
    return db.Write([&] {
        for (const TIndex *index : missing)
            if ((index->Prepare && !index->Prepare(connection)) || !connection.ExecuteScript(index->Sql))
                return false;
        return true;
    });
}

} // namespace korvane::CatalogueSchema
