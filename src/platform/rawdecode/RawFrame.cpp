/*
 * Turns request and answer headers into fixed byte layouts and back. The writers store whatever
 * they are given; the readers do the checking, first magic and version, then the enum values, then
 * sizes and payload. Each reader resets its output at the start and fills it only when every check
 * has passed, so a refused header leaves the defaults. Offsets in a writer and its reader have to
 * change together, along with the header size and k_Version.
 */
#include "platform/rawdecode/RawFrame.h"

#include "platform/image/ImageLimits.h"

#include <cstring>

namespace korvane {

namespace {

constexpr char k_Magic[4] = {'K', 'V', 'R', 'D'};
// Differs from the answer's magic in the last byte, so a request is never accepted as an answer or
// the other way round.
constexpr char k_RequestMagic[4] = {'K', 'V', 'R', 'Q'};
constexpr uint32_t k_Version = 1;

// Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void Put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint32_t Get32(const uint8_t *p)
{
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would not
    // fit once shifted by 24.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool PayloadFits(const TRawFrameHeader &h)
{
    switch (h.Kind) {
    case TRawFrameKind::Info:
        return h.PixelWidth == 0 && h.PixelHeight == 0 && h.Channels == 0 && h.PayloadSize == 0;
    case TRawFrameKind::Pixels:
        // The size check comes first, so the product is formed from sane sides only: 640 x 480
        // with 3 channels calls for exactly 921600 bytes.
        return IsSaneImageSize(h.PixelWidth, h.PixelHeight) && (h.Channels == 1 || h.Channels == 3) &&
               h.PayloadSize == uint64_t(h.PixelWidth) * uint64_t(h.PixelHeight) * uint64_t(h.Channels);
    case TRawFrameKind::Jpeg:
        return h.PixelWidth == 0 && h.PixelHeight == 0 && h.Channels == 0 && h.PayloadSize > 0 &&
               h.PayloadSize <= uint64_t(k_MaxImageFileSize);
    // Reached only when IsNotDecodable has already refused the header, that is, when some other
    // field differs from its default.
    case TRawFrameKind::NotDecodable:
        return false; // checked whole in ReadRawFrameHeader
    }
    return false;
}

// Orientation has to be 1 and not 0, because the helper sends a default header with only the kind
// changed.
bool IsNotDecodable(const TRawFrameHeader &h)
{
    return h.Kind == TRawFrameKind::NotDecodable && h.StoredWidth == 0 && h.StoredHeight == 0 && h.Orientation == 1 &&
           h.PixelWidth == 0 && h.PixelHeight == 0 && h.Channels == 0 && h.PayloadSize == 0;
}

// Any source other than Path gets the file limit, so the source has to be checked before this is
// called.
bool RequestPayloadFits(const TRawRequestHeader &h)
{
    if (h.PayloadSize == 0)
        return false;
    return h.Source == TRawSourceKind::Path ? h.PayloadSize <= k_MaxRawPathSize
                                            : h.PayloadSize <= uint64_t(k_MaxImageFileSize);
}

// Each side is judged alone, so 0 x 500 passes. A stored 0xFFFFFFFF arrives here as -1 and is
// refused.
bool IsBoxSide(int32_t side)
{
    return side >= 0 && side <= k_MaxImageSide;
}

} // namespace

void WriteRawFrameHeader(const TRawFrameHeader &header, uint8_t (&bytes)[k_RawFrameHeaderSize])
{
    std::memcpy(bytes, k_Magic, 4);
    Put32(bytes + 4, k_Version);
    Put32(bytes + 8, uint32_t(header.Kind));
    Put32(bytes + 12, uint32_t(header.StoredWidth));
    Put32(bytes + 16, uint32_t(header.StoredHeight));
    Put32(bytes + 20, uint32_t(header.Orientation));
    Put32(bytes + 24, uint32_t(header.PixelWidth));
    Put32(bytes + 28, uint32_t(header.PixelHeight));
    Put32(bytes + 32, uint32_t(header.Channels));
    // The 64-bit size goes out as two halves, low one first: 0x100000002 becomes 2 and then 1.
    // They fill bytes 36 to 43, the end of the 44-byte header.
    Put32(bytes + 36, uint32_t(header.PayloadSize));
    Put32(bytes + 40, uint32_t(header.PayloadSize >> 32));
}

bool ReadRawFrameHeader(const uint8_t (&bytes)[k_RawFrameHeaderSize], TRawFrameHeader &header)
{
    header = TRawFrameHeader();
    if (std::memcmp(bytes, k_Magic, 4) != 0 || Get32(bytes + 4) != k_Version)
        return false;
    const uint32_t kind = Get32(bytes + 8);
    // Checked as a plain number before the cast. The range test relies on the kinds being numbered
    // without gaps, so a new last kind has to move the upper bound.
    if (kind < uint32_t(TRawFrameKind::Info) || kind > uint32_t(TRawFrameKind::NotDecodable))
        return false;
    TRawFrameHeader h;
    h.Kind = TRawFrameKind(kind);
    h.StoredWidth = int32_t(Get32(bytes + 12));
    h.StoredHeight = int32_t(Get32(bytes + 16));
    h.Orientation = int32_t(Get32(bytes + 20));
    h.PixelWidth = int32_t(Get32(bytes + 24));
    h.PixelHeight = int32_t(Get32(bytes + 28));
    h.Channels = int32_t(Get32(bytes + 32));
    h.PayloadSize = uint64_t(Get32(bytes + 36)) | uint64_t(Get32(bytes + 40)) << 32;
    // NotDecodable is let through first, as its zero sizes would fail the size check that the
    // other kinds have to pass.
    if (!IsNotDecodable(h) &&
        (!IsSaneImageSize(h.StoredWidth, h.StoredHeight) || h.Orientation < 1 || h.Orientation > 8 || !PayloadFits(h)))
        return false;
    header = h;
    return true;
}

void WriteRawRequestHeader(const TRawRequestHeader &header, uint8_t (&bytes)[k_RawRequestHeaderSize])
{
    std::memcpy(bytes, k_RequestMagic, 4);
    Put32(bytes + 4, k_Version);
    Put32(bytes + 8, uint32_t(header.Request));
    Put32(bytes + 12, uint32_t(header.BoxWidth));
    Put32(bytes + 16, uint32_t(header.BoxHeight));
    Put32(bytes + 20, uint32_t(header.Source));
    Put32(bytes + 24, uint32_t(header.PayloadSize));
    Put32(bytes + 28, uint32_t(header.PayloadSize >> 32));
}

bool ReadRawRequestHeader(const uint8_t (&bytes)[k_RawRequestHeaderSize], TRawRequestHeader &header)
{
    header = TRawRequestHeader();
    if (std::memcmp(bytes, k_RequestMagic, 4) != 0 || Get32(bytes + 4) != k_Version)
        return false;
    const uint32_t request = Get32(bytes + 8);
    const uint32_t source = Get32(bytes + 20);
    if (request < uint32_t(TRawRequest::Info) || request > uint32_t(TRawRequest::Develop) ||
        source < uint32_t(TRawSourceKind::Path) || source > uint32_t(TRawSourceKind::Bytes))
        return false;
    TRawRequestHeader h;
    h.Request = TRawRequest(request);
    h.BoxWidth = int32_t(Get32(bytes + 12));
    h.BoxHeight = int32_t(Get32(bytes + 16));
    h.Source = TRawSourceKind(source);
    h.PayloadSize = uint64_t(Get32(bytes + 24)) | uint64_t(Get32(bytes + 28)) << 32;
    // The box and payload are checked before the caller sees them, since the helper allocates a
    // buffer of PayloadSize bytes next.
    if (!IsBoxSide(h.BoxWidth) || !IsBoxSide(h.BoxHeight) || !RequestPayloadFits(h))
        return false;
    header = h;
    return true;
}

} // namespace korvane
