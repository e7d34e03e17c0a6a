// The frames between the program and the raw decoding helper: the answer's
// header as the program reads it and the request's header as the helper reads
// it, whose every field must be checked before anything is allocated from it.
#include "platform/image/ImageLimits.h"
#include "platform/rawdecode/RawFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace korvane;
    if (size >= k_RawRequestHeaderSize) {
        uint8_t bytes[k_RawRequestHeaderSize];
        std::memcpy(bytes, data, sizeof(bytes));
        TRawRequestHeader request;
        if (ReadRawRequestHeader(bytes, request)) {
            const uint64_t most =
                request.Source == TRawSourceKind::Path ? k_MaxRawPathSize : uint64_t(k_MaxImageFileSize);
            if (request.PayloadSize == 0 || request.PayloadSize > most || request.BoxWidth < 0 ||
                request.BoxHeight < 0 || request.BoxWidth > k_MaxImageSide || request.BoxHeight > k_MaxImageSide)
                std::abort();
        }
    }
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
    const bool refusal = header.Kind == TRawFrameKind::NotDecodable && header.PayloadSize == 0;
    if (!bounded || (!refusal && !IsSaneImageSize(header.StoredWidth, header.StoredHeight)))
        std::abort();
    return 0;
}
