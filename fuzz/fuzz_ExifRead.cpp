// Reads the EXIF block of arbitrary bytes and asks it every field, the way
// the scanner and the information windows do.
#include "platform/image/ImageMetadata.h"
#include "shared/ExifHandler.h"

#include <cstddef>
#include <cstdint>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::unique_ptr<TExifData> exif;
    std::unique_ptr<TIptcData> iptc;
    if (!GetImageBufferMetadata(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)), exif,
                                iptc) ||
        !exif)
        return 0;
    for (int f = 0; f <= static_cast<int>(TExifField::DateTimeDigitized); ++f) {
        const auto field = static_cast<TExifField>(f);
        QString text;
        qint32 number = 0;
        double real = 0;
        exif->GetText(field, text);
        exif->GetInteger(field, number);
        exif->GetReal(field, real);
        if (exif->GetDateText(field, text)) {
            TDateTime value = 0;
            TryExifStrToDateTime(text, value);
        }
    }
    QByteArray comment;
    exif->GetUserComment(comment);
    exif->Describe();
    return 0;
}
