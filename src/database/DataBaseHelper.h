#pragma once

#include "database/DataBaseObj.h"
#include "database/FileRec.h"
#include "shared/ItemStruct.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace korvane {

class TIntegerList;
class TOpenSafeList;

// The name of a category and its path from the root of the albums.
struct TNameStruct
{
    QString Name;
    QString FullPath;
};

// One row of SAFES.
struct TSafeInfo
{
    int Id = -1;
    QString Name;
    QByteArray PasswordHash;
    uint8_t EncryptType = 0;
    bool Visible = false;
    bool WithRecovery = false;
    QString Email;
};

// A category found by its path; Id -1 when there is none.
struct TVirtualFolderRef
{
    int Id = -1;
    int ParentId = 0;
    int IconId = -1;
};

// The catalogue row of a file name in a folder, as the scanner checks it.
struct TFolderItemRef
{
    int Id = -1; // -1 when the folder has no row of that name
    int ImageId = -1;
    bool Deleted = false;
};

// What the scanner stores for one file: the file as it found it, its folder
// (with the trailing "/") and the folder's row, its thumbnail row, the safe
// that holds it (0 when none) and its image information.
struct TScannedItem
{
    TFileRec File;
    QString Folder;
    int FolderId = -1;
    int ImageId = -1;
    int SafeId = 0;
    TImgInfo Info;
};

// A year or a month of the date navigator with its number of images.
struct TDateCount
{
    TDateTime Date = 0.0;
    int Count = 0;
};
using TDateCountArr = QList<TDateCount>;

// The main program's SQL layer over the catalogue: rows, folders, thumbnails,
// categories, category pictures, safes and excluded folders. A caller makes
// one for a piece of work on its thread's connection, uses it and drops it;
// it keeps no state between operations.
//
// Writes take the program-wide lock and run in one transaction each (the
// write helper of TDataBaseObj); a failure is rolled back and answered by the
// operation's failure value (-1, 0, false), never thrown. Reads that the
// other thread's writes could tear take the lock too.
//
// Paths are compared exactly, and a folder and its subtree are selected by a
// literal prefix that ends in "/": "/a/Photos/" never reaches "/a/Photos 2008/".
// Folder names in the catalogue always end in "/".
class TDataBaseHelper : public TDataBaseObj
{
public:
    // Category paths join the names from the root of the albums with this.
    static constexpr QChar k_CategorySeparator = QLatin1Char('/');
    // The root of the albums has no row; its name is this language key.
    static constexpr const char *k_AlbumsRootKey = "cap_my_albums";

    // On the data module's connection (the main thread and its dialogs).
    TDataBaseHelper();
    // On another connection (the scanner's, a test's).
    explicit TDataBaseHelper(TDbConnection *connection);
    static std::unique_ptr<TDataBaseHelper> CreateForDatabase(TDbConnection *connection);

    // The open safes that thumbnails and safe rows are deciphered with; the
    // data module's list unless set.
    void SetOpenSafes(const TOpenSafeList *safes) { m_openSafes = safes; }
    const TOpenSafeList *OpenSafes() const { return m_openSafes; }

    // The columns that ReadItem expects, in its order.
    static const char *ItemColumns();
    static TItemStruct ReadItem(const TDbQuery &query);

    // --- catalogue rows ---------------------------------------------------
    int GetItemCount() const;
    // By image id when not -1, else by item id when not -1, else by path; the
    // first row found. Id -1 when none.
    TItemStruct GetItem(const QString &fullPath, int itemId, int imageId) const;
    QString GetItemFileName(int itemId) const;
    // Rows of the folder and of its whole subtree (deleted rows too); for "/"
    // every row. The query is open.
    std::unique_ptr<TDbQuery> OpenFolderTreeItems(const QString &folder) const;
    TItemStructArr GetFolderTreeItems(const QString &folder) const;
    // Rows of the folder itself; open.
    std::unique_ptr<TDbQuery> OpenFolderItems(const QString &folder) const;
    QStringList GetCameraList() const;
    // File names (byName) or image ids that occur more than once among the
    // present rows outside closed safes.
    QStringList GetDuplicates(bool byName) const;
    int GetImageUseCount(int imageId) const;
    // Years (1 January, midnight) with their numbers of present rows.
    TDateCountArr GetDateTree() const;
    // The months of the date's year with their numbers of present rows.
    TDateCountArr CountByExifDate(TDateTime date) const;

