#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// What the program asks of the raw decoding helper for one file.
enum class TRawRequest : uint32_t {
    Info = 1,    // sizes and orientation only
    Decode = 2,  // the embedded preview when it covers the box, else the developed image
    Develop = 3, // the developed image, preview or not
};

// Where the helper finds the raw: the request's payload is a path in the file
// system's encoding, or the raw's bytes themselves.
enum class TRawSourceKind : uint32_t {
    Path = 1,
    Bytes = 2,
};

// One request on the helper's standard input: a fixed little-endian header,
// then exactly the payload it announces. The helper answers each with one
// answer frame (below) and waits for the next, until its input closes.
struct TRawRequestHeader
{
    TRawRequest Request = TRawRequest::Info;
    int32_t BoxWidth = 0; // 0 x 0: no box, the whole image
    int32_t BoxHeight = 0;
    TRawSourceKind Source = TRawSourceKind::Path;
    uint64_t PayloadSize = 0;
};

constexpr size_t k_RawRequestHeaderSize = 32;
// Longer paths are refused by the system anyway.
constexpr uint64_t k_MaxRawPathSize = 4096;

void WriteRawRequestHeader(const TRawRequestHeader &header, uint8_t (&bytes)[k_RawRequestHeaderSize]);

// False unless the magic and version match, the request and source are known,
// the box is within the image limits and the payload size is one the source
// can have (a path of at most k_MaxRawPathSize bytes, a file of at most the
// largest file we read, never empty).
bool ReadRawRequestHeader(const uint8_t (&bytes)[k_RawRequestHeaderSize], TRawRequestHeader &header);

// The answer of the raw decoding helper on its standard output: a fixed
// little-endian header, then exactly the payload the header announces. The
// helper writes it and the program reads it; the reading side takes nothing
// that ReadRawFrameHeader has not checked, as a helper that went wrong inside
// the raw library may write anything.
enum class TRawFrameKind : uint32_t {
    Info = 1,         // sizes and orientation only, no payload
    Pixels = 2,       // 8-bit samples, rows packed, 1 or 3 channels
    Jpeg = 3,         // the camera's embedded preview as it is stored
    NotDecodable = 4, // the file is no raw LibRaw can read; no sizes, no payload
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
