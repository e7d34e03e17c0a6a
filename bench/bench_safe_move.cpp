// Moving a folder of photos into an AES safe through the add-to-safe loop
// (fingerprint, encryption, flush, check, rename, removal of the plain file,
// catalogue update with an enciphered thumbnail) over `openssl enc
// -aes-256-ecb` on the same files, one process per file, followed by `sync`
// so that both have their output on disk. Prints both median times and
//   BENCH safe_move_vs_openssl <median over the rounds of ours over openssl> x
// Usage: bench_safe_move [--quick] [--cache DIR]
#include "BenchSupport.h"

#include "database/CatalogueSchema.h"
#include "database/DataBaseHelper.h"
#include "database/DbConnection.h"
#include "database/SafeMover.h"
#include "safes/Fingerprint.h"
#include "safes/OpenSafeList.h"
#include "shared/ZQFileUtils.h"
#include "shared/zqSync.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <random>

using namespace korvane;
using namespace korvane::bench;

namespace {

// Used in two forms that must agree: hashed for the safe's row in the catalogue, and in plain form
// for the list of open safes in TimeOurs.
const QString k_Password = QStringLiteral("bench password");

// A catalogue with one row per photo, as the scanner leaves it: a thumbnail
// row of a realistic size under the photo's fingerprint.
bool CatalogueFolder(TDbConnection &connection, const QStringList &files, int &safeId)
{
    // The fixed seed gives the same bytes on every run. One 24,576-byte buffer serves all photos,
    // and its first 4,096 bytes stand in as the icon, so only the fingerprint differs between the
    // IMAGES rows.
    TDataBaseHelper helper(&connection);
    std::mt19937 random(7);
    QByteArray thumbnail(qsizetype{24} * 1024, '\0');
    for (char &c : thumbnail)
        c = static_cast<char>(random());
    for (const QString &path : files) {
        QByteArray fingerprint;
        if (!FileFingerprint(path, 0, fingerprint))
            return false;
        const qint64 image = helper.InsertRow("INSERT INTO IMAGES (HASHCODE, ICON, THUMBNAIL) VALUES (:H, :I, :T)",
                                              {{":H", TDbValue::Text(fingerprint)},
                                               {":I", TDbValue::Blob(thumbnail.left(4096))},
                                               {":T", TDbValue::Blob(thumbnail)}});
        // The folder is stored with its trailing slash, the form in which TimeOurs later asks for
        // its items ("/ours/").
        const QString folder = IncludeTrailingSlash(WideExtractDir(path));
        const int folderId = helper.GetOrAddFolder(folder);
        // A negative id from either earlier call stops here, before an ARCHIV row could point at a
        // missing image or folder.
        if (image < 0 || folderId < 0 ||
            helper.InsertRow("INSERT INTO ARCHIV (IMAGE_ID, FOLDER_ID, FILENAME, FOLDERNAME, FOLDERHASH, FILEEXT, "
                             "WIDTH, HEIGHT, FILESIZE) VALUES (:IMG, :FID, :FILE, :FOLDER, :HASH, '.JPG', 4000, "
                             "3000, :SIZE)",
                             {{":IMG", image},
                              {":FID", folderId},
                              {":FILE", WideExtractFileName(path)},
                              {":FOLDER", folder},
                              {":HASH", GetFolderHash(folder).Min},
                              {":SIZE", QFileInfo(path).size()}}) < 0)
            return false;
    }
    bool isNew = false;
    // The id goes back to the caller, which must use this same one to open the safe and to select
    // it as the target.
    safeId = helper.AddFoundSafe(PasswordHash(k_Password), 2, isNew);
    return safeId > 0;
}

QStringList CopyPhotos(const QStringList &photos, const QString &folder)
{
    // The last round left its output here, and QFile::copy refuses to overwrite, so without the
    // clearing a second round could fail on a name already present.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QStringList copies;
    for (const QString &photo : photos) {
        // Only the file name is kept, so two photos of the same name would collide and the whole
        // copy would answer an empty list.
        const QString copy = folder + QLatin1Char('/') + QFileInfo(photo).fileName();
        if (!QFile::copy(photo, copy))
            return {};
        copies << copy;
    }
    // Flushes the copies before either clock starts; otherwise their pending writes would be
    // charged to the run being timed.
    RunProgram({"sync"});
    return copies;
}

// Milliseconds of our loop over the copies, or -1 when it failed.
double TimeOurs(const QStringList &photos, const QString &work)
{
    const QStringList files = CopyPhotos(photos, work + QStringLiteral("/ours"));
    const QString catalogue = work + QStringLiteral("/korvane.dat");
    // The side files go with the catalogue, so that SQLite never meets a new database beside an
    // old write-ahead log.
    QFile::remove(catalogue);
    QFile::remove(catalogue + QStringLiteral("-wal"));
    QFile::remove(catalogue + QStringLiteral("-shm"));
    TDbConnection connection;
    int safeId = -1;
    // The order matters: an empty list means the copying failed, the catalogue must exist before
    // it is opened, and it must be open before rows go in.
    if (files.isEmpty() || !CatalogueSchema::WriteCatalogue(catalogue) || !connection.Open(catalogue) ||
        !CatalogueFolder(connection, files, safeId))
        return -1;
    TOpenSafeList safes;
    safes.Add(safeId, k_Password, 2, false);
    const TItemStructArr items = TDataBaseHelper(&connection).GetFolderTreeItems(work + QStringLiteral("/ours/"));

    // Copying, cataloguing and reading the items are done by now, so the time covers only setting
    // up the mover and moving the files.
    const auto start = Clock::now();
    TSafeMover mover(&connection, &safes);
    mover.SetItems(items);
    mover.SelectSafe(safeId);
    const TSafeMoveResult result = mover.EncryptItems(false);
    const double ms = Ms(Clock::now() - start);
    // A skipped file fails the whole run, because a time over fewer files would make ours look
    // faster than it is.
    if (result.Done != files.size()) {
        std::fprintf(stderr, "%s\n", qPrintable(TSafeMover::SkippedSummary(result)));
        return -1;
    }
    return ms;
}

double TimeOpenssl(const QString &openssl, const QStringList &photos, const QString &work)
{
    const QStringList files = CopyPhotos(photos, work + QStringLiteral("/openssl"));
    if (files.isEmpty())
        return -1;
    // 64 hex digits are the 32 bytes of an AES-256 key. Given with -K they are used as they stand,
    // so openssl spends no time deriving a key from a password.
    const std::string key = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";
    const auto start = Clock::now();
    for (const QString &file : files) {
        const std::string in = QFile::encodeName(file).toStdString();
        if (!RunProgram({openssl.toStdString(), "enc", "-aes-256-ecb", "-K", key, "-in", in, "-out", in + ".enc"}))
            return -1;
    }
    // Still inside the timed part: one call after the loop flushes what all the processes wrote.
    if (!RunProgram({"sync"}))
        return -1;
    return Ms(Clock::now() - start);
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty; with the 3
// or 5 rounds used here, index 1 or 2 is the true middle.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const TBenchOptions options =
        ParseBenchOptions(argc, argv, QDir::tempPath() + QStringLiteral("/kv-bench-safe-move"));
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        std::fprintf(stderr, "openssl must be installed\n");
        return 2;
    }
    const int count = options.Quick ? 10 : 50;
    const int rounds = options.Quick ? 3 : 5;
    const QString cache = QDir(options.Cache).absolutePath();
    const QStringList photos = PreparePhotos(cache + QStringLiteral("/photos"), count);
    if (photos.size() != count) {
        std::fprintf(stderr, "cannot write the photos into %s\n", qPrintable(cache));
        return 1;
    }
    qint64 bytes = 0;
    for (const QString &photo : photos)
        bytes += QFileInfo(photo).size();
    const QString work = cache + QStringLiteral("/work");

