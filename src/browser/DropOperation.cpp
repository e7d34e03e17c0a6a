/*
 * Carries out the drops on a thumbnail view: files are copied or moved, images and folders become
 * category members, category trees are copied or moved, ratings are set and user-order values are
 * worked out. Images or categories bound for a folder go in two stages: a plan pairs each source
 * file with a target folder without touching the disk, and RunTransfer then executes such a plan.
 * Loops that report progress call Step before handling an item. A refused step empties a plan,
 * while in the catalogue loops the items already handled stay changed.
 */
#include "browser/DropOperation.h"

#include "browser/CategoryName.h"
#include "browser/CategoryTree.h"
#include "browser/ConflictResolver.h"
#include "browser/DropDecision.h"
#include "database/DataBaseHelper.h"
#include "database/DbQuery.h"
#include "platform/FileOperations.h"
#include "shared/ZQFileUtils.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

constexpr QChar k_Slash = QLatin1Char('/');

QString CategoryRoot()
{
    return QLatin1String(TDataBaseHelper::k_AlbumsRootKey);
}

// One trailing separator is ignored, so "/photos/rome/" gives "rome". Without any separator
// lastIndexOf yields -1, the start becomes 0 and the whole text is returned.
QString LastPart(const QString &path, QChar separator)
{
    const QString trimmed = path.endsWith(separator) ? path.chopped(1) : path;
    return trimmed.mid(trimmed.lastIndexOf(separator) + 1);
}

// "category path/file;item id;membership id": the file name may hold ";",
// the two ids never do.
bool SplitMember(const QString &line, QString &categoryPath, int &itemId)
{
    // Searching from the end keeps a ";" in the file name harmless: "a;b.jpg;42;7" still gives
    // item id 42. The test for second > 0 matters because Qt reads a start position of -1 as the
    // last character.
    const qsizetype second = line.lastIndexOf(QLatin1Char(';'));
    const qsizetype first = second > 0 ? line.lastIndexOf(QLatin1Char(';'), second - 1) : -1;
    if (first < 0)
        return false;
    bool ok = false;
    itemId = line.mid(first + 1, second - first - 1).toInt(&ok);
    const QString file = line.left(first);
    categoryPath = file.left(file.lastIndexOf(TDataBaseHelper::k_CategorySeparator));
    return ok && !categoryPath.isEmpty();
}

} // namespace

// A decoded entry is looked up by its catalogue id and its path is ignored; any other entry is
// looked up by path. Callers take -1 as "no row".
int TDropOperation::RowIdOf(const TDropEntry &entry) const
{
    const TItemStruct row =
        entry.Decoded ? m_helper.GetItem(QString(), entry.Item.Id, -1) : m_helper.GetItem(entry.Item.FullPath, -1, -1);
    return row.Id;
}

// Builds the two lists in step, one target for each source, as RunTransfer requires. Skipped
// entries leave no gap in either list.
TFileTransfer TDropOperation::PlanImagesOntoFolder(const TDropEntries &entries, const QString &targetFolder)
{
    TFileTransfer transfer;
    const QString target = IncludeTrailingSlash(targetFolder);
    for (int i = 0; i < entries.size(); ++i) {
        if (!Step(i + 1, int(entries.size()))) {
            // The pairs gathered so far are thrown away, so a cancelled plan cannot be run by
            // halves.
            transfer = TFileTransfer();
            transfer.Cancelled = true;
            return transfer;
        }
        const TDropEntry &entry = entries.at(i);
        // The source path comes from the catalogue row, not from the drag, so a file the catalogue
        // does not know is never planned.
        const TItemStruct row = entry.Decoded ? m_helper.GetItem(QString(), entry.Item.Id, -1)
                                              : m_helper.GetItem(entry.Item.FullPath, -1, -1);
        if (row.Id == -1 || row.FullPath.isEmpty() || !QFileInfo(row.FullPath).isFile())
            continue;
        // Both sides end in a slash, so "/a" and "/a/" count as the same folder. Without this skip
        // a file would be transferred onto itself.
        if (IncludeTrailingSlash(QFileInfo(row.FullPath).absolutePath()) == target)
            continue;
        transfer.Sources.append(row.FullPath);
        transfer.TargetFolders.append(target);
    }
    return transfer;
}

