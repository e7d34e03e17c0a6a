/*
 * Builds the SQL for a browser panel's views and turns the resulting rows into thumbnail items. A
 * statement function gives text and bound values, and Run opens it, drops deleted rows and rows of
 * closed safes, and passes the rest through ReadRow to the sink. Empty SQL stands for a view with
 * nothing to show, and Run returns early on it. SubtreePrefix underlies the folder and category
 * queries as well as IsInSubtree, so a row added later is measured against the same kind of
 * prefix.
 */
#include "browser/PanelFill.h"

#include "database/DbConnection.h"
#include "database/DbQuery.h"
#include "shared/ZQFileUtils.h"
#include "shared/zqSync.h"

#include <exception>

namespace korvane {

namespace {

// The aliases matter: ID is the picture's id, FOLDER_ID the virtual folder's and VARCHIV_ID the
// link row's, so ReadCommon can use the same names as for a plain SELECT * on ARCHIV. The trailing
// space lets a WHERE be appended directly.
const char *const k_CategorySelect =
    "SELECT a.ARCHIV_ID ID, c.ID FOLDER_ID, a.ID VARCHIV_ID, b.IMAGE_ID, b.FILENAME, b.FOLDERNAME, "
    "c.NAME VIRTUALFOLDERNAME, c.FULLPATH, b.RATING, b.DATETIME, b.SAFEID, b.DELETED, b.SORTFIELD, b.WIDTH, "
    "b.HEIGHT, b.FILESIZE, b.KEYWORDS, b.CAMERA FROM VIRTUALARCHIV a INNER JOIN ARCHIV b ON (a.ARCHIV_ID = b.ID) "
    "INNER JOIN VIRTUALFOLDERS c ON (a.VIRTUAL_ID = c.ID) ";

// The sort value the catalogue holds, or the default place while it holds none.
double SortValueOf(const TDbQuery &q, const TItemStruct &item)
{
    // The default place is computed from Id and DateTime, so both must be filled in before this is
    // called.
    return q.IsNull("SORTFIELD") ? DefaultSortValue(item.Id, item.DateTime) : q.AsFloat("SORTFIELD");
}

void ReadCommon(const TDbQuery &q, TItemStruct &item)
{
    item.Id = q.AsInteger("ID");
    item.FolderId = q.AsInteger("FOLDER_ID");
    item.ImageId = q.AsInteger("IMAGE_ID");
    item.FileName = q.AsString("FILENAME");
    item.Rating = static_cast<int16_t>(q.AsInteger("RATING"));
    item.Width = q.AsInteger("WIDTH");
    item.Height = q.AsInteger("HEIGHT");
    item.FileSize = q.AsInteger("FILESIZE");
    item.Keywords = q.AsString("KEYWORDS");
    item.Camera = q.AsString("CAMERA");
    item.SafeId = q.AsInteger("SAFEID");
}

} // namespace

TNavKind NavKindOfSource(TViewSource source)
{
    // Folder leaves through the return below, which also answers for a value outside the enum.
    switch (source) {
    case TViewSource::Category:
        return TNavKind::Category;
    case TViewSource::Rating:
        return TNavKind::Rating;
    case TViewSource::Search:
        return TNavKind::Search;
    case TViewSource::Date:
        return TNavKind::Date;
    case TViewSource::Safe:
        return TNavKind::Safe;
    case TViewSource::Folder:
        break;
    }
    return TNavKind::Folder;
}

QString TPanelFill::SubtreePrefix(const QString &key)
{
    return IncludeTrailingSlash(key);
}

bool TPanelFill::IsInSubtree(const QString &path, const QString &key)
{
    // An empty path or key matches nothing, so a list without a current path takes in no added
    // row.
    if (path.isEmpty() || key.isEmpty())
        return false;
    // Both sides get the separator, so a folder lies in its own subtree: "/p/Photo" against
    // "/p/Photo" compares "/p/Photo/" with itself, while "/p/Photos/" fails.
    return SubtreePrefix(path).startsWith(SubtreePrefix(key));
}

// Both names are pasted into the SQL as they are, so pass only fixed column and parameter names;
// the outside text arrives through the bound parameter.
std::string TPanelFill::PrefixCondition(const char *column, const char *parameter)
{
    // substr rather than LIKE: the prefix has no wildcards to escape.
    return std::string("substr(") + column + ", 1, length(" + parameter + ")) = " + parameter;
}

TDbStatement TPanelFill::FolderStatement(const QString &folder, bool wholeCatalogue)
{
    TDbStatement statement;
    statement.Sql = "SELECT * FROM ARCHIV";
    if (wholeCatalogue)
        return statement;
    // The key range finds the rows through its index; the prefix decides,
    // since unrelated folders can share a key.
    const QString prefix = SubtreePrefix(folder);
    const TFolderHash hash = GetFolderHash(prefix);
    statement.Sql += " WHERE FOLDERHASH >= :MIN and FOLDERHASH <= :MAX and " + PrefixCondition("FOLDERNAME", ":PREFIX");
    statement.Params = {{":MIN", hash.Min}, {":MAX", hash.Max}, {":PREFIX", prefix}};
    return statement;
}

TDbStatement TPanelFill::CategoryStatement(const QString &categoryPath)
{
    TDbStatement statement;
    // Appended in steps: g++ 12 takes a temporary's growth here for a write
    // out of bounds and warns, wrongly.
    statement.Sql = k_CategorySelect;
    // The category itself is matched by its path without the separator, and those below it by the
    // prefix: for "Trips", either "Trips" exactly or a path starting with "Trips/".
    statement.Sql += "WHERE c.FULLPATH = :PATH or ";
    statement.Sql += PrefixCondition("c.FULLPATH", ":SUBTREE");
    statement.Params = {{":PATH", ExcludeTrailingSlash(categoryPath)}, {":SUBTREE", SubtreePrefix(categoryPath)}};
    return statement;
}

TDbStatement TPanelFill::SafeStatement(const QString &safeKey)
{
    TDbStatement statement;
    bool ok = false;
    const int safeId = safeKey.toInt(&ok);
    // Text that is no number, or an id below 1, leaves the SQL empty, so Run reports Opened as
    // false.
    if (!ok || safeId < 1)
        return statement;
    statement.Sql = "SELECT * FROM ARCHIV WHERE SAFEID = :SAFEID order by ID";
    statement.Params = {{":SAFEID", safeId}};
    return statement;
}

TItemStruct TPanelFill::ReadRow(const TDbQuery &q, TViewSource source)
{
    TItemStruct item;
    ReadCommon(q, item);
    if (source == TViewSource::Category) {
        item.FolderName = q.AsString("VIRTUALFOLDERNAME");
        // A category's path has no trailing separator, so one is put in here; a catalogue folder
        // name below is joined to the file name directly.
        item.FullPath = q.AsString("FULLPATH") + QLatin1Char('/') + item.FileName;
        item.VirtualId = q.AsInteger("VARCHIV_ID");
        item.DateTime = q.AsDateTime("DATETIME");
    } else {
        item.FolderName = q.AsString("FOLDERNAME");
        item.FullPath = item.FolderName + item.FileName;
        if (source != TViewSource::Safe)
            item.DateTime = q.AsDateTime("DATETIME");
        if (source != TViewSource::Folder)
            item.ExifDateTime = q.AsDateTime("EXIFDATETIME");
    }
    // Must come last, because the fallback reads the Id and DateTime set above.
    item.SortValue = SortValueOf(q, item);
    return item;
}

bool TPanelFill::AcceptsAddedRow(TNavKind kind, const QString &viewKey, const QString &currentPath,
                                 const TItemStruct &row)
{
    // Exact comparisons: the key "1" is neither rating 1 of the key "1,5"
    // nor safe 12.
    switch (kind) {
    case TNavKind::Rating:
        return viewKey == QString::number(row.Rating);
    case TNavKind::Safe:
        return viewKey == QString::number(row.SafeId);
    default:
        return IsInSubtree(row.FullPath, currentPath);
    }
}

bool TPanelFill::IsClosedSafeRow(int safeId, const TSafeTest &isSafeOpen)
{
    // An id below 1 means the row is in no safe. Without a test function, every safe counts as
    // closed.
    return safeId >= 1 && !(isSafeOpen && isSafeOpen(safeId));
}

TPanelFill::TResult TPanelFill::Run(TDbConnection &connection, TViewSource source, const TDbStatement &statement,
                                    const TSafeTest &isSafeOpen, const TStopTest &stop, const TRowSink &sink)
{
    TResult result;
    if (statement.Sql.empty())
        return result;
    TDbQuery q(connection, statement.Sql);
    {
        // The lock covers only the opening and is released before the rows are read and the sink
        // runs.
        const TDBLocker lock;
        result.Opened = q.Open(statement.Params);
    }
    if (!result.Opened)
        return result;
    for (; !q.Eof(); q.Next()) {
        if (stop && stop()) {
            result.Stopped = true;
            break;
        }
        // Skipped rows count too: ten rows with two deleted and one in a closed safe give Rows 10
        // and Shown 7.
        ++result.Rows;
        if (q.AsBoolean("DELETED") || IsClosedSafeRow(q.AsInteger("SAFEID"), isSafeOpen))
            continue;
        // One row that cannot be shown does not end the fill.
        try {
            // An exception from ReadRow or from the sink drops just this row, which stays counted
            // in Rows but not in Shown.
            sink(ReadRow(q, source));
            ++result.Shown;
        } catch (const std::exception &) {
        }
    }
    return result;
}

} // namespace korvane
