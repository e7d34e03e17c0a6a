#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// The EXIF orientation (1 to 8) that turns a stored picture upright, read from
// as little of the file as possible: only the JPEG markers up to the first
// EXIF block and the first directory of its TIFF header. Anything missing,
// malformed or out of range reads as 1 (upright as stored). Every offset is
// checked against the buffer, so any bytes at all are safe to hand in.
int ReadJpegOrientation(const uint8_t *data, size_t size);

// The same tag from a TIFF header at the start of the buffer (a TIFF file, or
// the body of a JPEG's EXIF block).
int ReadTiffOrientation(const uint8_t *data, size_t size);

} // namespace korvane