bool TDropOperation::RunTransfer(const TFileTransfer &transfer, bool move, TFileQuestions &questions)
{
    // Lists of unequal length are refused outright, since the loop below reads both by one index.
    if (transfer.Cancelled || transfer.Sources.isEmpty() || transfer.TargetFolders.size() != transfer.Sources.size())
        return false;
    QList<QPair<QString, QString>> items;
    for (qsizetype i = 0; i < transfer.Sources.size(); ++i) {
        const QString &source = transfer.Sources.at(i);
        items.append({source, IncludeTrailingSlash(transfer.TargetFolders.at(i)) + QFileInfo(source).fileName()});
    }
    // One resolver serves the whole list, so an answer given for all clashes can reach the later
    // files. It is declared before the operations that hold its callback and therefore outlives
    // them.
    TConflictResolver resolver(questions);
    TFileOperations operations;
    operations.SetConflictCallback(resolver.Callback());
    return move ? operations.MoveList(items) : operations.CopyList(items);
}

// The new membership is made before the old one is deleted, so an image whose adding fails keeps
// its old category. Cancelling ends the loop but undoes nothing: the result lists what was changed
// up to then.
TCategoryDropResult TDropOperation::ImagesOntoCategory(const TDropEntries &entries, const QString &categoryPath,
                                                       int categoryId, bool removeOld)
{
    TCategoryDropResult result;
    for (int i = 0; i < entries.size(); ++i) {
        if (!Step(i + 1, int(entries.size()))) {
            result.Cancelled = true;
            break;
        }
        const TDropEntry &entry = entries.at(i);
        const int membership = entry.Decoded
                                   ? m_helper.AddItemToVirtualFolder(QString(), categoryPath, categoryId, entry.Item.Id)
                                   : m_helper.AddItemToVirtualFolder(entry.Item.FullPath, categoryPath, categoryId, -1);
        if (membership == -1)
            continue;
        const int itemId = entry.Decoded ? entry.Item.Id : RowIdOf(entry);
        // Dropped on its own category the old membership is the new one.
        if (removeOld && entry.Decoded && entry.Item.RefId > 0 && entry.Item.RefId != membership) {
            m_helper.DeleteVirtualItem(entry.Item.RefId);
            result.RemovedItems.append(itemId);
        }
        result.AddedItems.append(itemId);
    }
    return result;
}

QString TDropOperation::FolderOntoFolder(const QString &folder, const QString &targetFolder, bool move,
                                         TFileQuestions &questions)
{
    // Trailing slashes go first, so that the comparisons below see one spelling of each folder and
    // the new path gets a single separator.
    const QString source = ExcludeTrailingSlash(folder);
    const QString target = ExcludeTrailingSlash(targetFolder);
    if (source.isEmpty() || target.isEmpty() || !QFileInfo(source).isDir() || !QFileInfo(target).isDir())
        return QString();
    // Onto a folder of the same name the two merge, and each file whose
    // name is taken there is asked about.
    const QString newFolder = IncludeTrailingSlash(target) + LastPart(source, k_Slash);
    // Two refusals: "/a/b" onto "/a/b/c" would put a folder inside itself, and "/a/b" onto "/a"
    // gives "/a/b" again, which is where it already is.
    if (IsSameOrUnder(target, source, k_Slash) || newFolder == source)
        return QString();
    TConflictResolver resolver(questions);
    TFileOperations operations;
    operations.SetConflictCallback(resolver.Callback());
    if (move)
        operations.Move(source, newFolder);
    else
        operations.Copy(source, newFolder);
    // Stopped part-way, what went over stays there and is shown.
    return QFileInfo(newFolder).isDir() ? newFolder : QString();
}

// The ids are collected in a block of their own, so the query is closed before the first
// membership is written. This also gives Step a fixed total. A null query leaves the list empty
// and the result unchanged.
TCategoryDropResult TDropOperation::FolderOntoCategory(const QString &folder, const QString &categoryPath,
                                                       int categoryId)
{
    TCategoryDropResult result;
    QList<int> ids;
    {
        const std::unique_ptr<TDbQuery> q = m_helper.OpenFolderItems(IncludeTrailingSlash(folder));
        for (; q && !q->Eof(); q->Next())
            ids.append(TDataBaseHelper::ReadItem(*q).Id);
    }
    for (int i = 0; i < ids.size(); ++i) {
        if (!Step(i + 1, int(ids.size()))) {
            result.Cancelled = true;
            break;
        }
        if (m_helper.AddItemToVirtualFolder(QString(), categoryPath, categoryId, ids.at(i)) != -1)
            result.AddedItems.append(ids.at(i));
    }
    return result;
}

// Turns a category name into exactly one path component. "AC/DC" becomes "AC_DC", ".." becomes
// "_.." and a blank name becomes "_". Other names pass unchanged, including blanks around them.
QString TDropOperation::FolderComponent(const QString &name)
{
    QString component = name;
    for (QChar &c : component)
        if (c == k_Slash || c.unicode() < 0x20)
            c = QLatin1Char('_');
    if (component.trimmed().isEmpty() || component == QLatin1String(".") || component == QLatin1String(".."))
        component = QStringLiteral("_") + component.trimmed();
    return component;
}

