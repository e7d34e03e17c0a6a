/*
 * Reads and changes the catalogue: file rows in ARCHIV, folders in FOLDERS, thumbnails in IMAGES
 * and category memberships in VIRTUALARCHIV. File rows point to thumbnails by IMAGE_ID and several
 * may share one, so new contents or a move into a safe copies or finds a thumbnail, drops the old
 * one if unshared and repoints the row within one Write. Vanished files get DELETED = 1, which
 * StoreScannedItem can undo when the contents turn up again. Thumbnails are keyed by fingerprint
 * and safe id, 0 meaning no safe, and the open-safe list comes from DM. TDBLocker is taken again
 * by nested calls on the same thread, so it must stay re-entrant.
 */
#include "database/DataBaseHelper.h"

#include <optional>

#include "database/CatalogueSchema.h"
#include "database/DM.h"
#include "database/DbQuery.h"
#include "safes/EncHelper.h"
#include "safes/OpenSafeList.h"
#include "shared/IntegerList.h"
#include "shared/ZQFileUtils.h"
#include "shared/zqSync.h"

#include <QDate>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace korvane {

namespace {

// ReadItem reads these columns by position, ID at 0 up to SORTFIELD at 15. Adding, removing or
// reordering a column here means renumbering there, or values land in the wrong fields without an
// error.
const char *const k_ItemColumns = "ID, FOLDER_ID, IMAGE_ID, FILENAME, FOLDERNAME, VIRTUAL_ID, RATING, DATETIME, "
                                  "WIDTH, HEIGHT, FILESIZE, EXIFDATETIME, KEYWORDS, CAMERA, SAFEID, SORTFIELD";

// The tail is pasted in as SQL text, so it must hold fixed clauses with placeholders; values such
// as folder names go in as parameters when the query is opened.
std::string ItemSelect(const char *tail)
{
    return std::string("SELECT ") + k_ItemColumns + " FROM ARCHIV " + tail;
}

// "/a/b" and "/a/b/" both name the folder "/a/b/".
QString FolderKey(const QString &folder)
{
    // The closing slash also keeps prefix searches exact: "/a/b/" is a prefix of "/a/b/c/" but not
    // of "/a/bc/".
    return IncludeTrailingSlash(folder);
}

// Gives the text from the last dot on, dot included, in capitals: "tour.tar.gz" becomes ".GZ". A
// name without a dot gives a null string. It expects a bare file name, since a dot in a folder
// name would count too.
QString UpperExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot).toUpper();
}

using CatalogueSchema::k_FindImageSql;

// The fingerprint is bound as text, just as StoreImage and SetImageHash write it, so that look-up
// and stored value compare as the same type. The safe id is part of the key: the same contents can
// have one thumbnail row outside the safes and another for a safe.
TDbParams ImageKey(const QByteArray &fingerprint, int safeId)
{
    return {{":HASHCODE", TDbValue::Text(fingerprint)}, {":SAFEID", safeId}};
}

// Midnight of 1 January. The date counts use it as the included start of one year and the excluded
// end of the year before, so a picture taken at that instant is counted once.
TDateTime YearStart(int year)
{
    return DateTime::Encode(year, 1, 1);
}

} // namespace

// Without a DM the helper has neither a connection nor a safe list. The list belongs to DM and is
// merely borrowed here, so DM must outlive the helper.
TDataBaseHelper::TDataBaseHelper() : TDataBaseObj(DM ? DM->ArchDatabase() : nullptr)
{
    m_openSafes = DM ? DM->OpenSafes() : nullptr;
}

TDataBaseHelper::TDataBaseHelper(TDbConnection *connection) : TDataBaseObj(connection)
{
    // A helper on another connection still uses the global list of open safes, so a safe opened in
    // the main program counts as open here too. After a failed opening the pointer is null, and
    // rows in a safe are then treated as closed.
    m_openSafes = DM ? DM->OpenSafes() : nullptr;
}

std::unique_ptr<TDataBaseHelper> TDataBaseHelper::CreateForDatabase(TDbConnection *connection)
{
    return std::make_unique<TDataBaseHelper>(connection);
}

const char *TDataBaseHelper::ItemColumns()
{
    return k_ItemColumns;
}

// Needs a query built on k_ItemColumns and standing on a row; it does not check for the end. The
// indexes follow that column list.
TItemStruct TDataBaseHelper::ReadItem(const TDbQuery &q)
{
    TItemStruct item;
    item.Id = static_cast<int32_t>(q.AsInt64(0));
    item.FolderId = static_cast<int32_t>(q.AsInt64(1));
    item.ImageId = static_cast<int32_t>(q.AsInt64(2));
    item.FileName = q.AsString(3);
    item.FolderName = q.AsString(4);
    // Joined without a separator, which relies on FOLDERNAME being stored with its closing slash.
    item.FullPath = item.FolderName + item.FileName;
    item.VirtualId = static_cast<int32_t>(q.AsInt64(5));
    item.Rating = static_cast<int16_t>(q.AsInt64(6));
    item.DateTime = q.AsFloat(7);
    item.Width = static_cast<int32_t>(q.AsInt64(8));
    item.Height = static_cast<int32_t>(q.AsInt64(9));
    item.FileSize = static_cast<int32_t>(q.AsInt64(10));
    item.ExifDateTime = q.AsFloat(11);
    item.Keywords = q.AsString(12);
    item.Camera = q.AsString(13);
    item.SafeId = static_cast<int32_t>(q.AsInt64(14));
    item.SortValue = q.AsFloat(15);
    return item;
}

// Takes the program lock itself, so callers looping over years or months release it between
// counts. A query that yields nothing counts as 0.
int TDataBaseHelper::CountRows(std::string_view sql, const TDbParams &params) const
{
    TDBLocker lock;
    return static_cast<int>(ScalarInt(sql, params, 0));
}