    TSyncObj sync;
    // The global points at a local of main, so both ways out from here on reset it before the
    // object is destroyed.
    SyncObj = &sync;
    // The disk's pace drifts: each round times both back to back, in turns
    // first, and the figure is the median of the rounds' ratios.
    std::vector<double> ours, theirs, ratios;
    for (int round = 0; round < rounds; ++round) {
        double a = -1, b = -1;
        if (round % 2 == 0) {
            a = TimeOurs(photos, work);
            b = TimeOpenssl(openssl, photos, work);
        } else {
            b = TimeOpenssl(openssl, photos, work);
            a = TimeOurs(photos, work);
        }
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "round %d failed\n", round);
            SyncObj = nullptr;
            return 1;
        }
        ours.push_back(a);
        theirs.push_back(b);
        ratios.push_back(a / b);
    }
    SyncObj = nullptr;
    // Only the working copies go; the photos stay in the cache for the next run.
    QDir(work).removeRecursively();
    std::printf("# %d photos, %.0f MB, median of %d rounds: ours %.0f ms, openssl %.0f ms\n", count,
                double(bytes) / (1024.0 * 1024.0), rounds, Median(ours), Median(theirs));
    // Not the quotient of the two medians printed above. With ours 100, 300, 240 and openssl 100,
    // 200, 300 the ratios are 1.0, 1.5 and 0.8, so this prints 1.00, while the medians 240 and 200
    // would give 1.20.
    std::printf("BENCH safe_move_vs_openssl %.2f x\n", Median(ratios));
    return 0;
}
