#pragma once

#include "browser/ViewKinds.h"
#include "database/DbValue.h"
#include "shared/ItemStruct.h"

#include <QString>

#include <functional>
#include <string>

namespace korvane {

class TDbConnection;
class TDbQuery;

// What a browser panel shows, as the panel numbers it.
enum class TViewSource : uint8_t { Folder = 1, Category = 2, Rating = 3, Search = 4, Date = 5, Safe = 6 };

// The panel's source as the thumbnail view knows it.
TNavKind NavKindOfSource(TViewSource source);

// The statements of a browser panel's views and the reading of their rows,
// without widgets. Every outside value is a bound parameter; a folder or a
// category selects its subtree by a literal prefix ending in the separator,
// so "/p/Photo/" never reaches "/p/Photos/" and "%" or "_" in a name match
// only themselves.
class TPanelFill
{
public:
    using TSafeTest = std::function<bool(int safeId)>;
    using TRowSink = std::function<void(const TItemStruct &row)>;
    using TStopTest = std::function<bool()>;

    struct TResult
    {
        bool Opened = false; // false when the statement did not run
        bool Stopped = false;
        int Rows = 0;  // rows the statement gave before it ended or stopped
        int Shown = 0; // rows handed to the sink
    };

    // The key of a folder or category with the separator it ends in: the
    // literal prefix of everything in its subtree.
    static QString SubtreePrefix(const QString &key);
    // The path is the key itself or lies below it.
    static bool IsInSubtree(const QString &path, const QString &key);
    // SQL that tests the column to begin with the parameter's text, exactly.
    static std::string PrefixCondition(const char *column, const char *parameter);

    // The folder and all its subfolders; every row for the whole catalogue.
    static TDbStatement FolderStatement(const QString &folder, bool wholeCatalogue);
    // The category and all categories below it.
    static TDbStatement CategoryStatement(const QString &categoryPath);
    // The rows of the safe; nothing for a key that is not a safe id.
    static TDbStatement SafeStatement(const QString &safeKey);

    // The row of a fill as the thumbnail list takes it; the fields a source
    // does not read stay 0.
    static TItemStruct ReadRow(const TDbQuery &query, TViewSource source);

    // Whether a row the scanner added belongs in the view: exactly the
    // rating or the safe of the key, else at or below the list's path.
    static bool AcceptsAddedRow(TNavKind kind, const QString &viewKey, const QString &currentPath,
                                const TItemStruct &row);

    // A row of a safe that is not open.
    static bool IsClosedSafeRow(int safeId, const TSafeTest &isSafeOpen);

    // Reads the statement's rows in order; skips deleted rows and rows of
    // closed safes; stops before the next row once stop answers true.
    static TResult Run(TDbConnection &connection, TViewSource source, const TDbStatement &statement,
                       const TSafeTest &isSafeOpen, const TStopTest &stop, const TRowSink &sink);
};

} // namespace korvane