// --- catalogue rows ---------------------------------------------------------

int TDataBaseHelper::GetItemCount() const
{
    // Rows marked deleted are included, unlike in the date counts and the duplicate search.
    return static_cast<int>(ScalarInt("SELECT COUNT(*) FROM ARCHIV", {}, 0));
}

// Looks up by the first key given, -1 meaning not given: the image id, then the row id, then the
// path. Rows marked deleted are found as well. When nothing matches, the result has Id -1, which
// is what callers test.
TItemStruct TDataBaseHelper::GetItem(const QString &fullPath, int itemId, int imageId) const
{
    TDBLocker lock;
    std::unique_ptr<TDbQuery> q;
    TDbParams params;
    if (imageId != -1) {
        // Several files can share one thumbnail, so this gives one of them with no promise which.
        q = NewQuery(ItemSelect("WHERE IMAGE_ID = :IMAGE_ID LIMIT 1"));
        params = {{":IMAGE_ID", imageId}};
    } else if (itemId != -1) {
        q = NewQuery(ItemSelect("WHERE ID = :ID"));
        params = {{":ID", itemId}};
    } else {
        // The path is split the way rows are stored, the folder with its closing slash and the
        // name apart: "/a/b/c.jpg" is looked up as "/a/b/" and "c.jpg".
        q = NewQuery(ItemSelect("WHERE FOLDERNAME = :FOLDER AND FILENAME = :FILE LIMIT 1"));
        params = {{":FOLDER", IncludeTrailingSlash(WideExtractDir(fullPath))},
                  {":FILE", WideExtractFileName(fullPath)}};
    }
    TItemStruct item;
    if (q->Open(params) && !q->Eof())
        item = ReadItem(*q);
    else
        item.Id = -1;
    return item;
}

// Returns the full path, or a null string when the row does not exist or the query fails.
QString TDataBaseHelper::GetItemFileName(int itemId) const
{
    TDbQuery q(*Connection(), "SELECT FOLDERNAME, FILENAME FROM ARCHIV WHERE ID = :ID");
    if (!q.Open({{":ID", itemId}}) || q.Eof())
        return QString();
    return q.AsString(0) + q.AsString(1);
}

std::unique_ptr<TDbQuery> TDataBaseHelper::OpenFolderTreeItems(const QString &folder) const
{
    // The folder key range narrows the search through its index; the literal
    // prefix then decides, since unrelated folders can share a key.
    const QString prefix = FolderKey(folder);
    // Rows store the Min of their own folder's hash, so the range from Min to Max of this folder
    // must cover its subfolders. Comparing with substr rather than LIKE keeps a "%" or "_" in a
    // folder name from acting as a wildcard.
    const TFolderHash hash = GetFolderHash(prefix);
    auto q = NewQuery(ItemSelect("WHERE FOLDERHASH >= :MIN AND FOLDERHASH <= :MAX "
                                 "AND substr(FOLDERNAME, 1, length(:PREFIX)) = :PREFIX"));
    q->Open({{":MIN", hash.Min}, {":MAX", hash.Max}, {":PREFIX", prefix}});
    // The caller owns the opened query, which stands on its first row or at the end. Rows marked
    // deleted are part of it.
    return q;
}

TItemStructArr TDataBaseHelper::GetFolderTreeItems(const QString &folder) const
{
    TItemStructArr items;
    auto q = OpenFolderTreeItems(folder);
    for (; !q->Eof(); q->Next())
        items.append(ReadItem(*q));
    return items;
}

// Gives the files directly in this folder, since the stored name must equal the key;
// OpenFolderTreeItems adds the subfolders.
std::unique_ptr<TDbQuery> TDataBaseHelper::OpenFolderItems(const QString &folder) const
{
    auto q = NewQuery(ItemSelect("WHERE FOLDERNAME = :FOLDER"));
    q->Open({{":FOLDER", FolderKey(folder)}});
    return q;
}

QStringList TDataBaseHelper::GetCameraList() const
{
    QStringList cameras;
    TDbQuery q(*Connection(), "SELECT DISTINCT(CAMERA) FROM ARCHIV");
    if (q.Open())
        for (; !q.Eof(); q.Next()) {
            const QString camera = q.AsString(0);
            // The trimmed text serves the blank test alone; the name is returned as stored, so it
            // can be used again to match CAMERA.
            if (!camera.trimmed().isEmpty())
                cameras.append(camera);
        }
    return cameras;
}

// Returns file names or, when byName is false, image ids as text. For example, image 7 with one
// row outside the safes and one in safe 3 gives two groups of 1; with safe 3 open they add up to 2
// and 7 is returned, with it closed the sum is 1 and it is not.
QStringList TDataBaseHelper::GetDuplicates(bool byName) const
{
    // Only rows the user can see count: a deleted row is no second copy, and a
    // row of a closed safe would give away what that safe holds. The rows are
    // counted per value and safe so that the open-safe test runs once per safe.
    TDBLocker lock;
    TDbQuery q(*Connection(), byName ? "SELECT FILENAME, IFNULL(SAFEID, 0), COUNT(*) FROM ARCHIV WHERE DELETED = 0 "
                                       "GROUP BY FILENAME, IFNULL(SAFEID, 0)"
                                     : "SELECT IMAGE_ID, IFNULL(SAFEID, 0), COUNT(*) FROM ARCHIV WHERE DELETED = 0 "
                                       "GROUP BY IMAGE_ID, IFNULL(SAFEID, 0)");
    QHash<QString, qint64> counts;
    // QHash has no stable order, so the values are kept here in the order the query gave them.
    QStringList order;
    if (q.Open())
        for (; !q.Eof(); q.Next()) {
            const int safeId = static_cast<int>(q.AsInt64(1));
            // Safe id 0 means outside the safes and counts at once. Without a safe list, rows in a
            // safe are left out.
            if (safeId != 0 && !(m_openSafes && m_openSafes->IsSafeOpen(safeId)))
                continue;
            const QString value = q.AsString(0);
            qint64 &count = counts[value];
            // A group holds at least one row, so a zero count means the value is new. This test
            // must come before the addition, or no value would enter the list.
            if (count == 0)
                order.append(value);
            count += q.AsInt64(2);
        }
    QStringList values;
    for (const QString &value : order)
        if (counts.value(value) > 1)
            values.append(value);
    return values;
}

