// JPEG decoding at full size and at a thumbnail scale, and the lossless turn.
#include "platform/image/JpegCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using korvane::TJpegCodec;
    korvane::TDecodedImage out;
    TJpegCodec::Decode(data, size, QSize(), out);
    TJpegCodec::Decode(data, size, QSize(40, 40), out);
    QByteArray turned;
    TJpegCodec::Transform(data, size, TJpegCodec::TTransform::Rotate90, turned, nullptr);
    return 0;
}
