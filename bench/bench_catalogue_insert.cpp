// Inserts catalogue rows through the write helper (program-wide lock, BEGIN
// IMMEDIATE, named parameters, commit per batch) and the same rows through the
// bare SQLite C API (one prepared statement, positional binding), into two
// fresh catalogues of the same schema, and prints both rates and their ratio.
#include "database/CatalogueSchema.h"
#include "database/DataBaseObj.h"
#include "shared/zqSync.h"

#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace korvane;

namespace {

// Rows per transaction on both sides, so both pay for the same number of commits: 100 for 100,000
// rows.
constexpr int k_Batch = 1000;

// SQLite numbers named parameters by first appearance, so :FOLDER_ID is 1 and :DELETED is 15.
// BareRun binds by these numbers; changing the order in VALUES means changing its bindings too.
const char *const k_Insert =
    "INSERT INTO ARCHIV (FOLDER_ID, IMAGE_ID, FILENAME, FOLDERNAME, FILEEXT, DATETIME, FOLDERHASH, WIDTH, HEIGHT, "
    "FILESIZE, EXIFDATETIME, KEYWORDS, CAMERA, SAFEID, DELETED) VALUES (:FOLDER_ID, :IMAGE_ID, :FILENAME, "
    ":FOLDERNAME, :FILEEXT, :DATETIME, :FOLDERHASH, :WIDTH, :HEIGHT, :FILESIZE, :EXIFDATETIME, :KEYWORDS, :CAMERA, "
    ":SAFEID, :DELETED)";

// Holds the values that change from row to row. The constant columns are written out in both runs
// and have to stay the same there for a fair comparison.
struct TRow
{
    std::string FileName;
    std::string FolderName;
    qint64 FolderHash;
    int Folder;
    double Date;
};

std::vector<TRow> MakeRows(int count)
{
    std::vector<TRow> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Row 600 falls into folder 2: "IMG_100600.JPG" in "Trip 2/", folder id 3, date 39000.6.
        // The hash is far beyond 32 bits, so it needs a 64-bit binding.
        const int folder = i / 250;
        rows.push_back({"IMG_" + std::to_string(100000 + i) + ".JPG",
                        "/home/ann/Pictures/2008/Trip " + std::to_string(folder) + "/",
                        Q_INT64_C(1152921504606846976) + folder * Q_INT64_C(4096), folder + 1, 39000.0 + i / 1000.0});
    }
    return rows;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double HelperRun(const QString &file, const std::vector<TRow> &rows)
{
    TDbConnection connection;
    if (!connection.Open(file)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(connection.LastError()));
        std::exit(1);
    }
    TDataBaseObj db(&connection);
    // The clock starts after the catalogue is open, but building the statements and their named
    // values counts as part of the helper's cost.
    const auto start = std::chrono::steady_clock::now();
    std::vector<TDbStatement> batch;
    batch.reserve(k_Batch);
    for (size_t i = 0; i < rows.size(); i += k_Batch) {
        // Clearing keeps the reserved space, so later batches do not allocate the outer list
        // again.
        batch.clear();
        for (size_t j = i; j < std::min(rows.size(), i + k_Batch); ++j) {
            const TRow &r = rows[j];
            batch.push_back({k_Insert,
                             {{":FOLDER_ID", r.Folder},
                              {":IMAGE_ID", static_cast<qint64>(j + 1)},
                              {":FILENAME", r.FileName},
                              {":FOLDERNAME", r.FolderName},
                              {":FILEEXT", ".JPG"},
                              {":DATETIME", r.Date},
                              {":FOLDERHASH", r.FolderHash},
                              {":WIDTH", 4000},
                              {":HEIGHT", 3000},
                              {":FILESIZE", 5242880},
                              {":EXIFDATETIME", r.Date},
                              {":KEYWORDS", TDbValue::Null()},
                              {":CAMERA", "CANON EOS 5D"},
                              {":SAFEID", 0},
                              {":DELETED", false}}});
        }
        if (!db.WriteBatch(batch)) {
            std::fprintf(stderr, "write failed: %s\n", qPrintable(db.LastError()));
            std::exit(1);
        }
    }
    // The result is computed before db and connection are destroyed, so closing is not timed, as
    // in BareRun.
    return Seconds(start);
}