// Counts rows marked deleted too, so a thumbnail that only such a row uses still counts as in use
// and is there if the file comes back.
int TDataBaseHelper::GetImageUseCount(int imageId) const
{
    return CountRows("SELECT COUNT(*) FROM ARCHIV WHERE IMAGE_ID = :IMAGE_ID", {{":IMAGE_ID", imageId}});
}

TDateCountArr TDataBaseHelper::GetDateTree() const
{
    // Every year from the first shooting date to the last, the last included
    // (a catalogue whose only date is 1 January at midnight has that year).
    TDateCountArr years;
    int first = 0;
    int last = 0;
    {
        TDBLocker lock;
        TDbQuery q(*Connection(), "SELECT MIN(EXIFDATETIME), MAX(EXIFDATETIME) FROM ARCHIV "
                                  "WHERE DELETED = 0 AND EXIFDATETIME IS NOT NULL");
        // MIN over no rows still yields one row holding NULL, hence the null test besides the end
        // test.
        if (!q.Open() || q.Eof() || q.IsNull(0))
            return years;
        first = DateTime::ToQDateTime(q.AsFloat(0)).date().year();
        last = DateTime::ToQDateTime(q.AsFloat(1)).date().year();
    }
    // The lock was released with the block above and CountRows takes it again for each year. With
    // dates from 2019 to 2021 and nothing in 2020, the result holds 2019 and 2021; the empty year
    // is passed over.
    for (int year = first; year <= last; ++year) {
        const int count = CountRows("SELECT COUNT(*) FROM ARCHIV WHERE DELETED = 0 "
                                    "AND EXIFDATETIME >= :EXIFDATEBEG AND EXIFDATETIME < :EXIFDATEEND",
                                    {{":EXIFDATEBEG", YearStart(year)}, {":EXIFDATEEND", YearStart(year + 1)}});
        if (count != 0)
            years.append({YearStart(year), count});
    }
    return years;
}

// Only the year of the date matters; the result has one entry for each month of that year with
// pictures, dated on the month's first day.
TDateCountArr TDataBaseHelper::CountByExifDate(TDateTime date) const
{
    TDateCountArr months;
    const int year = DateTime::ToQDateTime(date).date().year();
    for (int month = 1; month <= 12; ++month) {
        const TDateTime begin = DateTime::Encode(year, month, 1);
        // December ends at the next year's start, because there is no month 13 to encode: for 2020
        // the last range runs from 1 December 2020 up to, but not including, 1 January 2021.
        const TDateTime end = month == 12 ? YearStart(year + 1) : DateTime::Encode(year, month + 1, 1);
        const int count = CountRows("SELECT COUNT(*) FROM ARCHIV WHERE DELETED = 0 "
                                    "AND EXIFDATETIME >= :DATEBEG AND EXIFDATETIME < :DATEEND",
                                    {{":DATEBEG", begin}, {":DATEEND", end}});
        if (count != 0)
            months.append({begin, count});
    }
    return months;
}

// The returned Id is a result code, not the row's id: 0 when the row was marked deleted, -1
// otherwise. Other modes, or mode 3 without soft, write nothing and give -1.
TItemStruct TDataBaseHelper::ApplyItemChange(const TItemStruct &item, int mode, bool soft)
{
    TItemStruct result = item;
    result.Id = -1;
    if (mode == 3 && soft && WriteSql("UPDATE ARCHIV SET DELETED = 1 WHERE ID = :ID", {{":ID", item.Id}}))
        result.Id = 0;
    return result;
}

// Look-up and marking share one Write, so the row found is the row marked. A file unknown to the
// catalogue ends the Write as a success, yet the caller gets -1 just as after a failure.
int TDataBaseHelper::MarkFileDeleted(const QString &fullPath)
{
    int id = -1;
    const bool ok = Write([&] {
        id = static_cast<int>(ScalarInt(
            "SELECT ID FROM ARCHIV WHERE FOLDERNAME = :FOLDER AND FILENAME = :FILE",
            {{":FOLDER", IncludeTrailingSlash(WideExtractDir(fullPath))}, {":FILE", WideExtractFileName(fullPath)}}));
        return id == -1 || Execute("UPDATE ARCHIV SET DELETED = 1 WHERE ID = :ID", {{":ID", id}});
    });
    return ok ? id : -1;
}

void TDataBaseHelper::MarkFolderTreeDeleted(const QString &folder)
{
    // Rows already marked are simply marked again. The other overload skips them, because it
    // reports which rows it changed.
    WriteSql("UPDATE ARCHIV SET DELETED = 1 WHERE substr(FOLDERNAME, 1, length(:PREFIX)) = :PREFIX",
             {{":PREFIX", FolderKey(folder)}});
}

