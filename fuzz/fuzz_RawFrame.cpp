// The raw decoding helper's answer as the program reads it: a frame header
// whose every field must be checked before anything is allocated from it.
#include "platform/image/ImageLimits.h"
#include "platform/rawdecode/RawFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace korvane;
    if (size < k_RawFrameHeaderSize)
        return 0;
    uint8_t bytes[k_RawFrameHeaderSize];
    std::memcpy(bytes, data, sizeof(bytes));
    TRawFrameHeader header;
    if (!ReadRawFrameHeader(bytes, header))
        return 0;
    // What a header that passes may claim at most.
    const bool bounded = header.PayloadSize <= uint64_t(k_MaxImageFileSize) ||
                         (header.Kind == TRawFrameKind::Pixels && header.PayloadSize <= uint64_t(k_MaxImagePixels) * 3);
    if (!bounded || !IsSaneImageSize(header.StoredWidth, header.StoredHeight))
        std::abort();
    return 0;
}
