#pragma once

#include "platform/image/ImageLimits.h"

#include <turbojpeg.h>

// The one rule for what counts as a failed JPEG call, shared by the image
// library and the raw helper (which links no Qt library, hence inline).

namespace korvane {

// libjpeg goes on after a warning (stray bytes between markers, a file cut
// off and filled with grey, damaged entropy data) and the result is the
// picture every viewer shows; only a hard error leaves none. The verdict rests
// on the kind of the failure, never on a message's text, so two files with
// the same damage a few bytes apart fare alike. This library version keeps
// calling a hard error that follows a warning a warning; callers therefore
// also check that a header was read and decode into a filled buffer, so such
// a file gives at worst a partly grey picture, never stale memory.
inline bool IsHardJpegFailure(int result, tjhandle handle)
{
    return result != 0 && tjGetErrorCode(handle) != TJERR_WARNING;
}

// The frame header: false when no usable one was read.
inline bool ReadJpegHeader(tjhandle handle, const unsigned char *data, unsigned long length, int &width, int &height,
                           int &colorspace)
{
    width = height = 0;
    colorspace = -1;
    int subsamp = -1;
    const int result = tjDecompressHeader3(handle, data, length, &width, &height, &subsamp, &colorspace);
    return !IsHardJpegFailure(result, handle) && IsSaneImageSize(width, height) && colorspace >= 0;
}

} // namespace korvane