// Marks the rows under the folder and gives back their ids. On failure the list is left empty, so
// callers never drop items whose rows were not changed.
void TDataBaseHelper::MarkFolderTreeDeleted(const QString &folder, TIntegerList &ids)
{
    ids.Clear();
    const QString prefix = FolderKey(folder);
    const TFolderHash hash = GetFolderHash(prefix);
    // The same conditions and parameters serve the SELECT and the UPDATE inside one Write, so the
    // ids read are those marked. Change one and the other must follow.
    const TDbParams params = {{":MIN", hash.Min}, {":MAX", hash.Max}, {":PREFIX", prefix}};
    const char *const tree = "FOLDERHASH >= :MIN AND FOLDERHASH <= :MAX "
                             "AND substr(FOLDERNAME, 1, length(:PREFIX)) = :PREFIX AND DELETED = 0";
    std::vector<int> present;
    const bool ok = Write([&] {
        // Starting from an empty list keeps the ids right even if this body is run more than once.
        present.clear();
        {
            // The query lives in its own block so that reading is finished before the UPDATE
            // touches the same rows.
            TDbQuery q(*Connection(), std::string("SELECT ID FROM ARCHIV WHERE ") + tree);
            if (!q.Open(params))
                return false;
            for (; !q.Eof(); q.Next())
                present.push_back(static_cast<int>(q.AsInt64(0)));
            // The loop ends both at the last row and on a read error. Without this test a partial
            // list would be taken for the whole tree.
            if (q.Failed())
                return false;
        }
        return present.empty() || Execute(std::string("UPDATE ARCHIV SET DELETED = 1 WHERE ") + tree, params);
    });
    if (!ok)
        return;
    // Filled only after the Write succeeded.
    for (int id : present)
        ids.Add(id, QString(), 0, false);
}

// Compares the folder's present rows with the files found on disk and marks those missing from the
// list. With rows a.jpg and b.jpg and only a.jpg in files, b.jpg is marked and its id returned. An
// empty files list marks the whole folder, so pass one only when the folder was really read and is
// empty.
void TDataBaseHelper::GetDeletedFileLst(int folderId, const TFileRecArray &files, TIntegerList &ids)
{
    ids.Clear();
    QSet<QString> present;
    present.reserve(static_cast<qsizetype>(files.size()));
    for (const TFileRec &file : files)
        present.insert(file.FullPath);

    std::vector<int> gone;
    {
        TDbQuery q(*Connection(), "SELECT ID, FOLDERNAME, FILENAME FROM ARCHIV WHERE FOLDER_ID = :ID AND DELETED = 0");
        if (!q.Open({{":ID", folderId}}))
            return;
        // The test is exact, letter case included, so FullPath must be spelled as folder with
        // slash plus name.
        for (; !q.Eof(); q.Next())
            if (!present.contains(q.AsString(1) + q.AsString(2)))
                gone.push_back(static_cast<int>(q.AsInt64(0)));
    }
    // An unchanged folder, the usual case in a rescan, costs no write transaction.
    if (gone.empty())
        return;
    // One transaction for the whole folder; a row that fails alone is left
    // present and tried again at the next pass.
    Write([&] {
        for (int id : gone)
            if (Execute("UPDATE ARCHIV SET DELETED = 1 WHERE ID = :ID", {{":ID", id}}))
                ids.Add(id, QString(), 0, false);
        return true;
    });
}

void TDataBaseHelper::DeleteFolderTree(const QString &folder)
{
    // FOLDERS is cleared by a separate write. In the batch the memberships must go first, since
    // their subquery finds them through the ARCHIV rows that the second statement removes.
    const TDbParams prefix{{":PREFIX", FolderKey(folder)}};
    WriteSql("DELETE FROM FOLDERS WHERE substr(NAME, 1, length(:PREFIX)) = :PREFIX", prefix);
    // The memberships go only together with their rows: a row that stays
    // keeps its categories.
    WriteBatch({{"DELETE FROM VIRTUALARCHIV WHERE ARCHIV_ID IN "
                 "(SELECT ID FROM ARCHIV WHERE substr(FOLDERNAME, 1, length(:PREFIX)) = :PREFIX)",
                 prefix},
                {"DELETE FROM ARCHIV WHERE substr(FOLDERNAME, 1, length(:PREFIX)) = :PREFIX", prefix}});
}

// Removes the row for good, unlike the marking methods. All three steps share one Write, and a
// failing one makes the body return false.
void TDataBaseHelper::DeleteItem(int itemId, int imageId)
{
    Write([&] {
        if (!Execute("DELETE FROM ARCHIV WHERE ID = :ID", {{":ID", itemId}}))
            return false;
        // The item's own row is already gone here, so any row found is another user of the
        // thumbnail. DeleteImageIfUnused runs while the row still exists and therefore compares
        // with 1 instead.
        if (!Exists("SELECT ID FROM ARCHIV WHERE IMAGE_ID = :IMAGE_ID", {{":IMAGE_ID", imageId}}) &&
            !Execute("DELETE FROM IMAGES WHERE ID = :ID", {{":ID", imageId}}))
            return false;
        return Execute("DELETE FROM VIRTUALARCHIV WHERE ARCHIV_ID = :ARCHIV_ID", {{":ARCHIV_ID", itemId}});
    });
}

void TDataBaseHelper::SetRating(int itemId, int rating)
{
    WriteSql("UPDATE ARCHIV SET RATING = :RATING WHERE ID = :ID", {{":RATING", rating}, {":ID", itemId}});
}

void TDataBaseHelper::SetSortField(int itemId, double value)
{
    WriteSql("UPDATE ARCHIV SET SORTFIELD = :SORTFIELD WHERE ID = :ID", {{":SORTFIELD", value}, {":ID", itemId}});
}

// Changes the name and the extension derived from it, but not FOLDERNAME, FOLDER_ID or FOLDERHASH,
// so it fits a rename within the same folder and not a move.
void TDataBaseHelper::RenameItem(int itemId, const QString &newFullPath)
{
    const QString name = WideExtractFileName(newFullPath);
    WriteSql("UPDATE ARCHIV SET FILENAME = :FILENAME, FILEEXT = :FILEEXT WHERE ID = :ID",
             {{":FILENAME", name}, {":FILEEXT", UpperExtension(name)}, {":ID", itemId}});
}

