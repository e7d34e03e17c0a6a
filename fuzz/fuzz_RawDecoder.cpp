// Camera raws: the embedded preview path (small box) and the full development.
#include "platform/image/RawDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    korvane::TDecodedImage out;
    korvane::TRawDecoder::Decode(data, size, QSize(8, 8), out);
    korvane::TRawDecoder::Decode(data, size, QSize(), out);
    return 0;
}
