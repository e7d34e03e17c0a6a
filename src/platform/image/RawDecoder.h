#pragma once

#include "platform/image/DecodedImage.h"

#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace korvane {

// What LibRaw tells about a raw without decoding it.
struct TRawInfo
{
    QSize StoredSize;    // as stored, not turned upright
    int Orientation = 1; // EXIF numbering
};

// Camera raws and DNG. LibRaw runs in the raw decoding helper, a process of
// its own for each decoding thread that serves one file after another (see
// RawDecodeChild), so that a fault inside it costs that file and not the
// program: a crash, a limit, a timeout or a bad answer make the call answer
// false, and the thread's next file gets a fresh helper. For a thumbnail the camera's embedded preview is used when it
// covers the box; only otherwise is the raw data developed (at half size when
// that still covers it). The camera's orientation is reported, not applied.
class TRawDecoder
{
public:
    static bool DecodeFile(const QString &path, const QSize &box, TDecodedImage &out);
    static bool Decode(const uint8_t *data, size_t size, const QSize &box, TDecodedImage &out);
    // True when LibRaw recognises the file (reads its header only).
    static bool CanOpen(const QString &path);
    // The facts of the file this thread decoded last, when it has not changed
    // since, come without a second request to the helper.
    static bool ReadInfo(const QString &path, TRawInfo &info);
};

} // namespace korvane