bool TDataBaseHelper::SetItemImage(int itemId, int imageId)
{
    return WriteSql("UPDATE ARCHIV SET IMAGE_ID = :IMAGE_ID WHERE ID = :ID", {{":IMAGE_ID", imageId}, {":ID", itemId}});
}

// Thumbnail, safe id, name and size change in one statement, so no reader sees a row with the new
// safe and the old thumbnail. Only the name part of fullPath is used. Mind the argument order:
// height comes before width.
bool TDataBaseHelper::UpdateSafeItem(int itemId, int imageId, const QString &fullPath, int height, int width,
                                     int safeId)
{
    const QString name = WideExtractFileName(fullPath);
    return WriteSql(
        "UPDATE ARCHIV SET IMAGE_ID = :IMAGE_ID, FILENAME = :FILENAME, FILEEXT = :FILEEXT, SAFEID = :SAFEID, "
        "WIDTH = :WIDTH, HEIGHT = :HEIGHT WHERE ID = :ID",
        {{":IMAGE_ID", imageId},
         {":FILENAME", name},
         {":FILEEXT", UpperExtension(name)},
         {":SAFEID", safeId},
         {":WIDTH", width},
         {":HEIGHT", height},
         {":ID", itemId}});
}

// For a move into a safe, item.SafeId must already hold the target safe; for a move out it is
// ignored and 0 is stored. False means a step failed.
bool TDataBaseHelper::MoveItemToSafe(const TItemStruct &item, const QString &password, bool intoSafe,
                                     const QByteArray &newFingerprint)
{
    // Thumbnails of files in a safe are kept enciphered whatever the safe's
    // method, so the row always gets a thumbnail row of its own.
    const int safeId = intoSafe ? item.SafeId : 0;
    // One transaction: the old thumbnail goes only when the row has taken
    // the new one.
    return Write([&] {
        // The row keeps the picture's own size: the view's record holds the
        // size turned for showing (orientation 5 to 8 swaps it), and moving
        // a file into or out of a safe does not turn the picture.
        const TItemStruct row = GetItem(QString(), item.Id, -1);
        // If the row cannot be read, the size from the caller's record is used instead.
        const int width = row.Id == -1 ? item.Width : row.Width;
        const int height = row.Id == -1 ? item.Height : row.Height;
        // The order matters. The copy needs the old thumbnail still there, and DeleteImageIfUnused
        // counts while this row still points to it: 1 user means it is this row and the thumbnail
        // goes, 2 means another file needs it and it stays. Only then is the row repointed.
        const int newImageId = CopyImageForSafe(item.ImageId, password, intoSafe, newFingerprint, safeId);
        return newImageId != -1 && DeleteImageIfUnused(item.ImageId) &&
               UpdateSafeItem(item.Id, newImageId, item.FullPath, height, width, safeId);
    });
}

// Gives an item the fingerprint of its changed contents in one of three ways: take over a
// thumbnail known for that fingerprint, re-key its own, or split off a copy when the thumbnail is
// shared.
void TDataBaseHelper::UpdateItemHash(int itemId, const QByteArray &newFingerprint)
{
    TDBLocker lock;
    const TItemStruct item = GetItem(QString(), itemId, -1);
    if (item.Id == -1)
        return;
    Write([&] {
        // Searched within the safe of the current thumbnail, so an item never takes over one kept
        // for another safe.
        const int known = FindImageIdByHash(newFingerprint, ImageSafeId(item.ImageId));
        if (known != -1 && known != item.ImageId) {
            // The new contents have their thumbnails already: the item takes
            // them, and its old ones go unless another row shows them.
            return DeleteImageIfUnused(item.ImageId) && SetItemImage(itemId, known);
        }
        // With this item as the sole user, the thumbnail row can be re-keyed in place and its id
        // stays valid.
        if (GetImageUseCount(item.ImageId) == 1)
            return SetImageHash(item.ImageId, newFingerprint);
        // Other rows still show the old contents, so the shared row must keep its fingerprint. If
        // the fingerprint did not change at all, CopyImage finds the same row again and the item
        // keeps its id.
        const int newImageId = CopyImage(item.ImageId, newFingerprint);
        return newImageId != -1 && SetItemImage(itemId, newImageId);
    });
}

// --- the scanner's rows -----------------------------------------------------

TFolderItemRef TDataBaseHelper::FindFolderItem(int folderId, const QString &fileName) const
{
    // Finds rows marked deleted as well, and reports that in Deleted; StoreScannedItem relies on
    // this to revive a row instead of adding a second one.
    TDBLocker lock;
    TFolderItemRef ref;
    TDbQuery q(*Connection(), "SELECT ID, IMAGE_ID, DELETED FROM ARCHIV WHERE FOLDER_ID = :FOLDER_ID "
                              "AND FILENAME = :FILENAME LIMIT 1");
    if (q.Open({{":FOLDER_ID", folderId}, {":FILENAME", fileName}}) && !q.Eof()) {
        ref.Id = static_cast<int>(q.AsInt64(0));
        ref.ImageId = static_cast<int>(q.AsInt64(1));
        ref.Deleted = q.AsInt64(2) != 0;
    }
    return ref;
}

