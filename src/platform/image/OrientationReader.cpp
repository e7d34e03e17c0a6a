/*
 * Finds the EXIF orientation by walking raw bytes, without an image library. ReadJpegOrientation
 * steps from marker to marker until it meets an EXIF block and passes the TIFF data inside to
 * ReadTiffOrientation, which scans the first directory for the tag.
 */
#include "platform/image/OrientationReader.h"

#include <cstring>

namespace korvane {

namespace {

constexpr uint16_t k_OrientationTag = 0x0112;
constexpr uint16_t k_TypeShort = 3;

struct TByteOrder
{
    // Set from the II or MM mark that opens the TIFF header; every later number is read in this
    // order.
    bool Little = true;

    uint16_t U16(const uint8_t *p) const
    {
        return Little ? uint16_t(p[0] | (p[1] << 8)) : uint16_t((p[0] << 8) | p[1]);
    }
    uint32_t U32(const uint8_t *p) const
    {
        return Little ? uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24)
                      : (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    }
};

} // namespace

int ReadTiffOrientation(const uint8_t *data, size_t size)
{
    if (!data || size < 8)
        return 1;
    TByteOrder order;
    if (data[0] == 'I' && data[1] == 'I')
        order.Little = true;
    else if (data[0] == 'M' && data[1] == 'M')
        order.Little = false;
    else
        return 1;
    if (order.U16(data + 2) != 42)
        return 1;
    const uint32_t ifd = order.U32(data + 4);
    // The directory cannot lie inside the 8-byte header, and its 2-byte entry count must fit in
    // the buffer.
    if (ifd < 8 || size < 2 || ifd > size - 2)
        return 1;
    const uint32_t count = order.U16(data + ifd);
    const size_t first = size_t(ifd) + 2;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = first + size_t(i) * 12;
        // Written as a subtraction after the first test, so it cannot wrap.
        if (entry > size || size - entry < 12)
            return 1;
        if (order.U16(data + entry) != k_OrientationTag)
            continue;
        if (order.U16(data + entry + 2) != k_TypeShort || order.U32(data + entry + 4) < 1)
            return 1;
        // A short fills the first two bytes of the 4-byte value field in either byte order.
        const uint16_t value = order.U16(data + entry + 8);
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

int ReadJpegOrientation(const uint8_t *data, size_t size)
{
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return 1;
    size_t pos = 2;
    while (pos + 4 <= size) {
        if (data[pos] != 0xFF)
            return 1;
        const uint8_t marker = data[pos + 1];
        if (marker == 0xFF) { // fill byte before a marker
            ++pos;
            continue;
        }
        // These markers stand alone, with no length after them.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // the EXIF block always comes before the image data
            return 1;
        // The length counts its own two bytes but not the marker.
        const size_t length = (size_t(data[pos + 2]) << 8) | data[pos + 3];
        if (length < 2 || length > size - pos - 2)
            return 1;
        static const char k_Exif[6] = {'E', 'x', 'i', 'f', 0, 0};
        // The TIFF data starts after marker (2), length (2) and Exif mark (6); a length of 100
        // leaves 92 bytes.
        if (marker == 0xE1 && length >= 8 && std::memcmp(data + pos + 4, k_Exif, 6) == 0)
            return ReadTiffOrientation(data + pos + 10, length - 8);
        pos += 2 + length;
    }
    return 1;
}

} // namespace korvane
