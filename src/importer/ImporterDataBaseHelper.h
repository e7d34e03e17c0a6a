#pragma once

#include "database/DataBaseObj.h"
#include "platform/DateTime.h"

#include <QByteArray>

#include <optional>

namespace korvane {

// The importer's few statements on the shared catalogue: it finds, reads and
// stores the thumbnail row of a picture by its fingerprint. The strip view
// and its loader each make one on their own connection.
//
// Only rows of plain files count (SAFEID 0 or never set): a file in a safe
// carries the fingerprint of the picture it holds, and its row's thumbnails
// are enciphered, so such a row must neither be shown nor stand in for the
// plain file's own row.
class TImporterDataBaseHelper : public TDataBaseObj
{
public:
    enum TBlobKind { bkIcon = 0, bkThumbnail = 1 };

    explicit TImporterDataBaseHelper(TDbConnection *connection);

    // The plain row of the fingerprint, or -1.
    int FindImageIdByHash(const QByteArray &hash) const;
    // The row's id when its MODIFIED differs from `time`; -1 when it matches
    // or when there is no row.
    int FindOutdatedImage(const QByteArray &hash, TDateTime time) const;
    // ICON or THUMBNAIL of the fingerprint's row; nothing when there is no
    // row or no picture in it.
    std::optional<QByteArray> LoadImageBlob(const QByteArray &hash, TBlobKind kind) const;
    // Stores a row with both pictures; its id, or -1 on failure. When the
    // main program stored the same contents meanwhile, that row's id.
    int AddImage(const QByteArray &hash, const QByteArray &icon, TDateTime time, const QByteArray &thumbnail) const;
};

} // namespace korvane
