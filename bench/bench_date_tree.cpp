// The shooting-date navigator over 100,000 catalogue rows spread over eleven
// years: every year and every month with its number of images, built by the
// date tree, beside the same count statements run bare through the SQLite C
// API.
//
//   BENCH date_tree_ms <ms> ms
//   BENCH date_tree_vs_bare <ratio> x   (the tree's time over the bare time)
#include "BenchCatalogue.h"
#include "BenchSupport.h"
#include "browser/DateTree.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <cstdio>

#include <sqlite3.h>

using namespace korvane;
using namespace korvane::bench;

namespace {

struct TBareCounts
{
    long long Years = 0;
    long long Months = 0;
    long long Images = 0;
};

long long Count(sqlite3_stmt *s, double begin, double end)
{
    sqlite3_reset(s);
    sqlite3_bind_double(s, 1, begin);
    sqlite3_bind_double(s, 2, end);
    return sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
}

// The years from the first shooting date to the last, then the months of
// every year that has images, each counted by its own range.
TBareCounts BareDateTree(sqlite3 *db)
{
    TBareCounts counts;
    sqlite3_stmt *range = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT MIN(EXIFDATETIME), MAX(EXIFDATETIME) FROM ARCHIV "
                       "WHERE DELETED = 0 AND EXIFDATETIME IS NOT NULL",
                       -1, &range, nullptr);
    int first = 0, last = -1;
    if (sqlite3_step(range) == SQLITE_ROW && sqlite3_column_type(range, 0) != SQLITE_NULL) {
        first = DateTime::ToQDateTime(sqlite3_column_double(range, 0)).date().year();
        last = DateTime::ToQDateTime(sqlite3_column_double(range, 1)).date().year();
    }
    sqlite3_finalize(range);
    sqlite3_stmt *count = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM ARCHIV WHERE DELETED = 0 AND EXIFDATETIME >= ?1 AND EXIFDATETIME < ?2",
                       -1, &count, nullptr);
    for (int year = first; year <= last; ++year) {
        const long long images = Count(count, DateTime::Encode(year, 1, 1), DateTime::Encode(year + 1, 1, 1));
        if (images == 0)
            continue;
        ++counts.Years;
        counts.Images += images;
        for (int month = 1; month <= 12; ++month) {
            const double begin = DateTime::Encode(year, month, 1);
            const double end = month == 12 ? DateTime::Encode(year + 1, 1, 1) : DateTime::Encode(year, month + 1, 1);
            if (Count(count, begin, end) != 0)
                ++counts.Months;
        }
    }
    sqlite3_finalize(count);
    return counts;
}

TBareCounts OurDateTree(TDbConnection &connection)
{
    TDateTree tree(&connection);
    tree.Reload();
    TBareCounts counts;
    for (const auto &year : tree.Years()) {
        tree.Expand(year.get());
        ++counts.Years;
        counts.Images += year->Count;
        counts.Months += static_cast<long long>(year->Children.size());
    }
    return counts;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = qEnvironmentVariableIntValue("KV_BENCH_QUICK") == 1;
    const int rows = quick ? 20000 : 100000;
    QTemporaryDir work;
    TDbConnection connection;
    if (!OpenNewCatalogue(work.path() + QStringLiteral("/korvane.dat"), connection))
        return 1;
    TDataBaseHelper helper(&connection);
    // About eleven years, one picture every hour.
    if (!FillCatalogue(helper, rows, 4000.0 / 100000.0))
        return 1;

    const int rounds = quick ? 3 : 7;
    TBareCounts ours, bare;
    const double a = MedianMs(rounds, [&] { ours = OurDateTree(connection); });
    const double b = MedianMs(rounds, [&] { bare = BareDateTree(connection.Handle()); });
    if (ours.Years != bare.Years || ours.Months != bare.Months || ours.Images != bare.Images || ours.Images != rows) {
        std::fprintf(stderr, "counts differ: %lld/%lld years, %lld/%lld months, %lld/%lld images\n", ours.Years,
                     bare.Years, ours.Months, bare.Months, ours.Images, bare.Images);
        return 1;
    }
    std::printf("%d rows, %lld years, %lld months: tree %.2f ms, bare %.2f ms\n", rows, ours.Years, ours.Months, a, b);
    std::printf("BENCH date_tree_ms %.2f ms\n", a);
    std::printf("BENCH date_tree_vs_bare %.2f x\n", a / b);
    return 0;
}
