#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace korvane {

class TDbConnection;

// The schema of the catalogue "korvane.dat" and of the import history
// "Import.dat". The build writes the prepared empty files that ship beside the
// programs from this very text (tools/MakePreparedFiles), so the shipped files
// and the code cannot drift apart.
namespace CatalogueSchema {

// The schema version that the "DBVERSION" row of SETTINGS holds.
constexpr int k_Version = 2;

struct TIndex
{
    const char *Name;
    const char *Sql; // CREATE INDEX IF NOT EXISTS ...
    // For an index that an older catalogue's rows may not fit yet: brings
    // them into line before the index is made (in the same transaction).
    bool (*Prepare)(TDbConnection &connection) = nullptr;
};

// The look-up of a thumbnail row by its key, for every reader of IMAGES in
// both programs: the fingerprint and the safe of the file, 0 for a file in no
// safe. A row that holds no safe (made by the importer, which handles no safe
// files, or before the safe was part of the key) is a plain file's. The key
// is unique in the file (IndexImagesKey).
constexpr const char *k_FindImageSql =
    "SELECT ID FROM IMAGES WHERE HASHCODE = :HASHCODE AND IFNULL(SAFEID, 0) = :SAFEID";

// CREATE TABLE statements of every catalogue table that ships in the file.
const char *CatalogueTables();
// Every index of the catalogue: the two that the scanner names and those that
// the statements of the SQL layer, the scanner and the panels' fills need.
// They are created again at every open when missing.
const std::vector<TIndex> &CatalogueIndexes();
// The tables a file must hold to be taken for a catalogue.
QStringList CatalogueTableNames();

// The importer's copy history lives in the catalogue but is created by the
// importer on first use, not shipped: run this before using the table.
const char *CopyHistoryTable();

// The import history "Import.dat": its one table and the index of its look-up key.
const char *ImportHistoryTables();
QStringList ImportHistoryTableNames();

// Writes a new prepared file at path (replacing what is there) under a
// temporary name first, so a build that fails half-way leaves no half file.
bool WriteCatalogue(const QString &path, QString *error = nullptr);
bool WriteImportHistory(const QString &path, QString *error = nullptr);

// Creates the catalogue indexes that an open catalogue lacks, bringing the
// rows of an older catalogue into line first (see the thumbnail key). Answers
// true when none was missing or all were made.
bool EnsureCatalogueIndexes(TDbConnection &connection);

} // namespace CatalogueSchema
} // namespace korvane
