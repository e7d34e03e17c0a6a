#pragma once

// Image files made by the tests themselves: pictures through QImage and
// libtiff, metadata written straight with Exiv2 so that the readers under test
// are checked against an independent writer.

#include <exiv2/exiv2.hpp>

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>

#include <tiffio.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace korvane::test {

inline QImage TestPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 255) / std::max(width, 1), (y * 255) / std::max(height, 1), 90));
    return image;
}

inline QString MakeImage(const QString &path, const char *format, int width = 64, int height = 48)
{
    TestPicture(width, height).save(path, format);
    return path;
}

// A TIFF written with libtiff: pages of RGB (samples 3) or grey (samples 1).
inline QString MakeTiff(const QString &path, int width, int height, uint16_t compression, int pages = 1,
                        uint16_t samples = 3)
{
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return QString();
    std::vector<uint8_t> row(static_cast<size_t>(width) * samples);
    for (int page = 0; page < pages; ++page) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
        if (pages > 1) {
            TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(tiff, TIFFTAG_PAGENUMBER, page, pages);
        }
        for (int y = 0; y < height; ++y) {
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = static_cast<uint8_t>((i + static_cast<size_t>(y)) & 0xFF);
            TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0);
        }
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    return path;
}

inline void EditMetadata(const QString &path, const std::function<void(Exiv2::Image &)> &edit)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    edit(*image);
    image->writeMetadata();
}

// The EXIF values the handler tests check, as a camera would write them.
inline void WriteCameraExif(const QString &path)
{
    EditMetadata(path, [](Exiv2::Image &image) {
        Exiv2::ExifData &exif = image.exifData();
        exif["Exif.Image.Make"] = "Lumenar";
        exif["Exif.Image.Model"] = "LX-7 Mark II";
        exif["Exif.Image.ImageDescription"] = "Harbour at dawn";
        exif["Exif.Image.Artist"] = "Ines Varga";
        exif["Exif.Image.Orientation"] = uint16_t(6);
        exif["Exif.Image.XResolution"] = Exiv2::URational(300, 1);
        exif["Exif.Image.ResolutionUnit"] = uint16_t(2);
        exif["Exif.Image.DateTime"] = "2009:06:03 12:42:56";
        exif["Exif.Photo.DateTimeOriginal"] = "2009:06:01 08:15:00";
        exif["Exif.Photo.DateTimeDigitized"] = "0000:00:00 00:00:00";
        exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
        exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
        exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(400);
        exif["Exif.Photo.Flash"] = uint16_t(25);
        exif["Exif.Photo.FocalLength"] = Exiv2::URational(350, 10);
        exif["Exif.Photo.FocalLengthIn35mmFilm"] = uint16_t(52);
        exif["Exif.Photo.ExposureProgram"] = uint16_t(3);
        exif["Exif.Photo.MeteringMode"] = uint16_t(5);
        exif["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(-2, 3);
        exif["Exif.Photo.PixelXDimension"] = uint32_t(4000);
        exif["Exif.Photo.ColorSpace"] = uint16_t(1);
        Exiv2::Value::AutoPtr area = Exiv2::Value::create(Exiv2::unsignedShort);
        area->read("100 80 40 30");
        exif.add(Exiv2::ExifKey("Exif.Photo.SubjectArea"), area.get());
        Exiv2::Value::AutoPtr version = Exiv2::Value::create(Exiv2::undefined);
        version->read("48 50 51 48");
        exif.add(Exiv2::ExifKey("Exif.Photo.ExifVersion"), version.get());
        Exiv2::Value::AutoPtr gps = Exiv2::Value::create(Exiv2::unsignedByte);
        gps->read("2 2 0 0");
        exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSVersionID"), gps.get());
        exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
        exif["Exif.GPSInfo.GPSAltitude"] = Exiv2::URational(1234, 10);
        exif["Exif.Photo.UserComment"] = "charset=Ascii Left the tripod at home";
    });
}

// Adds one IPTC dataset with the given raw bytes (no character-set handling).
inline void AddRawIptc(const QString &path, const char *key, const std::string &bytes)
{
    EditMetadata(path, [&](Exiv2::Image &image) {
        Exiv2::IptcData &iptc = image.iptcData();
        const Exiv2::IptcKey k(key);
        Exiv2::Value::AutoPtr value = Exiv2::Value::create(Exiv2::IptcDataSets::dataSetType(k.tag(), k.record()));
        // The byte form parses dates and times as they are stored (CCYYMMDD, HHMMSS+HHMM).
        value->read(reinterpret_cast<const Exiv2::byte *>(bytes.data()), static_cast<long>(bytes.size()), Exiv2::bigEndian);
        iptc.add(k, value.get());
    });
}

inline QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace korvane::test
