// The statements behind a folder view: 100,000 catalogue rows, the subtree of
// one folder and of the computer's root read into item records by the SQL
// layer, beside the same SQL run bare through the SQLite C API.
//
//   BENCH folder_view_subtree_ms <ms> ms
//   BENCH folder_view_root_ms <ms> ms
//   BENCH folder_view_vs_bare <ratio> x   (our time over the bare time, both queries)
#include "BenchCatalogue.h"
#include "BenchSupport.h"
#include "database/CatalogueSchema.h"
#include "database/DataBaseHelper.h"
#include "database/DbConnection.h"
#include "shared/ZQFileUtils.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <sqlite3.h>

using namespace korvane;
using namespace korvane::bench;

namespace {

// Filled by position from the columns 0 to 15 of the statement below, so the order of the fields
// must follow TDataBaseHelper::ItemColumns().
struct TBareItem
{
    long long Id, FolderId, ImageId;
    std::string FileName, FolderName;
    long long VirtualId, Rating;
    double DateTime;
    long long Width, Height, FileSize;
    double ExifDateTime;
    std::string Keywords, Camera;
    long long SafeId;
    double SortValue;
};

// A NULL column gives a null pointer and becomes an empty string. The text is fetched before its
// byte count, so that the count belongs to the UTF-8 form.
std::string Text(sqlite3_stmt *s, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
    return text ? std::string(text, size_t(sqlite3_column_bytes(s, column))) : std::string();
}

// The same statement and columns, read into plain records.
size_t BareSubtree(sqlite3 *db, const std::string &prefix)
{
    const TFolderHash hash = GetFolderHash(QString::fromStdString(prefix));
    // The hash range narrows the rows and the substr comparison decides: a row whose hash falls
    // into the range but whose folder doesn't start with the prefix is dropped. Taking the column
    // list from the helper keeps both sides reading the same columns.
    const std::string sql = std::string("SELECT ") + TDataBaseHelper::ItemColumns() +
                            " FROM ARCHIV WHERE FOLDERHASH >= ?1 AND FOLDERHASH <= ?2 "
                            "AND substr(FOLDERNAME, 1, length(?3)) = ?3";
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    sqlite3_bind_int64(s, 1, hash.Min);
    sqlite3_bind_int64(s, 2, hash.Max);
    sqlite3_bind_text(s, 3, prefix.c_str(), int(prefix.size()), SQLITE_TRANSIENT);
    // The records are built and kept, not just counted, so that the bare time includes the copying
    // of the strings.
    std::vector<TBareItem> items;
    while (sqlite3_step(s) == SQLITE_ROW)
        items.push_back({sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2), Text(s, 3),
                         Text(s, 4), sqlite3_column_int64(s, 5), sqlite3_column_int64(s, 6),
                         sqlite3_column_double(s, 7), sqlite3_column_int64(s, 8), sqlite3_column_int64(s, 9),
                         sqlite3_column_int64(s, 10), sqlite3_column_double(s, 11), Text(s, 12), Text(s, 13),
                         sqlite3_column_int64(s, 14), sqlite3_column_double(s, 15)});
    sqlite3_finalize(s);
    return items.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = qEnvironmentVariableIntValue("KV_BENCH_QUICK") == 1;
    constexpr int k_Rows = 100000;
    // Declared before the connection and therefore destroyed after it: the folder is removed only
    // once the connection object is gone.
    QTemporaryDir work;
    TDbConnection connection;
    if (!OpenNewCatalogue(work.path() + QStringLiteral("/korvane.dat"), connection))
        return 1;
    TDataBaseHelper helper(&connection);
    // Ten years of a photographer's folders, a hundred pictures each.
    if (!FillCatalogue(helper, k_Rows))
        return 1;

    // The closing slash keeps out siblings whose names merely begin with 2013.
    const QString folder = QStringLiteral("/home/ann/Photos/2013/");
    // Quick mode cuts the rounds only; the row count stays, since the check below relies on it.
    const int rounds = quick ? 3 : 7;
    size_t ourSubtree = 0, ourRoot = 0, bareSubtree = 0, bareRoot = 0;
    const double a = MedianMs(rounds, [&] { ourSubtree = size_t(helper.GetFolderTreeItems(folder).size()); });
    const double b = MedianMs(rounds, [&] { ourRoot = size_t(helper.GetFolderTreeItems(QStringLiteral("/")).size()); });
    // The bare queries run on the same connection, so both sides share its settings and page
    // cache.
    const double c = MedianMs(rounds, [&] { bareSubtree = BareSubtree(connection.Handle(), folder.toStdString()); });
    const double d = MedianMs(rounds, [&] { bareRoot = BareSubtree(connection.Handle(), "/"); });
    // The times compare only if both sides read the same rows. The root must return the whole
    // catalogue, and one year out of ten a tenth of it, 10000 rows.
    if (ourSubtree != bareSubtree || ourRoot != bareRoot || ourRoot != size_t(k_Rows) || ourSubtree != 10000) {
        std::fprintf(stderr, "row counts differ: %zu/%zu and %zu/%zu\n", ourSubtree, bareSubtree, ourRoot, bareRoot);
        return 1;
    }
    std::printf("subtree (%zu rows): ours %.2f ms, bare %.2f ms; root (%zu rows): ours %.2f ms, bare %.2f ms\n",
                ourSubtree, a, c, ourRoot, b, d);
    std::printf("BENCH folder_view_subtree_ms %.2f ms\n", a);
    std::printf("BENCH folder_view_root_ms %.2f ms\n", b);
    // The sums weigh the queries by their time, so the larger root query dominates: 12 + 120 ms
    // over 10 + 100 ms gives 1.20.
    std::printf("BENCH folder_view_vs_bare %.2f x\n", (a + b) / (c + d));
    return 0;
}