// Returns the id of the row that now stands for the file, or -1 on failure. It tries the same name
// in the folder, then a deleted row with the same contents, and only then inserts. It opens no
// Write of its own, so its steps need the caller's to hold together.
qint64 TDataBaseHelper::StoreScannedItem(const TScannedItem &item, bool &updated)
{
    updated = false;
    const QString fileName = WideExtractFileName(item.File.FullPath);
    const TImgInfo &info = item.Info;
    // A file without a shooting date is dated by its last write.
    const TDateTime shot = info.ExifDateTime != 0.0 ? info.ExifDateTime : item.File.DateTime;
    const TFolderItemRef named = FindFolderItem(item.FolderId, fileName);
    if (named.Id != -1) {
        // The same thumbnail id means unchanged contents, and then at most the deletion mark is
        // cleared. A normal rescan of a known file therefore writes nothing.
        if (named.ImageId != item.ImageId) {
            // Other contents under the same name: the row takes all that
            // belongs to the new contents, its size and date included.
            if (!Execute("UPDATE ARCHIV SET IMAGE_ID = :IMAGE_ID, WIDTH = :WIDTH, HEIGHT = :HEIGHT, "
                         "DATETIME = :DATETIME, FILESIZE = :FILESIZE, KEYWORDS = :KEYWORDS, CAMERA = :CAMERA, "
                         "EXIFDATETIME = :EXIFDATETIME, SAFEID = :SAFEID, DELETED = 0 WHERE ID = :ID",
                         {{":IMAGE_ID", item.ImageId},
                          {":WIDTH", info.Width},
                          {":HEIGHT", info.Height},
                          {":DATETIME", item.File.DateTime},
                          {":FILESIZE", item.File.FileSize},
                          {":KEYWORDS", info.Keywords},
                          {":CAMERA", info.Camera},
                          {":EXIFDATETIME", shot},
                          {":SAFEID", item.SafeId},
                          {":ID", named.Id}}))
                return -1;
            // Set only when a known name got other contents; new, revived and moved files leave it
            // false.
            updated = true;
        } else if (named.Deleted && !Execute("UPDATE ARCHIV SET DELETED = 0 WHERE ID = :ID", {{":ID", named.Id}})) {
            return -1;
        }
        return named.Id;
    }
    // The same contents met elsewhere after they vanished: a moved file.
    // Its row comes back with the user's rating, order and categories.
    const qint64 moved = ScalarInt("SELECT ID FROM ARCHIV WHERE IMAGE_ID = :IMAGE_ID AND DELETED = 1 LIMIT 1",
                                   {{":IMAGE_ID", item.ImageId}});
    if (moved != -1) {
        // Whatever depends on the location is rewritten, the folder hash included, or the folder
        // tree queries would look for the file at its old place.
        if (!Execute("UPDATE ARCHIV SET DELETED = 0, FOLDER_ID = :FOLDER_ID, FILENAME = :FILENAME, "
                     "FOLDERNAME = :FOLDERNAME, FILEEXT = :FILEEXT, FOLDERHASH = :FOLDERHASH, SAFEID = :SAFEID "
                     "WHERE ID = :ID",
                     {{":FOLDER_ID", item.FolderId},
                      {":FILENAME", fileName},
                      {":FOLDERNAME", item.Folder},
                      {":FILEEXT", UpperExtension(fileName)},
                      {":FOLDERHASH", GetFolderHash(item.Folder).Min},
                      {":SAFEID", item.SafeId},
                      {":ID", moved}}))
            return -1;
        return moved;
    }
    // Folder must carry its closing slash, as the queries compare FOLDERNAME with FolderKey. The
    // hash stored is the Min of the file's own folder, the value that OpenFolderTreeItems searches
    // by range.
    if (!Execute("INSERT INTO ARCHIV (FOLDER_ID, IMAGE_ID, FILENAME, FOLDERNAME, FILEEXT, DATETIME, "
                 "FOLDERHASH, WIDTH, HEIGHT, FILESIZE, EXIFDATETIME, KEYWORDS, CAMERA, SAFEID, DELETED) "
                 "VALUES (:FOLDER_ID, :IMAGE_ID, :FILENAME, :FOLDERNAME, :FILEEXT, :DATETIME, :FOLDERHASH, "
                 ":WIDTH, :HEIGHT, :FILESIZE, :EXIFDATETIME, :KEYWORDS, :CAMERA, :SAFEID, 0)",
                 {{":FOLDER_ID", item.FolderId},
                  {":IMAGE_ID", item.ImageId},
                  {":FILENAME", fileName},
                  {":FOLDERNAME", item.Folder},
                  {":FILEEXT", UpperExtension(fileName)},
                  {":DATETIME", item.File.DateTime},
                  {":FOLDERHASH", GetFolderHash(item.Folder).Min},
                  {":WIDTH", info.Width},
                  {":HEIGHT", info.Height},
                  {":FILESIZE", item.File.FileSize},
                  {":EXIFDATETIME", shot},
                  {":KEYWORDS", info.Keywords.isEmpty() ? TDbValue() : TDbValue(info.Keywords.toUpper())},
                  {":CAMERA", info.Camera.isEmpty() ? TDbValue() : TDbValue(info.Camera.toUpper())},
                  {":SAFEID", item.SafeId}}))
        return -1;
    return LastInsertId();
}

// --- folders ----------------------------------------------------------------

int TDataBaseHelper::GetFolderId(const QString &folder) const
{
    return static_cast<int>(ScalarInt("SELECT ID FROM FOLDERS WHERE NAME = :NAME", {{":NAME", FolderKey(folder)}}));
}