// Rebuilds the category's branch as folders below the target. With "|" as separator, category
// "Root|Trips|Rome" has the parent path "Root|Trips"; a member in "Root|Trips|Rome|2020" is cut to
// "Rome|2020" and is bound for "Rome/2020/" under the target. The folders are only named here, not
// created.
TFileTransfer TDropOperation::PlanCategoryOntoFolder(int categoryId, const QString &targetFolder, QString &topFolder)
{
    TFileTransfer transfer;
    topFolder.clear();
    const QString categoryPath = m_helper.GetVirtualFolderPath(categoryId);
    // Stripping and then adding the slash leaves the target with one slash at its end, as the
    // concatenations below rely on.
    const QString target = IncludeTrailingSlash(ExcludeTrailingSlash(targetFolder));
    if (categoryPath.isEmpty() || ExcludeTrailingSlash(targetFolder).isEmpty())
        return transfer;
    const QChar separator = TDataBaseHelper::k_CategorySeparator;
    const QString parentPath = categoryPath.left(categoryPath.lastIndexOf(separator));
    // Set before the loop, so it also holds a path after a cancelled or empty plan; only the early
    // return above leaves it empty.
    topFolder = target + FolderComponent(LastPart(categoryPath, separator));
    const QStringList members = m_helper.GetVirtualFolderItemList(categoryPath);
    for (int i = 0; i < members.size(); ++i) {
        if (!Step(i + 1, int(members.size()))) {
            transfer = TFileTransfer();
            transfer.Cancelled = true;
            return transfer;
        }
        QString memberPath;
        int itemId = -1;
        // Besides dropping unreadable lines, this ensures that memberPath begins with parentPath,
        // without which the cut by length below would take the wrong text.
        if (!SplitMember(members.at(i), memberPath, itemId) || !IsSameOrUnder(memberPath, categoryPath, separator))
            continue;
        const TItemStruct row = m_helper.GetItem(QString(), itemId, -1);
        if (row.Id == -1 || !QFileInfo(row.FullPath).isFile())
            continue;
        QString folder = target;
        const QStringList parts = memberPath.mid(parentPath.size() + 1).split(separator);
        for (const QString &part : parts)
            folder += FolderComponent(part) + k_Slash;
        // A second guard after FolderComponent: the path is resolved first, so any ".." would show
        // up as a folder outside the target.
        if (!IsSameOrUnder(QDir::cleanPath(folder), target, k_Slash))
            continue;
        transfer.Sources.append(row.FullPath);
        transfer.TargetFolders.append(folder);
    }
    return transfer;
}

// Copies one category and then recurses into its children, passing the new id and path as their
// parent. A false from any depth goes straight up to the function given to Write in
// CategoryOntoCategory, so call it only from within such a write.
bool TDropOperation::CopyCategoryTree(int categoryId, int parentId, const QString &parentPath)
{
    const QString name = m_helper.GetVirtualFolderName(categoryId).Name;
    if (name.isEmpty())
        return false;
    // The child ids are read to the end and the query closed before any category is added, so the
    // walk does not run over rows it is creating.
    QList<int> children;
    {
        const std::unique_ptr<TDbQuery> q = m_helper.OpenVirtualFolders(categoryId, false);
        for (; q && !q->Eof(); q->Next())
            children.append(int(q->AsInt64(0)));
    }
    const QString path = parentPath + TDataBaseHelper::k_CategorySeparator + name;
    // AddVirtualFolder reports failure with 0, which is also the id that stands for the root;
    // going on would hang the children there.
    const int newId = m_helper.AddVirtualFolder(parentId, name, path);
    if (newId == 0)
        return false;
    m_helper.CopyVirtualFolderItems(categoryId, newId);
    for (int child : children)
        if (!CopyCategoryTree(child, newId, path))
            return false;
    return true;
}

bool TDropOperation::CategoryOntoCategory(int categoryId, const QString &targetGroup, bool copy)
{
    // A group key of a category view ends in the separator.
    const QString targetPath =
        targetGroup.endsWith(TDataBaseHelper::k_CategorySeparator) ? targetGroup.chopped(1) : targetGroup;
    const bool root = targetPath == CategoryRoot();
    // The root has no row to look up and is given id 0; a path that is not found yields a negative
    // id and is refused below.
    const int targetId = root ? 0 : m_helper.GetVirtualFolderByPath(targetPath).Id;
    if (targetId < 0 || !TCategoryTree::CanDropCategory(m_helper, categoryId, targetId))
        return false;
    if (!copy)
        return TCategoryTree::MoveCategory(m_helper, categoryId, targetId).Done;
    const QString name = m_helper.GetVirtualFolderName(categoryId).Name;
    const QString newPath = targetPath + TDataBaseHelper::k_CategorySeparator + name;
    // Two categories of one path would be one for every look-up by path.
    if (name.isEmpty() || m_helper.GetVirtualFolderByPath(newPath).Id != -1)
        return false;
    // The whole subtree, or nothing of it.
    return m_helper.Write([&] { return CopyCategoryTree(categoryId, targetId, targetPath); });
}

