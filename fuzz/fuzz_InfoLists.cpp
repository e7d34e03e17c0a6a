// Builds the information frame's EXIF and IPTC rows from the metadata of
// arbitrary bytes, as the frame does for a file.
#include "platform/image/ImageMetadata.h"
#include "shared/ExifIptsObj.h"

#include <cstddef>
#include <cstdint>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::unique_ptr<TExifData> exif;
    std::unique_ptr<TIptcData> iptc;
    if (!GetImageBufferMetadata(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)), exif,
                                iptc))
        return 0;
    if (exif)
        TExifIptsObj::ExifRows(exif->Describe(), exif.get(), true);
    TExifIptsObj::IptcRows(iptc.get());
    return 0;
}
