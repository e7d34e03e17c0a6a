// Camera raws: the embedded preview path (small box) and the full development.
//
// The replay that CTest runs goes through the raw decoding helper, exactly as
// the program does, so that a file which still faults inside LibRaw costs one
// helper process and fails the decode instead of ending the replay. The
// libFuzzer build calls LibRaw in this process (behind the same checks the
// helper makes before LibRaw unpacks a thumbnail): libFuzzer needs LibRaw's
// coverage in its own process, and a fault there is what it is looking for.
#ifdef KV_RAW_IN_PROCESS
#include "platform/rawdecode/LibRawReader.h"
#else
#include "platform/image/RawDecoder.h"
#endif

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
#ifdef KV_RAW_IN_PROCESS
    korvane::TRawResult result;
    korvane::TLibRawReader::ReadBuffer(data, size, korvane::TRawRequest::Decode, 8, 8, result);
    korvane::TLibRawReader::ReadBuffer(data, size, korvane::TRawRequest::Decode, 0, 0, result);
#else
    korvane::TDecodedImage out;
    korvane::TRawDecoder::Decode(data, size, QSize(8, 8), out);
    korvane::TRawDecoder::Decode(data, size, QSize(), out);
#endif
    return 0;
}
