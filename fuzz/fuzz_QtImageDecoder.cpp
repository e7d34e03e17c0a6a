// BMP and GIF: our header and block checks in front of Qt's readers.
#include "platform/image/QtImageDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    korvane::TDecodedImage out;
    korvane::TQtImageDecoder::DecodeBmp(data, size, out);
    korvane::TQtImageDecoder::DecodeGif(data, size, out);
    return 0;
}
