#pragma once

#include "platform/image/ExifData.h"
#include "platform/image/IptcData.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace korvane {

// Reading and writing the metadata blocks of image files. Every entry point
// answers failure by its result and lets no exception out: a truncated,
// corrupt or hostile file is a failed read. Safe to call from several threads.

// Reads the EXIF and IPTC blocks of a file. True when the file could be read
// as an image that carries metadata; a block the file does not have is left
// null.
bool GetImageFileMetadata(const QString &path, std::unique_ptr<TExifData> &exif, std::unique_ptr<TIptcData> &iptc);
// The same from bytes in memory.
bool GetImageBufferMetadata(const QByteArray &bytes, std::unique_ptr<TExifData> &exif,
                            std::unique_ptr<TIptcData> &iptc);

// Writes the blocks into target, starting from the content of source (the
// two may be the same file). A null block keeps what the file has. The
// result is built in a temporary file in the target's folder, flushed to disk
// and then renamed over the target, so a failure leaves the target as it was.
// Camera raw files are never written. On failure, error (when given) says why.
bool MergeMetadata(const QString &source, const QString &target, const TExifData *exif, const TIptcData *iptc,
                   QString *error = nullptr);

// True when the file's content is a camera raw (CR2, CRW, MRW, ORF, RAF, RW2,
// or a TIFF that declares a DNG version).
bool IsRawImageContent(const QString &path);

} // namespace korvane