// Surrounding blanks are allowed: " 3 " gives 3. Empty text, "6" and "x" give -1. Test the result
// against -1, since 0 is a valid rating.
int TDropOperation::ParseRating(const QString &text)
{
    bool ok = false;
    const int rating = text.trimmed().toInt(&ok);
    return ok && IsRating(rating) ? rating : -1;
}

// Writes without progress or look-up and returns the number of ids passed in, so a repeated id
// counts twice.
int TDropOperation::RateItems(const QList<int> &itemIds, int rating)
{
    if (!IsRating(rating))
        return 0;
    for (int id : itemIds)
        m_helper.SetRating(id, rating);
    return int(itemIds.size());
}

// Returns how many entries were rated. Entries without a row are not counted, and after a cancel
// the ratings already set remain.
int TDropOperation::ImagesOntoRating(const TDropEntries &entries, int rating)
{
    if (!IsRating(rating))
        return 0;
    int rated = 0;
    for (int i = 0; i < entries.size(); ++i) {
        if (!Step(i + 1, int(entries.size())))
            break;
        const int id = RowIdOf(entries.at(i));
        if (id == -1)
            continue;
        m_helper.SetRating(id, rating);
        ++rated;
    }
    return rated;
}

int TDropOperation::FolderOntoRating(const QString &folder, int rating)
{
    if (!IsRating(rating) || folder.isEmpty())
        return 0;
    // All rows are fetched before the first rating is written, which gives Step its total.
    const TItemStructArr rows = m_helper.GetFolderTreeItems(IncludeTrailingSlash(folder));
    int rated = 0;
    for (int i = 0; i < rows.size(); ++i) {
        if (!Step(i + 1, int(rows.size())))
            break;
        m_helper.SetRating(rows.at(i).Id, rating);
        ++rated;
    }
    return rated;
}

// Items whose stored name comes back empty are left out, so the result can be shorter than the
// entries and must not be matched to them by index.
QStringList TDropOperation::SafeDropPaths(const TDropEntries &entries) const
{
    QStringList paths;
    for (const TDropEntry &entry : entries) {
        const QString path = entry.Decoded ? m_helper.GetItemFileName(entry.Item.Id) : entry.Item.FullPath;
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

// Returns only the values to be written and changes nothing itself. An index out of range, an
// empty selection or a drop on the first selected item gives no changes.
QList<TSortChange> TDropOperation::PlanUserOrder(const QList<double> &values, int targetIndex,
                                                 const QList<int> &selected)
{
    QList<TSortChange> changes;
    if (targetIndex < 0 || targetIndex >= values.size() || selected.isEmpty() || selected.first() == targetIndex)
        return changes;
    const int count = int(selected.size());
    const double target = values.at(targetIndex);
    // Nothing stands before the first item, so the values count down from it: with a target value
    // of 5 and two selected items they become 3 and 4.
    if (targetIndex == 0) {
        for (int i = 0; i < count; ++i)
            changes.append({selected.at(i), target - double(count - i)});
        return changes;
    }
    const double previous = values.at(targetIndex - 1);
    // The gap is split evenly: between 1 and 4 two items get a step of 1 and the values 2 and 3.
    const double step = std::abs(target - previous) / double(count + 1);
    const double low = std::min(target, previous);
    // Equal neighbours give a step of 0. Very close ones can round onto a neighbour's value, so
    // both ends are tested on the computed numbers.
    if (step > 0.0 && low + step > low && low + double(count) * step < std::max(target, previous)) {
        for (int i = 0; i < count; ++i)
            changes.append({selected.at(i), low + double(i + 1) * step});
        return changes;
    }
    // No room between the neighbours: the group is numbered 1, 2, ... with
    // the selected items in their order just before the target.
    QList<int> order;
    // The selected items go in at the target's place and are skipped at their own, so each index
    // appears once even if the target is selected too. For values 1, 1, 3 with item 2 dropped on
    // item 1 the order is 0, 2, 1; item 2 gets 2, item 1 gets 3 and item 0 keeps its 1.
    for (int i = 0; i < values.size(); ++i) {
        if (i == targetIndex)
            order.append(selected);
        if (!selected.contains(i))
            order.append(i);
    }
    for (int place = 0; place < order.size(); ++place) {
        const double value = double(place + 1);
        if (values.at(order.at(place)) != value)
            changes.append({order.at(place), value});
    }
    return changes;
}

} // namespace korvane