// Returns the folder's id, adding the folder if needed, or -1 on failure. Known folders are
// answered by the first look-up without a write transaction.
int TDataBaseHelper::GetOrAddFolder(const QString &folder)
{
    const QString name = FolderKey(folder);
    TDBLocker lock;
    const int id = GetFolderId(name);
    if (id != -1)
        return id;
    qint64 newId = -1;
    const bool ok = Write([&] {
        // The other program may have added it since the look-up.
        newId = GetFolderId(name);
        if (newId != -1)
            return true;
        if (!Execute("INSERT INTO FOLDERS (NAME, UPPERNAME, DATETIME) VALUES (:NAME, :UPPERNAME, :DATETIME)",
                     {{":NAME", name}, {":UPPERNAME", name.toUpper()}, {":DATETIME", GetFileModifiedTime(name)}}))
            return false;
        // Must directly follow the INSERT, before another insert on this connection changes the
        // value.
        newId = LastInsertId();
        return true;
    });
    return ok ? static_cast<int>(newId) : -1;
}

// Despite the name it matches a literal prefix, not a LIKE pattern. The folder itself is among the
// results, with ID in column 0 and NAME in column 1; the caller owns the query.
std::unique_ptr<TDbQuery> TDataBaseHelper::OpenFoldersLike(const QString &folder) const
{
    auto q = NewQuery("SELECT ID, NAME FROM FOLDERS WHERE substr(NAME, 1, length(:PREFIX)) = :PREFIX");
    q->Open({{":PREFIX", FolderKey(folder)}});
    return q;
}

void TDataBaseHelper::SetFolderScanned(int folderId)
{
    // A folder that was scanned before costs no write.
    if (Exists("SELECT ID FROM FOLDERS WHERE ID = :ID AND ISSCANNED = 1", {{":ID", folderId}}))
        return;
    WriteSql("UPDATE FOLDERS SET ISSCANNED = 1 WHERE ID = :ID", {{":ID", folderId}});
}

// --- thumbnails -------------------------------------------------------------

int TDataBaseHelper::FindImageIdByHash(const QByteArray &fingerprint, int safeId) const
{
    TDBLocker lock;
    // Gives -1 when this safe has no thumbnail for these contents, even if they are known outside
    // it or in another safe.
    return static_cast<int>(ScalarInt(k_FindImageSql, ImageKey(fingerprint, safeId)));
}

int TDataBaseHelper::ImageSafeId(int imageId) const
{
    // A thumbnail without a safe and an unknown image id both give 0.
    return static_cast<int>(ScalarInt("SELECT IFNULL(SAFEID, 0) FROM IMAGES WHERE ID = :ID", {{":ID", imageId}}, 0));
}

// Returns the id of the thumbnail row for this fingerprint and safe, or -1 on failure. If one
// exists it is kept and the given pictures are ignored. The blobs are stored as they come, so for
// a safe they must be enciphered beforehand.
int TDataBaseHelper::StoreImage(const QByteArray &fingerprint, int safeId, const QByteArray &icon,
                                const QByteArray &thumbnail, const TDbValue &modified)
{
    qint64 id = -1;
    const bool ok = Write([&] {
        // The other program may have stored these contents meanwhile.
        id = ScalarInt(k_FindImageSql, ImageKey(fingerprint, safeId));
        if (id != -1)
            return true;
        if (!Execute("INSERT INTO IMAGES (HASHCODE, SAFEID, ICON, THUMBNAIL, MODIFIED) "
                     "VALUES (:HASHCODE, :SAFEID, :ICON, :THUMBNAIL, :MODIFIED)",
                     {{":HASHCODE", TDbValue::Text(fingerprint)},
                      {":SAFEID", safeId},
                      {":ICON", TDbValue::Blob(icon)},
                      {":THUMBNAIL", TDbValue::Blob(thumbnail)},
                      {":MODIFIED", modified}}))
            return false;
        id = LastInsertId();
        return true;
    });
    return ok ? static_cast<int>(id) : -1;
}

// Kind 0 is the icon, any other value the thumbnail. No value means not available, such as a
// closed safe, a missing row or failed deciphering; a row whose picture is empty gives an empty
// array outside the safes.
std::optional<QByteArray> TDataBaseHelper::LoadImageBlob(int imageId, int kind, int safeId, TReadLock readLock) const
{
    TSafeRec safe;
    if (safeId != 0) {
        if (!m_openSafes)
            return std::nullopt;
        // The safe is checked before the database is read, so a closed safe costs no query. Its
        // password is needed again below.
        safe = m_openSafes->GetOpenSafe(safeId);
        if (safe.Id == -1)
            return std::nullopt;
        // For safes with a method above 1 the icon is refused and only the thumbnail is given out.
        if (kind == 0 && safe.Method > 1)
            return std::nullopt;
    }
    QByteArray blob;
    {
        // The optional lets the caller decide whether the program lock is held for the read. The
        // block ends it before the deciphering, which needs no database and should not hold up
        // other threads.
        std::optional<TDBLocker> lock;
        if (readLock == TReadLock::Program)
            lock.emplace();
        TDbQuery q(*Connection(), kind == 0 ? "SELECT ICON FROM IMAGES WHERE ID = :ID"
                                            : "SELECT THUMBNAIL FROM IMAGES WHERE ID = :ID");
        if (!q.Open({{":ID", imageId}}) || q.Eof())
            return std::nullopt;
        blob = q.AsBlob(0);
    }
    if (safeId == 0)
        return blob;
    QByteArray plain;
    TEncHelper enc;
    if (!enc.DecipherThumbnail(blob, safe.Password, plain))
        return std::nullopt;
    return plain;
}

