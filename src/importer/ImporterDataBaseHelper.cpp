/*
 * Finds, reads and adds thumbnail rows by content hash. The look-ups share one query, which takes
 * the lowest ID when several plain rows have the same hash, so the methods agree on the row they
 * mean. An id of -1 stands for no usable row throughout. AddImage looks again inside its own
 * write, so a caller need not check first.
 */
#include "importer/ImporterDataBaseHelper.h"

#include "database/DataBaseHelper.h"
#include "database/DbQuery.h"
#include "shared/zqSync.h"

#include <cmath>

namespace korvane {

namespace {

// Rows the scanner wrote before it set SAFEID have none; they are plain.
constexpr const char *k_PlainImageByHash =
    "SELECT ID, MODIFIED FROM IMAGES WHERE HASHCODE = :HASHCODE AND IFNULL(SAFEID, 0) = 0 ORDER BY ID LIMIT 1";

// MODIFIED round-trips through a double; anything closer than a millisecond
// is the same time.
constexpr double k_SameTime = 1.0 / 86400000.0;

} // namespace

TImporterDataBaseHelper::TImporterDataBaseHelper(TDbConnection *connection) : TDataBaseObj(connection) {}

int TImporterDataBaseHelper::FindImageIdByHash(const QByteArray &hash) const
{
    TDBLocker lock;
    return static_cast<int>(ScalarInt(k_PlainImageByHash, {{":HASHCODE", TDbValue::Text(hash)}}));
}

// A row without MODIFIED counts as outdated. Otherwise a difference of 0.4 ms still matches and
// gives -1, while 2 ms gives the row's id.
int TImporterDataBaseHelper::FindOutdatedImage(const QByteArray &hash, TDateTime time) const
{
    if (!Connection() || !Connection()->IsConnected())
        return -1;
    // Declared before the query, so the query is destroyed first, while the lock is still held.
    TDBLocker lock;
    TDbQuery q(*Connection(), k_PlainImageByHash);
    if (!q.Open({{":HASHCODE", TDbValue::Text(hash)}}) || q.Eof())
        return -1;
    const int id = static_cast<int>(q.AsInt64(0));
    if (!q.IsNull(1) && std::fabs(q.AsFloat(1) - time) < k_SameTime)
        return -1;
    return id;
}

std::optional<QByteArray> TImporterDataBaseHelper::LoadImageBlob(const QByteArray &hash, TBlobKind kind) const
{
    if (!Connection() || !Connection()->IsConnected())
        return std::nullopt;
    const int id = FindImageIdByHash(hash);
    if (id == -1)
        return std::nullopt;
    // A plain row: the catalogue layer's read needs no safe.
    TDataBaseHelper catalogue(Connection());
    std::optional<QByteArray> blob = catalogue.LoadImageBlob(id, kind, 0);
    // An empty picture is reported like a missing row, so a caller that gets a value has bytes to
    // work with.
    if (blob && blob->isEmpty())
        return std::nullopt;
    return blob;
}

int TImporterDataBaseHelper::AddImage(const QByteArray &hash, const QByteArray &icon, TDateTime time,
                                      const QByteArray &thumbnail) const
{
    if (!Connection() || !Connection()->IsConnected())
        return -1;
    int id = -1;
    const bool stored = Write([&] {
        id = static_cast<int>(ScalarInt(k_PlainImageByHash, {{":HASHCODE", TDbValue::Text(hash)}}));
        if (id != -1)
            return true;
        if (!Execute("INSERT INTO IMAGES (HASHCODE, ICON, THUMBNAIL, MODIFIED, SAFEID) "
                     "VALUES (:HASHCODE, :ICON, :THUMBNAIL, :MODIFIED, 0)",
                     {{":HASHCODE", TDbValue::Text(hash)},
                      {":ICON", TDbValue::Blob(icon)},
                      {":THUMBNAIL", TDbValue::Blob(thumbnail)},
                      {":MODIFIED", time}}))
            return false;
        id = static_cast<int>(LastInsertId());
        return true;
    });
    // The lambda may already have set id when Write fails, so id counts only after success;
    // otherwise a caller could get the id of a row that was not kept.
    return stored ? id : -1;
}

} // namespace korvane