    // Marks the record's row deleted (mode 3, soft); the answer's Id is 0 on
    // success and -1 on failure. Other modes change nothing and fail.
    TItemStruct ApplyItemChange(const TItemStruct &item, int mode, bool soft);
    // Marks the file's row deleted; its id, or -1 when it has none.
    int MarkFileDeleted(const QString &fullPath);
    void MarkFolderTreeDeleted(const QString &folder);
    // The same in one transaction, listing the ids of the rows it marked.
    void MarkFolderTreeDeleted(const QString &folder, TIntegerList &ids);
    // Marks deleted every present row of the folder whose file is not among
    // `files`, in one transaction, and lists their ids in `ids`.
    void GetDeletedFileLst(int folderId, const TFileRecArray &files, TIntegerList &ids);
    // Removes the folder's and its subtree's FOLDERS and ARCHIV rows.
    void DeleteFolderTree(const QString &folder);
    // Removes a row with its category memberships, and its thumbnail when no
    // other row uses it.
    void DeleteItem(int itemId, int imageId);
    void SetRating(int itemId, int rating);
    void SetSortField(int itemId, double value);
    void RenameItem(int itemId, const QString &newFullPath);
    bool SetItemImage(int itemId, int imageId);
    bool UpdateSafeItem(int itemId, int imageId, const QString &fullPath, int height, int width, int safeId);
    // After the item's file went into its safe (intoSafe, item.SafeId set) or
    // came out of it: the row gets the safe file's name, the safe and a
    // thumbnail row enciphered (or deciphered) with the password. All or
    // nothing: a row that cannot be changed keeps its old thumbnail, and the
    // answer is false.
    bool MoveItemToSafe(const TItemStruct &item, const QString &password, bool intoSafe,
                        const QByteArray &newFingerprint);
    // After the item's file changed on disk: its thumbnail row goes under the
    // new fingerprint, copied first when another row shares it; when that
    // fingerprint has a thumbnail row already, the item takes that one.
    void UpdateItemHash(int itemId, const QByteArray &newFingerprint);

    // --- the scanner's rows -------------------------------------------------
    TFolderItemRef FindFolderItem(int folderId, const QString &fileName) const;
    // Writes the row of a scanned file: the row of its name gets the new
    // contents (updated is then set) or is revived; else a deleted row of the
    // same contents is revived (a moved file keeps its rating, order and
    // categories); else a new row is inserted. The row's id, or -1. Run it
    // inside the caller's Write, which decides whether the row is kept.
    qint64 StoreScannedItem(const TScannedItem &item, bool &updated);

    // --- folders ------------------------------------------------------------
    // The folder's id, adding its row when missing; -1 on failure.
    int GetOrAddFolder(const QString &folder);
    int GetFolderId(const QString &folder) const;
    // FOLDERS rows of the folder and its subtree: ID, NAME; open.
    std::unique_ptr<TDbQuery> OpenFoldersLike(const QString &folder) const;
    void SetFolderScanned(int folderId);

    // --- thumbnails ---------------------------------------------------------
    // A thumbnail row is found by the fingerprint and the safe of the file
    // together (safe 0: a file in no safe). A file renamed into a safe keeps
    // its fingerprint, but its thumbnails are enciphered with the safe's
    // password, so it never shares a row with its plain twin.
    bool GetImageIdByHash(const QByteArray &fingerprint, int safeId = 0) const
    {
        return FindImageIdByHash(fingerprint, safeId) != -1;
    }
    int FindImageIdByHash(const QByteArray &fingerprint, int safeId = 0) const;
    // The thumbnail row of the fingerprint and safe; added with both pictures
    // and the file's last-write time when there is none yet. Its id, or -1.
    int StoreImage(const QByteArray &fingerprint, int safeId, const QByteArray &icon, const QByteArray &thumbnail,
                   const TDbValue &modified);
    // ICON (kind 0) or THUMBNAIL (kind 1) of an image, deciphered for a file
    // in an open safe. Nothing for a closed safe, and no small thumbnail of a
    // file in a safe of method 2 or 3.
    // A reader on a connection of its own may pass TReadLock::OwnConnection:
    // the catalogue's journal gives it a consistent picture without the
    // program-wide lock, so it goes on while a scroll holds that lock.
    enum class TReadLock { Program, OwnConnection };
    std::optional<QByteArray> LoadImageBlob(int imageId, int kind, int safeId,
                                            TReadLock readLock = TReadLock::Program) const;
    // A new thumbnail row with the image's pictures under a new fingerprint
    // (same safe, same time); its id or -1. When that fingerprint has a row
    // already, that row's id: its pictures are of those contents.
    int CopyImage(int imageId, const QByteArray &newFingerprint);
    // The copy belongs to safeId: enciphered into that safe's password, or
    // deciphered for a file that leaves its safe (safeId 0).
    int CopyImageForSafe(int imageId, const QString &password, bool encipher, const QByteArray &newFingerprint,
                         int safeId);
    bool SetImageHash(int imageId, const QByteArray &fingerprint);
    // Removes the image unless a row other than the one leaving it uses it.
    bool DeleteImageIfUnused(int imageId);

