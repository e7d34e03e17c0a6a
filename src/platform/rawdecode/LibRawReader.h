#pragma once

#include "platform/rawdecode/RawFrame.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace korvane {

// What one LibRaw pass produced: the frame header to send and the payload it
// announces, kept alive by Owner (the LibRaw object or its processed image).
struct TRawResult
{
    TRawFrameHeader Header;
    const uint8_t *Data = nullptr;
    std::shared_ptr<const void> Owner;
};

// Camera raws and DNG through LibRaw, without Qt: the raw decoding helper
// runs this in its own process, so that a fault inside LibRaw costs that
// process and not the program (only the libFuzzer build calls it in-process).
// For a thumbnail (a non-empty box) the camera's embedded preview is taken
// when it covers the box; otherwise the raw data is developed, at half size
// when that still covers it. The camera's orientation is reported, not applied.
// A file whose embedded thumbnail claims more than the file can back is
// refused before LibRaw unpacks anything (see CheckThumbnail).
class TLibRawReader
{
public:
    static bool ReadFile(const char *path, TRawRequest request, int boxWidth, int boxHeight, TRawResult &out);
    static bool ReadBuffer(const uint8_t *data, size_t size, TRawRequest request, int boxWidth, int boxHeight,
                           TRawResult &out);
};

} // namespace korvane
