#pragma once

#include "browser/DragPayload.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace korvane {

class TDataBaseHelper;
class TFileQuestions;

// Files to copy or move, each into the folder of the same index.
struct TFileTransfer
{
    QStringList Sources;
    QStringList TargetFolders;
    bool Cancelled = false;
};

// What a drop into a category changed, for the panels.
struct TCategoryDropResult
{
    QList<int> AddedItems;   // item ids now members of the target
    QList<int> RemovedItems; // item ids whose old membership went
    bool Cancelled = false;
};

// A new user-order value for the item at this index of its group.
struct TSortChange
{
    int Index = -1;
    double Value = 0.0;
};

// The catalogue and file work of the drops on a thumbnail view, without
// windows: the view decides (DecideDrop), asks, and hands the entries here.
// Progress answers false to stop a loop.
class TDropOperation
{
public:
    using TProgress = std::function<bool(int position, int count)>;

    explicit TDropOperation(TDataBaseHelper &helper) : m_helper(helper) {}
    void SetProgress(TProgress progress) { m_progress = std::move(progress); }

    // The catalogued files of the entries bound for the folder; entries
    // without a row, whose file is gone, or that are in the folder already
    // are passed over. Cancelled: nothing is to be done.
    TFileTransfer PlanImagesOntoFolder(const TDropEntries &entries, const QString &targetFolder);
    // Copies or moves in one file operation. A file whose name is taken at
    // its target is asked about (replace, skip, keep both, cancel); the rest
    // go on. False when nothing was to be done, the user cancelled or a file
    // failed; files handled before that stay where they went.
    static bool RunTransfer(const TFileTransfer &transfer, bool move, TFileQuestions &questions);

    // Each entry becomes a member of the category; with removeOld (a move out
    // of another category view) its old membership goes.
    TCategoryDropResult ImagesOntoCategory(const TDropEntries &entries, const QString &categoryPath, int categoryId,
                                           bool removeOld);
    // The new folder (target + the folder's name) when it exists afterwards,
    // also when the user cancelled part-way at a name clash; empty when the
    // drop was refused or nothing went over. A folder never goes into itself
    // or its own subfolder; onto a folder of the same name the two merge.
    static QString FolderOntoFolder(const QString &folder, const QString &targetFolder, bool move,
                                    TFileQuestions &questions);
    // The catalogued images of exactly that folder into the category.
    TCategoryDropResult FolderOntoCategory(const QString &folder, const QString &categoryPath, int categoryId);
    // The members of the category and its subcategories, each bound for the
    // folder its category path gives below the target; topFolder is the
    // category's own folder there. Category names become single folder
    // names: no name can climb out of the target.
    TFileTransfer PlanCategoryOntoFolder(int categoryId, const QString &targetFolder, QString &topFolder);
    // Copies the category with its members and subcategories under the
    // target (the albums' root when its path is the root key), or moves it
    // there. False when refused: onto itself or below itself, or when the
    // target has a category of that name.
    bool CategoryOntoCategory(int categoryId, const QString &targetPath, bool copy);

    static bool IsRating(int rating) { return rating >= 0 && rating <= 5; }
    // The rating of a drag from the rating tree; -1 for anything but 0 to 5.
    static int ParseRating(const QString &text);
    int RateItems(const QList<int> &itemIds, int rating);
    int ImagesOntoRating(const TDropEntries &entries, int rating);
    int FolderOntoRating(const QString &folder, int rating);

    // The disk paths to encrypt: catalogued items by their row's file, never
    // by the path their drag text names; plain names as they are.
    QStringList SafeDropPaths(const TDropEntries &entries) const;

    // The user order after the selected items of a group (their indices, in
    // the group's order) were dropped on its item targetIndex. When two
    // neighbours share a value the whole group is numbered afresh.
    static QList<TSortChange> PlanUserOrder(const QList<double> &values, int targetIndex, const QList<int> &selected);

    // One category name as one folder name.
    static QString FolderComponent(const QString &name);

private:
    bool Step(int position, int count) const { return !m_progress || m_progress(position, count); }
    int RowIdOf(const TDropEntry &entry) const;
    bool CopyCategoryTree(int categoryId, int parentId, const QString &parentPath);

    TDataBaseHelper &m_helper;
    TProgress m_progress;
};

} // namespace korvane
