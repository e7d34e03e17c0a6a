#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// The answer of the raw decoding helper on its standard output: a fixed
// little-endian header, then exactly the payload the header announces. The
// helper writes it and the program reads it; the reading side takes nothing
// that ReadRawFrameHeader has not checked, as a helper that went wrong inside
// the raw library may write anything.
enum class TRawFrameKind : uint32_t {
    Info = 1,   // sizes and orientation only, no payload
    Pixels = 2, // 8-bit samples, rows packed, 1 or 3 channels
    Jpeg = 3,   // the camera's embedded preview as it is stored
};

struct TRawFrameHeader
{
    TRawFrameKind Kind = TRawFrameKind::Info;
    int32_t StoredWidth = 0; // the whole image as stored (not turned upright)
    int32_t StoredHeight = 0;
    int32_t Orientation = 1; // EXIF numbering, 1 to 8
    int32_t PixelWidth = 0;  // Pixels only
    int32_t PixelHeight = 0;
    int32_t Channels = 0;
    uint64_t PayloadSize = 0;
};

constexpr size_t k_RawFrameHeaderSize = 44;

void WriteRawFrameHeader(const TRawFrameHeader &header, uint8_t (&bytes)[k_RawFrameHeaderSize]);

// False unless the magic and version match and every field is in range: sane
// sizes, a known kind, and a payload size that is exactly what the kind and
// sizes call for (never more than the image limits allow).
bool ReadRawFrameHeader(const uint8_t (&bytes)[k_RawFrameHeaderSize], TRawFrameHeader &header);

} // namespace korvane