// Common part of the two copy methods. True means newId names a thumbnail row for the new
// fingerprint, whether found or made. Without a safeId the copy stays in the source's safe, and
// without a transform the pictures are taken over unchanged.
bool TDataBaseHelper::InsertImageCopy(int imageId, const QByteArray &newFingerprint, std::optional<int> safeId,
                                      const std::function<bool(QByteArray &)> &transform, int &newId)
{
    newId = -1;
    TDBLocker lock;
    QByteArray icon;
    QByteArray thumbnail;
    TDbValue modified;
    int sourceSafe = 0;
    {
        TDbQuery q(*Connection(), "SELECT THUMBNAIL, ICON, MODIFIED, IFNULL(SAFEID, 0) FROM IMAGES WHERE ID = :ID");
        if (!q.Open({{":ID", imageId}}) || q.Eof())
            return false;
        thumbnail = q.AsBlob(0);
        icon = q.AsBlob(1);
        modified = q.Value(2);
        sourceSafe = static_cast<int>(q.AsInt64(3));
    }
    // For a source in safe 3, no safeId gives 3, while an explicit 0 gives 0, outside the safes;
    // hence an optional and not a marker number.
    const int targetSafe = safeId.value_or(sourceSafe);
    // Thumbnails of these contents for that safe are there already.
    newId = FindImageIdByHash(newFingerprint, targetSafe);
    // Checked before the transform, so no picture is enciphered or deciphered for a row that
    // already exists.
    if (newId != -1)
        return true;
    // Nothing is stored unless both pictures convert; newId is still -1 from the look-up.
    if (transform && (!transform(thumbnail) || !transform(icon)))
        return false;
    // The copy keeps the time of the file its pictures were made from.
    newId = StoreImage(newFingerprint, targetSafe, icon, thumbnail, modified);
    return newId != -1;
}

// The copy stays in the same safe, so enciphered pictures stay readable with the same password and
// need no conversion.
int TDataBaseHelper::CopyImage(int imageId, const QByteArray &newFingerprint)
{
    int newId = -1;
    InsertImageCopy(imageId, newFingerprint, std::nullopt, nullptr, newId);
    return newId;
}

// With encipher set, plain pictures are enciphered for the safe; otherwise enciphered ones are
// made plain. The password is that of the safe entered or left. Returns -1 when the source is
// missing or a picture cannot be converted.
int TDataBaseHelper::CopyImageForSafe(int imageId, const QString &password, bool encipher,
                                      const QByteArray &newFingerprint, int safeId)
{
    TEncHelper enc;
    int newId = -1;
    InsertImageCopy(
        imageId, newFingerprint, safeId,
        [&](QByteArray &blob) {
            // A missing icon or thumbnail stays missing in the copy and does not make it fail.
            if (blob.isEmpty())
                return true;
            QByteArray out;
            const bool ok =
                encipher ? enc.EncipherThumbnail(blob, password, out) : enc.DecipherThumbnail(blob, password, out);
            blob = out;
            return ok;
        },
        newId);
    return newId;
}

// Changes the fingerprint for every item sharing this thumbnail, so UpdateItemHash calls it only
// when there is a single user.
bool TDataBaseHelper::SetImageHash(int imageId, const QByteArray &fingerprint)
{
    return WriteSql("UPDATE IMAGES SET HASHCODE = :HASHCODE WHERE ID = :ID",
                    {{":HASHCODE", TDbValue::Text(fingerprint)}, {":ID", imageId}});
}

// Meant to be called while the row being changed still points to the thumbnail, so one user counts
// as unused. Called after repointing, it would delete a thumbnail that one other file still needs.
// Keeping a shared one is a success too.
bool TDataBaseHelper::DeleteImageIfUnused(int imageId)
{
    return Write([&] {
        if (ScalarInt("SELECT COUNT(*) FROM ARCHIV WHERE IMAGE_ID = :IMAGE_ID", {{":IMAGE_ID", imageId}}, 0) > 1)
            return true;
        return Execute("DELETE FROM IMAGES WHERE ID = :ID", {{":ID", imageId}});
    });
}

// --- exclusions -------------------------------------------------------------

bool IsPathExcluded(const QString &path, const QStringList &excluded)
{
    // A folder entry matches with exact letter case and whole folder names: "/usr" excludes
    // "/usr/lib/x" but not "/usr2/x". A folder's own path must end in a slash to match its entry.
    if (excluded.isEmpty())
        return false;
    QString upper;
    for (const QString &entry : excluded) {
        // "*CACHE*" has 7 characters, and the middle 5, "CACHE", are searched for anywhere in the
        // path. "**" leaves nothing and is passed over, since an empty text would be contained in
        // any path.
        if (entry.size() >= 2 && entry.startsWith(QLatin1Char('*'))) {
            // A pattern is the user's text: matched without regard to case.
            if (upper.isNull())
                upper = path.toUpper();
            const QString inner = entry.mid(1, entry.size() - 2).toUpper();
            if (!inner.isEmpty() && upper.contains(inner))
                return true;
        } else if (!entry.isEmpty() && path.startsWith(IncludeTrailingSlash(entry))) {
            return true;
        }
    }
    return false;
}

QStringList DefaultExcludedFolders(const QString &homeFolder)
{
    // The slash lets the names below be appended directly, giving "/home/x/.cache/" for "/home/x".
    // The two patterns reach further than the folders: "/home/x/Geocaches/" is excluded too, as it
    // contains CACHE in capitals.
    const QString home = IncludeTrailingSlash(homeFolder);
    return {QStringLiteral("/proc/"), QStringLiteral("/sys/"), QStringLiteral("/dev/"),
            // Not all of /run: removable volumes are mounted under /run/media.
            QStringLiteral("/run/user/"), QStringLiteral("/run/lock/"), QStringLiteral("/boot/"),
            QStringLiteral("/usr/"), QStringLiteral("/etc/"), QStringLiteral("/var/"), QStringLiteral("/opt/"),
            QStringLiteral("/snap/"), QStringLiteral("/tmp/"), home + QStringLiteral(".cache/"),
            home + QStringLiteral(".local/share/Trash/"), home + QStringLiteral(".config/"), QStringLiteral("*CACHE*"),
            QStringLiteral("*TRASH*")};
}

} // namespace korvane