void Check(int rc, sqlite3 *db, const char *what)
{
    // A finished INSERT answers SQLITE_DONE from sqlite3_step, while the other calls answer
    // SQLITE_OK; both count as success.
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

double BareRun(const QString &file, const std::vector<TRow> &rows)
{
    sqlite3 *db = nullptr;
    // NOMUTEX drops SQLite's lock around the connection, which requires that one thread at a time
    // uses it, as here.
    Check(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), db,
          "open");
    sqlite3_busy_timeout(db, 15000);
    // Set before the clock starts. In WAL mode with synchronous NORMAL a commit does not wait for
    // the disk each time, which weighs heavily on the insert rate.
    Check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr), db,
          "pragma");
    sqlite3_stmt *st = nullptr;
    // Compiled once and outside the timing; the loop only binds, steps and resets it.
    Check(sqlite3_prepare_v2(db, k_Insert, -1, &st, nullptr), db, "prepare");
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < rows.size(); i += k_Batch) {
        Check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, "begin");
        for (size_t j = i; j < std::min(rows.size(), i + k_Batch); ++j) {
            const TRow &r = rows[j];
            sqlite3_bind_int64(st, 1, r.Folder);
            sqlite3_bind_int64(st, 2, static_cast<sqlite3_int64>(j) + 1);
            // TRANSIENT makes SQLite copy the text at once. The literals below are bound as STATIC
            // without a copy, since they live as long as the program.
            sqlite3_bind_text(st, 3, r.FileName.data(), static_cast<int>(r.FileName.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, r.FolderName.data(), static_cast<int>(r.FolderName.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 5, ".JPG", 4, SQLITE_STATIC);
            sqlite3_bind_double(st, 6, r.Date);
            sqlite3_bind_int64(st, 7, r.FolderHash);
            sqlite3_bind_int(st, 8, 4000);
            sqlite3_bind_int(st, 9, 3000);
            sqlite3_bind_int(st, 10, 5242880);
            sqlite3_bind_double(st, 11, r.Date);
            sqlite3_bind_null(st, 12);
            sqlite3_bind_text(st, 13, "CANON EOS 5D", -1, SQLITE_STATIC);
            sqlite3_bind_int(st, 14, 0);
            sqlite3_bind_int(st, 15, 0);
            Check(sqlite3_step(st), db, "insert");
            // A statement that has been stepped refuses new bindings until it is reset, so the
            // next row depends on this.
            sqlite3_reset(st);
        }
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    }
    // Taken before the statement and the connection are closed, so that work stays out of the
    // rate.
    const double seconds = Seconds(start);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return seconds;
}

} // namespace

int main()
{
    const char *quickSetting = std::getenv("KV_BENCH_QUICK");
    // Only the exact value "1" selects the short run; an unset variable is a null pointer and is
    // tested first.
    const bool quick = quickSetting && std::string(quickSetting) == "1";
    const int count = quick ? 10000 : 100000;
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    TSyncObj sync;
    // The program-wide pointer has to be set before the first helper run, whose writes go through
    // the shared lock.
    SyncObj = &sync;
    const std::vector<TRow> rows = MakeRows(count);

    // Each side runs twice on a fresh file, interleaved; the faster run counts.
    double helper = 1e9, bare = 1e9;
    for (int round = 0; round < 2; ++round) {
        // Each run inserts the same image ids from 1 on, so each needs an empty catalogue of its
        // own.
        const QString b = folder.filePath(QStringLiteral("bare%1.dat").arg(round));
        const QString h = folder.filePath(QStringLiteral("helper%1.dat").arg(round));
        if (!CatalogueSchema::WriteCatalogue(b) || !CatalogueSchema::WriteCatalogue(h))
            return 1;
        bare = std::min(bare, BareRun(b, rows));
        helper = std::min(helper, HelperRun(h, rows));
    }
    // Cleared while sync still exists, so the global does not go on pointing at a destroyed
    // object.
    SyncObj = nullptr;
    const double helperRate = count / helper;
    const double bareRate = count / bare;
    std::printf("BENCH catalogue_insert_helper %.0f rows/s\n", helperRate);
    std::printf("BENCH catalogue_insert_bare %.0f rows/s\n", bareRate);
    // A ratio of rates, so larger is better: 200,000 rows/s against 400,000 prints 0.50, meaning
    // the helper takes twice as long.
    std::printf("BENCH catalogue_insert_vs_bare %.2f x\n", helperRate / bareRate);
    return 0;
}