    // --- categories ---------------------------------------------------------
    // The new category's id, 0 on failure.
    int AddVirtualFolder(int parentId, const QString &name, const QString &fullPath);
    // Children of the category in their order (with the category itself when
    // includeSelf): ID, PARENT_ID, ICON_ID, NAME, FULLPATH; open.
    std::unique_ptr<TDbQuery> OpenVirtualFolders(int id, bool includeSelf) const;
    bool HasVirtualSubfolders(int id) const;
    bool DeleteVirtualFolder(int id);
    TVirtualFolderRef GetVirtualFolderByPath(const QString &fullPath) const;
    TNameStruct GetVirtualFolderName(int id) const;
    QString GetVirtualFolderPath(int id) const;
    // The category's parent (0 for a first-level category), -1 when there is
    // no such category.
    int GetVirtualFolderParent(int id) const;
    QStringList GetVirtualFolderChildPaths(int id) const;
    // Gives the category that row only a new parent and path (its name is the
    // path's last component); false when the row could not be written.
    bool MoveVirtualFolder(int id, int newParentId, const QString &newFullPath);
    // Renames the category and carries the new name into the paths of its
    // whole subtree.
    void RenameVirtualFolder(int id, const QString &oldFullPath, const QString &newName);

    // --- category memberships -------------------------------------------
    // Puts the item (found by path when itemId is -1) into the category (found
    // by path when categoryId is -1). The membership id, also when the item
    // was already a member; -1 when item or category is unknown.
    int AddItemToVirtualFolder(const QString &filePath, const QString &categoryPath, int categoryId, int itemId);
    bool IsItemInVirtualFolder(int categoryId, int itemId) const;
    int GetVirtualItemId(int categoryId, int itemId) const;
    TItemStruct GetVirtualItem(int membershipId) const;
    void DeleteVirtualItem(int membershipId);
    // "path/file;item id;membership id" of each present member of the
    // category and of its subcategories.
    QStringList GetVirtualFolderItemList(const QString &categoryPath) const;
    void CopyVirtualFolderItems(int sourceId, int targetId);

    // --- category pictures ------------------------------------------------
    // ID, BITMAP, TYPE of every picture; open.
    std::unique_ptr<TDbQuery> OpenIcons() const;
    // Stores the picture stream and gives it to the category; the new id, or
    // 0 on failure.
    int AddVirtualFolderIcon(int categoryId, const QByteArray &picture);

    // --- safes --------------------------------------------------------------
    bool GetSafeByPassword(const QString &password, TSafeInfo &info) const;
    // Leaves info as it was when there is no such safe.
    bool GetSafeById(int id, TSafeInfo &info) const;
    bool GetSafePasswordHash(int id, const QString &password) const;
    // The safe with this password hash, adding a row named from
    // "text_auto_safe" when there is none. The id, or -1 on failure; isNew
    // tells whether the row was added.
    int AddFoundSafe(const QByteArray &passwordHash, int method, bool &isNew);
    // Refuses (false) a safe that still has catalogue rows.
    bool DeleteSafe(int id);

    // --- folders excluded from scanning ---------------------------------
    void GetNotScannedFolders(QStringList &list, bool upperCase) const;
    // A folder path is stored with its trailing "/", a pattern "*TEXT*" as given.
    void AddNotScannedFolder(const QString &name);
    void DeleteNotScannedFolder(const QString &name);
    // Removes the entries that are the folder itself or one of its parents.
    void DeleteNotScannedParents(const QString &folder);

private:
    bool InsertImageCopy(int imageId, const QByteArray &newFingerprint, std::optional<int> safeId,
                         const std::function<bool(QByteArray &)> &transform, int &newId);
    int ImageSafeId(int imageId) const;
    int CountRows(std::string_view sql, const TDbParams &params) const;

    const TOpenSafeList *m_openSafes = nullptr;
};

// The exclusion test of the scanner and the watcher: an entry "*TEXT*" excludes
// every path containing TEXT (letter case ignored); any other entry is a
// folder with its trailing "/" and excludes itself and its subtree.
bool IsPathExcluded(const QString &path, const QStringList &excluded);

// The default exclusions of a fresh catalogue.
QStringList DefaultExcludedFolders(const QString &homeFolder);

} // namespace korvane
