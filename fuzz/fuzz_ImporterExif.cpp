// Reads arbitrary bytes as a JPEG with the importer's own EXIF reader and
// asks every value and the shooting date, the way the strip dates a picture.
#include "importer/Exif.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TExif exif;
    const bool parsed =
        exif.ParseBuffer(QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    // A failure must say why.
    if (!parsed && exif.ErrorText().isEmpty())
        __builtin_trap();
    QString all = exif.ImageDescription() + exif.Make() + exif.Model() + exif.OrientationText() + exif.Software() +
                  exif.DateTime() + exif.Artist() + exif.Copyright() + exif.ExposureTime() + exif.FNumber() +
                  exif.ExposureProgramText() + exif.DateTimeOriginal() + exif.DateTimeDigitized() +
                  exif.CompressedBitsPerPixel() + exif.ShutterSpeed() + exif.ApertureValue() + exif.MaxApertureValue() +
                  exif.MeteringModeText() + exif.LightSourceText() + exif.FlashText() + exif.UserComment();
    (void)all;
    (void)exif.ShootingDate();
    return 0;
}
