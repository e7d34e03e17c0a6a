#pragma once

#include "platform/image/DecodedImage.h"

#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace korvane {

// Camera raws and DNG through LibRaw. For a thumbnail the camera's embedded
// preview is used when it covers the box; only otherwise is the raw data
// developed (at half size when that still covers it). The camera's
// orientation is reported, not applied.
class TRawDecoder
{
public:
    static bool DecodeFile(const QString &path, const QSize &box, TDecodedImage &out);
    static bool Decode(const uint8_t *data, size_t size, const QSize &box, TDecodedImage &out);
    // True when LibRaw recognises the file (reads its header only).
    static bool CanOpen(const QString &path);
};

} // namespace korvane
