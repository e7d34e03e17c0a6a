// Categories, category pictures, safes and excluded folders of TDataBaseHelper.

#include "database/DataBaseHelper.h"

#include "database/DbQuery.h"
#include "safes/Fingerprint.h"
#include "shared/MultiLang.h"
#include "shared/ZQFileUtils.h"
#include "shared/zqSync.h"

namespace korvane {

namespace {

// Brings a category path to the form that FULLPATH holds: "Travel/Sea//" becomes "Travel/Sea", and
// "/" alone becomes empty. Paths are compared exactly, so each method that stores or looks up a
// category path passes it through here first; otherwise the same category with and without a
// trailing separator would count as two.
QString WithoutTrailingSeparator(QString path)
{
    path = RemoveNullChars(path);
    while (path.endsWith(TDataBaseHelper::k_CategorySeparator))
        path.chop(1);
    return path;
}

// "Travel/Sea" gives "Sea", and a path without a separator is its own last component. The path
// must have lost its trailing separator already, since "Travel/Sea/" would give an empty name.
QString LastComponent(const QString &path)
{
    const qsizetype at = path.lastIndexOf(TDataBaseHelper::k_CategorySeparator);
    return at < 0 ? path : path.mid(at + 1);
}

// The leading star alone decides. It settles both how an entry is stored (no trailing "/" is
// added) and how it is compared (letter case ignored).
bool IsPattern(const QString &name)
{
    return name.startsWith(QLatin1Char('*'));
}

// A folder entry keeps its trailing "/", a pattern stays as typed.
QString ExclusionEntry(const QString &name)
{
    return IsPattern(name) ? name : IncludeTrailingSlash(name);
}

// The query must stand on a row. Columns are read by name, so the callers can use SELECT *
// whatever the order of the columns in SAFES.
void ReadSafe(const TDbQuery &q, TSafeInfo &info)
{
    info.Id = static_cast<int>(q.AsInt64("ID"));
    info.Name = q.AsString("NAME");
    info.EncryptType = static_cast<uint8_t>(q.AsInt64("ENCRYPTTYPE"));
    info.Visible = q.AsBoolean("VISIBLE");
    info.PasswordHash = q.AsUtf8("PASSWORDHASH");
    info.WithRecovery = q.AsBoolean("WITHRECOVERY");
    info.Email = q.AsString("EMAIL");
}

} // namespace

// --- categories -------------------------------------------------------------

int TDataBaseHelper::AddVirtualFolder(int parentId, const QString &name, const QString &fullPath)
{
    // Filled inside the transaction and read after it, so it may hold the id of a row that was
    // rolled back. Only the result of Write tells whether it counts.
    qint64 id = 0;
    const bool ok = Write([&] {
        if (!Execute("INSERT INTO VIRTUALFOLDERS (PARENT_ID, NAME, FULLPATH, ICON_ID) "
                     "VALUES (:PARENT_ID, :NAME, :FULLPATH, -1)",
                     {{":PARENT_ID", parentId}, {":NAME", name}, {":FULLPATH", WithoutTrailingSeparator(fullPath)}}))
            return false;
        // Must be read before any other insert on this connection. The sort key is derived from
        // it, which is why the row is inserted first and updated afterwards.
        id = LastInsertId();
        // A new category sorts after its older siblings.
        return Execute("UPDATE VIRTUALFOLDERS SET SORT_ID = ID WHERE ID = :ID", {{":ID", id}});
    });
    return ok ? static_cast<int>(id) : 0;
}

std::unique_ptr<TDbQuery> TDataBaseHelper::OpenVirtualFolders(int id, bool includeSelf) const
{
    // With includeSelf the category's own row is sorted by SORT_ID among its children, so a caller
    // has to recognise it by its ID and not by its position.
    auto q = NewQuery(includeSelf ? "SELECT ID, PARENT_ID, ICON_ID, NAME, FULLPATH FROM VIRTUALFOLDERS "
                                    "WHERE PARENT_ID = :ID OR ID = :ID ORDER BY SORT_ID"
                                  : "SELECT ID, PARENT_ID, ICON_ID, NAME, FULLPATH FROM VIRTUALFOLDERS "
                                    "WHERE PARENT_ID = :ID ORDER BY SORT_ID");
    q->Open({{":ID", id}});
    return q;
}

bool TDataBaseHelper::HasVirtualSubfolders(int id) const
{
    return Exists("SELECT ID FROM VIRTUALFOLDERS WHERE PARENT_ID = :ID", {{":ID", id}});
}

bool TDataBaseHelper::DeleteVirtualFolder(int id)
{
    return WriteSql("DELETE FROM VIRTUALFOLDERS WHERE ID = :ID", {{":ID", id}});
}

TVirtualFolderRef TDataBaseHelper::GetVirtualFolderByPath(const QString &fullPath) const
{
    TVirtualFolderRef ref;
    TDbQuery q(*Connection(), "SELECT ID, PARENT_ID, ICON_ID FROM VIRTUALFOLDERS WHERE FULLPATH = :FULLPATH");
    // A failed query and an unknown path look alike to the caller: ref keeps its defaults, with Id
    // -1.
    if (q.Open({{":FULLPATH", WithoutTrailingSeparator(fullPath)}}) && !q.Eof()) {
        ref.Id = static_cast<int>(q.AsInt64(0));
        ref.ParentId = static_cast<int>(q.AsInt64(1));
        ref.IconId = static_cast<int>(q.AsInt64(2));
    }
    return ref;
}

TNameStruct TDataBaseHelper::GetVirtualFolderName(int id) const
{
    // The root has no row to read. Both fields get the language key, not the translated text, so
    // whoever displays the name has to translate it.
    if (id == 0)
        return {QLatin1String(k_AlbumsRootKey), QLatin1String(k_AlbumsRootKey)};
    TDbQuery q(*Connection(), "SELECT NAME, FULLPATH FROM VIRTUALFOLDERS WHERE ID = :ID");
    if (!q.Open({{":ID", id}}) || q.Eof())
        return {QStringLiteral("err name"), QStringLiteral("err name")};
    return {q.AsString(0), q.AsString(1)};
}

QString TDataBaseHelper::GetVirtualFolderPath(int id) const
{
    // Id 0 gets no special treatment here, unlike in GetVirtualFolderName: the root has no row, so
    // no path is found for it.
    return ScalarText("SELECT FULLPATH FROM VIRTUALFOLDERS WHERE ID = :ID", {{":ID", id}});
}

int TDataBaseHelper::GetVirtualFolderParent(int id) const
{
    return static_cast<int>(ScalarInt("SELECT PARENT_ID FROM VIRTUALFOLDERS WHERE ID = :ID", {{":ID", id}}));
}

QStringList TDataBaseHelper::GetVirtualFolderChildPaths(int id) const
{
    // Only direct children, read out completely before returning, so the caller can move or rename
    // categories while it walks the list without a query still being open on the table.
    QStringList paths;
    TDbQuery q(*Connection(), "SELECT FULLPATH FROM VIRTUALFOLDERS WHERE PARENT_ID = :ID ORDER BY SORT_ID");
    if (q.Open({{":ID", id}}))
        for (; !q.Eof(); q.Next())
            paths.append(q.AsString(0));
    return paths;
}

bool TDataBaseHelper::MoveVirtualFolder(int id, int newParentId, const QString &newFullPath)
{
    // The name is taken from the path, so NAME and FULLPATH cannot disagree: "Travel/Sea/" is
    // stored as path "Travel/Sea" and name "Sea". SORT_ID is left alone, so the category keeps its
    // old sort key among its new siblings. Paths of subcategories keep the old prefix until each
    // of them is moved by a call of its own.
    const QString path = WithoutTrailingSeparator(newFullPath);
    return WriteSql(
        "UPDATE VIRTUALFOLDERS SET PARENT_ID = :PARENT_ID, FULLPATH = :FULLPATH, NAME = :NAME WHERE ID = :ID",
        {{":PARENT_ID", newParentId}, {":FULLPATH", path}, {":NAME", LastComponent(path)}, {":ID", id}});
}

void TDataBaseHelper::RenameVirtualFolder(int id, const QString &oldFullPath, const QString &newName)
{
    // oldFullPath must be the path now stored for the category. Rows are selected by path and not
    // by id, so with an outdated path nothing matches and the category keeps its name.
    const QString oldPath = WithoutTrailingSeparator(oldFullPath);
    const qsizetype cut = oldPath.lastIndexOf(k_CategorySeparator);
    // Keeps the parent's part with its separator: for "Travel/Sea" renamed to "Coast", cut is 6,
    // left(7) is "Travel/" and the new path is "Travel/Coast". A first-level category without a
    // separator simply becomes the new name.
    const QString newPath = (cut < 0 ? QString() : oldPath.left(cut + 1)) + newName;
    const QString subtree = oldPath + k_CategorySeparator;

    struct TRow
    {
        qint64 Id;
        QString FullPath;
    };
    // All rows are collected first and the query goes out of scope before the first update, so the
    // table is not changed under a running read. Reading and updating share one Write, so no other
    // writer can change the paths in between.
    std::vector<TRow> rows;
    Write([&] {
        {
            TDbQuery q(*Connection(), "SELECT ID, FULLPATH FROM VIRTUALFOLDERS");
            if (!q.Open())
                return false;
            for (; !q.Eof(); q.Next())
                rows.push_back({q.AsInt64(0), q.AsString(1)});
            // A read that broke off must not pass for a complete list, or some subcategories would
            // keep the old path while their parent has the new one.
            if (q.Failed())
                return false;
        }
        for (const TRow &row : rows) {
            // The category itself and the categories below it; a sibling whose
            // name merely begins alike ("Seaside" beside "Sea") is not touched,
            // nor one whose name differs only in letter case ("SEA"): paths
            // name categories exactly everywhere else too.
            const bool self = row.FullPath == oldPath;
            if (!self && !row.FullPath.startsWith(subtree))
                continue;
            // Swaps the prefix and keeps the rest: with "Travel/Sea" (10 characters) renamed to
            // "Travel/Coast", the row "Travel/Sea/2008" contributes "/2008" and becomes
            // "Travel/Coast/2008". For the category itself the rest is empty.
            const QString path = newPath + row.FullPath.mid(oldPath.size());
            // Only the renamed category gets a new NAME; those below it keep theirs, as only the
            // front of their path changed.
            if (row.Id == id) {
                if (!Execute("UPDATE VIRTUALFOLDERS SET NAME = :NAME, FULLPATH = :FULLPATH WHERE ID = :ID",
                             {{":NAME", newName}, {":FULLPATH", path}, {":ID", row.Id}}))
                    return false;
            } else if (!Execute("UPDATE VIRTUALFOLDERS SET FULLPATH = :FULLPATH WHERE ID = :ID",
                                {{":FULLPATH", path}, {":ID", row.Id}})) {
                return false;
            }
        }
        return true;
    });
}

// --- category memberships ---------------------------------------------------

int TDataBaseHelper::AddItemToVirtualFolder(const QString &filePath, const QString &categoryPath, int categoryId,
                                            int itemId)
{
    // With both ids given as -1, GetItem searches by path.
    if (itemId == -1)
        itemId = GetItem(filePath, -1, -1).Id;
    if (categoryId == -1)
        categoryId = GetVirtualFolderByPath(categoryPath).Id;
    if (itemId == -1 || categoryId == -1)
        return -1;
    if (!IsItemInVirtualFolder(categoryId, itemId))
        WriteSql("INSERT INTO VIRTUALARCHIV (VIRTUAL_ID, ARCHIV_ID) VALUES (:VIRTUAL_ID, :ARCHIV_ID)",
                 {{":VIRTUAL_ID", categoryId}, {":ARCHIV_ID", itemId}});
    // Read back by category and item instead of taking the last insert id. This gives the right
    // answer for an existing member too, and -1 when the insert failed.
    return GetVirtualItemId(categoryId, itemId);
}

bool TDataBaseHelper::IsItemInVirtualFolder(int categoryId, int itemId) const
{
    return Exists("SELECT ID FROM VIRTUALARCHIV WHERE VIRTUAL_ID = :VIRTUAL_ID AND ARCHIV_ID = :ARCHIV_ID",
                  {{":VIRTUAL_ID", categoryId}, {":ARCHIV_ID", itemId}});
}

int TDataBaseHelper::GetVirtualItemId(int categoryId, int itemId) const
{
    TDBLocker lock;
    return static_cast<int>(ScalarInt("SELECT ID FROM VIRTUALARCHIV WHERE VIRTUAL_ID = :VIRTUAL_ID "
                                      "AND ARCHIV_ID = :ARCHIV_ID",
                                      {{":VIRTUAL_ID", categoryId}, {":ARCHIV_ID", itemId}}));
}

TItemStruct TDataBaseHelper::GetVirtualItem(int membershipId) const
{
    // The fields describe the item as seen in its category: FolderId, FolderName and ParentId come
    // from the category, VirtualId is the membership and Id the catalogue row. The inner joins
    // find nothing when the item or the category is gone, and Id then stays -1. Rows marked
    // deleted are not filtered out.
    TItemStruct item;
    item.Id = -1;
    TDbQuery q(*Connection(),
               "SELECT a.ARCHIV_ID ID, c.ID FOLDER_ID, a.ID VARCHIV_ID, b.IMAGE_ID, b.FILENAME, c.NAME VNAME, "
               "c.FULLPATH VFULLPATH, c.PARENT_ID, b.DATETIME, b.WIDTH, b.HEIGHT, b.FILESIZE, b.EXIFDATETIME, "
               "b.KEYWORDS, b.CAMERA, b.RATING, b.SAFEID FROM VIRTUALARCHIV a "
               "INNER JOIN ARCHIV b ON (a.ARCHIV_ID = b.ID) INNER JOIN VIRTUALFOLDERS c ON (a.VIRTUAL_ID = c.ID) "
               "WHERE a.ID = :ID");
    if (!q.Open({{":ID", membershipId}}) || q.Eof())
        return item;
    item.Id = q.AsInteger("ID");
    item.FolderId = q.AsInteger("FOLDER_ID");
    item.VirtualId = q.AsInteger("VARCHIV_ID");
    item.ImageId = q.AsInteger("IMAGE_ID");
    item.FileName = q.AsString("FILENAME");
    item.FolderName = q.AsString("VNAME");
    // A path inside the albums, not on disk: "a.jpg" in "Travel/Sea" gives "Travel/Sea/a.jpg".
    item.FullPath = q.AsString("VFULLPATH") + k_CategorySeparator + item.FileName;
    item.ParentId = q.AsInteger("PARENT_ID");
    item.DateTime = q.AsDateTime("DATETIME");
    item.Width = q.AsInteger("WIDTH");
    item.Height = q.AsInteger("HEIGHT");
    item.FileSize = q.AsInteger("FILESIZE");
    item.ExifDateTime = q.AsDateTime("EXIFDATETIME");
    item.Keywords = q.AsString("KEYWORDS");
    item.Camera = q.AsString("CAMERA");
    item.Rating = static_cast<int16_t>(q.AsInteger("RATING"));
    item.SafeId = q.AsInteger("SAFEID");
    return item;
}

void TDataBaseHelper::DeleteVirtualItem(int membershipId)
{
    WriteSql("DELETE FROM VIRTUALARCHIV WHERE ID = :ID", {{":ID", membershipId}});
}

QStringList TDataBaseHelper::GetVirtualFolderItemList(const QString &categoryPath) const
{
    // The category and its subcategories: its own path, or its path and the
    // separator as a literal prefix.
    const QString path = WithoutTrailingSeparator(categoryPath);
    QStringList items;
    // Each row is one ready string, such as "Travel/Sea/a.jpg;12;40" for item 12 and membership
    // 40. The ids are the last two fields, so splitting from the right also copes with a ";" in a
    // file name. An item that belongs to several of the selected categories is listed once for
    // each. Comparing with substr instead of LIKE keeps "%" and "_" in category names literal.
    TDbQuery q(*Connection(),
               "SELECT c.FULLPATH || :SEP || b.FILENAME || ';' || b.ID || ';' || a.ID FROM VIRTUALARCHIV a "
               "INNER JOIN ARCHIV b ON (a.ARCHIV_ID = b.ID) INNER JOIN VIRTUALFOLDERS c ON (a.VIRTUAL_ID = c.ID) "
               "WHERE (c.FULLPATH = :PATH OR substr(c.FULLPATH, 1, length(:SUBTREE)) = :SUBTREE) AND b.DELETED = 0");
    if (q.Open({{":SEP", QString(k_CategorySeparator)}, {":PATH", path}, {":SUBTREE", path + k_CategorySeparator}}))
        for (; !q.Eof(); q.Next())
            items.append(q.AsString(0));
    return items;
}

void TDataBaseHelper::CopyVirtualFolderItems(int sourceId, int targetId)
{
    // The members are gathered and the query is closed before the first insert, because the
    // inserts go into the table being read. With the same source and target, an open query could
    // otherwise meet its own new rows.
    std::vector<qint64> members;
    {
        TDbQuery q(*Connection(), "SELECT ARCHIV_ID FROM VIRTUALARCHIV WHERE VIRTUAL_ID = :ID");
        if (!q.Open({{":ID", sourceId}}))
            return;
        for (; !q.Eof(); q.Next())
            members.push_back(q.AsInt64(0));
    }
    for (qint64 member : members)
        WriteSql("INSERT INTO VIRTUALARCHIV (VIRTUAL_ID, ARCHIV_ID) VALUES (:VIRTUAL_ID, :ARCHIV_ID)",
                 {{":VIRTUAL_ID", targetId}, {":ARCHIV_ID", member}});
}

// --- category pictures ------------------------------------------------------

std::unique_ptr<TDbQuery> TDataBaseHelper::OpenIcons() const
{
    TDBLocker lock;
    auto q = NewQuery("SELECT ID, BITMAP, TYPE FROM ICONS");
    q->Open();
    return q;
}

int TDataBaseHelper::AddVirtualFolderIcon(int categoryId, const QByteArray &picture)
{
    qint64 id = 0;
    // The picture goes in first because the category needs its id. Both steps share one
    // transaction, so a failed update leaves no picture without a category behind.
    const bool ok = Write([&] {
        if (!Execute("INSERT INTO ICONS (BITMAP, TYPE) VALUES (:BITMAP, 'VIRT')",
                     {{":BITMAP", TDbValue::Blob(picture)}}))
            return false;
        id = LastInsertId();
        return Execute("UPDATE VIRTUALFOLDERS SET ICON_ID = :ICON_ID WHERE ID = :ID",
                       {{":ICON_ID", id}, {":ID", categoryId}});
    });
    // id is already set when the second statement fails, so ok has to decide.
    return ok ? static_cast<int>(id) : 0;
}

// --- safes ------------------------------------------------------------------

bool TDataBaseHelper::GetSafeByPassword(const QString &password, TSafeInfo &info) const
{
    // Hashed before the lock is taken, so the lock covers only the read.
    const QByteArray hash = PasswordHash(password);
    TDBLocker lock;
    TDbQuery q(*Connection(), "SELECT * FROM SAFES WHERE PASSWORDHASH = :PASSWORD");
    // The hash is bound as text, just as AddFoundSafe stores it, so text is compared with text.
    if (!q.Open({{":PASSWORD", TDbValue::Text(hash)}}) || q.Eof())
        return false;
    ReadSafe(q, info);
    info.PasswordHash = hash;
    return true;
}

bool TDataBaseHelper::GetSafeById(int id, TSafeInfo &info) const
{
    TDBLocker lock;
    TDbQuery q(*Connection(), "SELECT * FROM SAFES WHERE ID = :ID");
    if (!q.Open({{":ID", id}}) || q.Eof())
        return false;
    ReadSafe(q, info);
    return true;
}

bool TDataBaseHelper::GetSafePasswordHash(int id, const QString &password) const
{
    TDBLocker lock;
    TDbQuery q(*Connection(), "SELECT PASSWORDHASH FROM SAFES WHERE ID = :ID");
    // Answers only whether the password fits; the stored hash is not handed out. The order of the
    // tests matters, as the column may be read only when there is a row. An unknown safe and a
    // wrong password both give false.
    return q.Open({{":ID", id}}) && !q.Eof() && q.AsUtf8("PASSWORDHASH") == PasswordHash(password);
}

int TDataBaseHelper::AddFoundSafe(const QByteArray &passwordHash, int method, bool &isNew)
{
    // Look-up and insert in one short transaction of their own, ended here:
    // the caller may ask the user for the password next, and nothing may keep
    // the catalogue locked across that prompt.
    isNew = false;
    qint64 id = -1;
    const QString namePrefix = LangText(QStringLiteral("text_auto_safe"));
    // A known safe costs a read only: the scanner asks for every file of a
    // closed safe.
    id = ScalarInt("SELECT ID FROM SAFES WHERE PASSWORDHASH = :HASH", {{":HASH", TDbValue::Text(passwordHash)}});
    if (id != -1)
        return static_cast<int>(id);
    const bool ok = Write([&] {
        // Asked again under the lock: another thread may have added the same safe since the first
        // look-up, and a second row for one password hash must not arise. When it is found now,
        // the transaction ends without a change and isNew stays false.
        id = ScalarInt("SELECT ID FROM SAFES WHERE PASSWORDHASH = :HASH", {{":HASH", TDbValue::Text(passwordHash)}});
        if (id != -1)
            return true;
        if (!Execute("INSERT INTO SAFES (ENCRYPTTYPE, VISIBLE, PASSWORDHASH) VALUES (:METHOD, 1, :HASH)",
                     {{":METHOD", method}, {":HASH", TDbValue::Text(passwordHash)}}))
            return false;
        // The default name contains the row's id, so the row must exist before it can be named: id
        // 7 gives the translated prefix followed by " #7".
        id = LastInsertId();
        isNew = true;
        return Execute("UPDATE SAFES SET NAME = :NAME WHERE ID = :ID",
                       {{":NAME", namePrefix + QStringLiteral(" #") + QString::number(id)}, {":ID", id}});
    });
    // When naming fails after the insert, the row is rolled back but id and isNew are already set.
    // Both must be discarded, or the caller would work with a safe that does not exist.
    if (!ok) {
        isNew = false;
        return -1;
    }
    return static_cast<int>(id);
}

bool TDataBaseHelper::DeleteSafe(int id)
{
    // Kept apart from the result of Write: a refusal returns true from the transaction, as there
    // is nothing to roll back, yet the method must answer false.
    bool deleted = false;
    Write([&] {
        // Checked in the same transaction as the delete, so no file can enter the safe in between.
        // Rows marked deleted count as well, since they still refer to the safe.
        if (Exists("SELECT ID FROM ARCHIV WHERE SAFEID = :SAFEID", {{":SAFEID", id}}))
            return true;
        deleted = Execute("DELETE FROM SAFES WHERE ID = :ID", {{":ID", id}});
        return deleted;
    });
    return deleted;
}

// --- folders excluded from scanning -----------------------------------------

void TDataBaseHelper::GetNotScannedFolders(QStringList &list, bool upperCase) const
{
    TFolderListsLocker lock;
    TDbQuery q(*Connection(), "SELECT NAME FROM NOTSCANNFOLDERS");
    // Entries are appended, so whatever the caller already has in the list stays.
    if (q.Open())
        for (; !q.Eof(); q.Next())
            list.append(upperCase ? q.AsString(0).toUpper() : q.AsString(0));
}

void TDataBaseHelper::AddNotScannedFolder(const QString &name)
{
    const QString entry = ExclusionEntry(name);
    // A lone star is a pattern without any text to look for, so it is not stored.
    if (entry == QLatin1String("*") || entry.isEmpty())
        return;
    Write([&] {
        // Paths are compared exactly; a pattern is the user's text and is
        // the same pattern in any letter case.
        const TDbParams params{{":NAME", entry}};
        // "*Temp*" and "*TEMP*" are one entry, while "/a/Photos/" and "/a/photos/" are two. The
        // check and the insert share one transaction, which keeps two callers from adding the same
        // entry.
        bool present = false;
        if (IsPattern(entry))
            present = Exists("SELECT NAME FROM NOTSCANNFOLDERS WHERE UPPER(NAME) = UPPER(:NAME)", params);
        else
            present = Exists("SELECT NAME FROM NOTSCANNFOLDERS WHERE NAME = :NAME", params);
        // An entry that is already there counts as success, and the insert is skipped.
        return present || Execute("INSERT INTO NOTSCANNFOLDERS (NAME) VALUES (:NAME)", {{":NAME", entry}});
    });
}

void TDataBaseHelper::DeleteNotScannedFolder(const QString &name)
{
    // Brought to the stored form as in AddNotScannedFolder, so "/a/Photos" removes the entry
    // "/a/Photos/". The comparisons below must follow the same rules as there, or an entry could
    // be added but not removed.
    const QString entry = ExclusionEntry(name);
    if (IsPattern(entry))
        WriteSql("DELETE FROM NOTSCANNFOLDERS WHERE UPPER(NAME) = UPPER(:NAME)", {{":NAME", entry}});
    else
        WriteSql("DELETE FROM NOTSCANNFOLDERS WHERE NAME = :NAME", {{":NAME", entry}});
}

// For "/a/b/c" the path compared is "/a/b/c/". The entry "/a/b/" has 5 characters and equals the
// first 5 of it, so it goes; "/a/bc/" differs and stays. An entry "/" is a parent of every
// absolute path and goes too. Patterns are spared, even when their text occurs in the folder's
// path, and the length test keeps an empty name from counting as a prefix.
void TDataBaseHelper::DeleteNotScannedParents(const QString &folder)
{
    // Entries that are the folder or a folder above it: the entry (with its
    // trailing "/") is a literal prefix of the folder's path.
    WriteSql("DELETE FROM NOTSCANNFOLDERS WHERE substr(NAME, 1, 1) <> '*' AND length(NAME) > 0 "
             "AND substr(:NAME, 1, length(NAME)) = NAME",
             {{":NAME", IncludeTrailingSlash(folder)}});
}

} // namespace korvane
