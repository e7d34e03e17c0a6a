#include "platform/rawdecode/RawFrame.h"

#include "platform/image/ImageLimits.h"

#include <cstring>

namespace korvane {

namespace {

constexpr char k_Magic[4] = {'K', 'V', 'R', 'D'};
constexpr uint32_t k_Version = 1;

void Put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint32_t Get32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool PayloadFits(const TRawFrameHeader &h)
{
    switch (h.Kind) {
    case TRawFrameKind::Info:
        return h.PixelWidth == 0 && h.PixelHeight == 0 && h.Channels == 0 && h.PayloadSize == 0;
    case TRawFrameKind::Pixels:
        return IsSaneImageSize(h.PixelWidth, h.PixelHeight) && (h.Channels == 1 || h.Channels == 3) &&
               h.PayloadSize == uint64_t(h.PixelWidth) * uint64_t(h.PixelHeight) * uint64_t(h.Channels);
    case TRawFrameKind::Jpeg:
        return h.PixelWidth == 0 && h.PixelHeight == 0 && h.Channels == 0 && h.PayloadSize > 0 &&
               h.PayloadSize <= uint64_t(k_MaxImageFileSize);
    }
    return false;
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
    Put32(bytes + 36, uint32_t(header.PayloadSize));
    Put32(bytes + 40, uint32_t(header.PayloadSize >> 32));
}

bool ReadRawFrameHeader(const uint8_t (&bytes)[k_RawFrameHeaderSize], TRawFrameHeader &header)
{
    header = TRawFrameHeader();
    if (std::memcmp(bytes, k_Magic, 4) != 0 || Get32(bytes + 4) != k_Version)
        return false;
    const uint32_t kind = Get32(bytes + 8);
    if (kind < uint32_t(TRawFrameKind::Info) || kind > uint32_t(TRawFrameKind::Jpeg))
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
    if (!IsSaneImageSize(h.StoredWidth, h.StoredHeight) || h.Orientation < 1 || h.Orientation > 8 || !PayloadFits(h))
        return false;
    header = h;
    return true;
}

} // namespace korvane
