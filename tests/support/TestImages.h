#pragma once

// Image files made by the tests themselves.
//
// Small pictures of every format the image library reads. Each shows the same
// upright pattern: red top-left quadrant, green top-right, blue bottom-left,
// white bottom-right, so that a test sees at once whether a picture came out
// upright. Beside them, pictures through QImage and libtiff and metadata
// written straight with Exiv2, so that the readers under test are checked
// against an independent writer.

#include "platform/image/JpegCodec.h"
#include "support/TestFiles.h"

#include <exiv2/exiv2.hpp>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <QTransform>

#include <openjpeg.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace korvane::test {

inline QRgb PatternColor(int x, int y, int width, int height)
{
    const bool right = x >= width / 2, bottom = y >= height / 2;
    if (!bottom)
        return right ? qRgb(0, 200, 0) : qRgb(220, 0, 0);
    return right ? qRgb(255, 255, 255) : qRgb(0, 0, 220);
}

inline QImage UprightPattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, PatternColor(x, y, width, height));
    return image;
}

// The pixels a file with this orientation stores so that it shows the upright pattern.
inline QImage StoredPattern(int uprightWidth, int uprightHeight, int orientation)
{
    const QImage upright = UprightPattern(uprightWidth, uprightHeight);
    switch (orientation) {
    case 3:
        return upright.mirrored(true, true);
    case 6:
        return upright.transformed(QTransform().rotate(270));
    case 8:
        return upright.transformed(QTransform().rotate(90));
    case 2:
        return upright.mirrored(true, false);
    case 4:
        return upright.mirrored(false, true);
    case 5:
        return upright.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 7:
        return upright.transformed(QTransform().rotate(90)).mirrored(false, true);
    default:
        return upright;
    }
}

// Which pattern colour a pixel is closest to: 'R', 'G', 'B', 'W', or '?'.
inline char ColorName(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    if (r > 180 && g > 180 && b > 180)
        return 'W';
    if (r > g + 60 && r > b + 60)
        return 'R';
    if (g > r + 60 && g > b + 60)
        return 'G';
    if (b > r + 60 && b > g + 60)
        return 'B';
    return '?';
}

// The four quadrant colours read clockwise from top-left: "RGWB" when upright.
inline QString Quadrants(const QImage &image)
{
    const int w = image.width(), h = image.height();
    QString s;
    s += QLatin1Char(ColorName(image.pixel(w / 4, h / 4)));
    s += QLatin1Char(ColorName(image.pixel(3 * w / 4, h / 4)));
    s += QLatin1Char(ColorName(image.pixel(3 * w / 4, 3 * h / 4)));
    s += QLatin1Char(ColorName(image.pixel(w / 4, 3 * h / 4)));
    return s;
}

inline void PutU16(QByteArray &b, int v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
inline void PutU32(QByteArray &b, quint32 v)
{
    PutU16(b, int(v & 0xFFFF));
    PutU16(b, int(v >> 16));
}
inline void PutBe16(QByteArray &b, int v)
{
    b.append(char((v >> 8) & 0xFF));
    b.append(char(v & 0xFF));
}
inline void PutBe32(QByteArray &b, quint32 v)
{
    PutBe16(b, int(v >> 16));
    PutBe16(b, int(v & 0xFFFF));
}

// An EXIF block with the orientation in the first directory and, when given,
// a thumbnail JPEG in the second.
inline QByteArray ExifBlock(int orientation, const QByteArray &thumbnail = {})
{
    QByteArray tiff("II");
    PutU16(tiff, 42);
    PutU32(tiff, 8);
    PutU16(tiff, 1); // IFD0 at 8: one entry
    PutU16(tiff, 0x0112);
    PutU16(tiff, 3);
    PutU32(tiff, 1);
    PutU16(tiff, orientation);
    PutU16(tiff, 0);
    PutU32(tiff, thumbnail.isEmpty() ? 0 : 26); // IFD1 follows
    if (!thumbnail.isEmpty()) {
        PutU16(tiff, 2);
        PutU16(tiff, 0x0201);
        PutU16(tiff, 4);
        PutU32(tiff, 1);
        PutU32(tiff, 56);
        PutU16(tiff, 0x0202);
        PutU16(tiff, 4);
        PutU32(tiff, 1);
        PutU32(tiff, quint32(thumbnail.size()));
        PutU32(tiff, 0);
        tiff += thumbnail;
    }
    QByteArray app1("\xFF\xE1", 2);
    PutBe16(app1, int(tiff.size()) + 8);
    app1 += QByteArray("Exif\0\0", 6);
    app1 += tiff;
    return app1;
}

// A JPEG of the pattern, stored for the orientation, with that orientation
// and a 160 x 120 embedded thumbnail in its EXIF block.
inline QByteArray MakeJpeg(int uprightWidth, int uprightHeight, int orientation = 1, int quality = 90)
{
    const QByteArray body = TJpegCodec::Encode(StoredPattern(uprightWidth, uprightHeight, orientation), quality);
    const QByteArray thumb = TJpegCodec::Encode(UprightPattern(160, 120), 70);
    return body.left(2) + ExifBlock(orientation, thumb) + body.mid(2);
}

// Damage as real files carry it, for the main picture of a MakeJpeg file
// (whose EXIF thumbnail comes first, so its markers are found from the end).
// Stray bytes before a marker: libjpeg warns "extraneous bytes before marker"
// and reads on.
inline QByteArray WithStrayBytesBefore(const QByteArray &jpeg, quint8 marker, int count)
{
    const qsizetype at = jpeg.lastIndexOf(QByteArray("\xFF") + char(marker));
    return jpeg.left(at) + QByteArray(count, '\x5A') + jpeg.mid(at);
}

// The file cut off halfway through its picture data (plus shift bytes).
inline QByteArray CutInScan(const QByteArray &jpeg, int shift = 0)
{
    const qsizetype scan = jpeg.lastIndexOf("\xFF\xDA");
    return jpeg.left(scan + (jpeg.size() - scan) / 2 + shift);
}

// A DQT segment naming table 15, which no JPEG may have: a hard error.
inline QByteArray WithBrokenQuantTable(const QByteArray &jpeg)
{
    QByteArray broken = jpeg;
    const qsizetype at = broken.lastIndexOf("\xFF\xDB");
    broken[at + 4] = char(0x0F);
    return broken;
}

inline QByteArray QtEncode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

// A GIF written with 9-bit codes and a clear code often enough that the code
// table never grows: valid LZW without a compressor.
inline QByteArray MakeGif(int width, int height)
{
    const QImage pattern = UprightPattern(width, height);
    const QRgb palette[4] = {qRgb(220, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 220), qRgb(255, 255, 255)};
    QByteArray gif("GIF89a");
    PutU16(gif, width);
    PutU16(gif, height);
    gif.append(char(0xF7));
    gif.append(char(0));
    gif.append(char(0));
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < 4 ? palette[i] : qRgb(0, 0, 0);
        gif.append(char(qRed(c)));
        gif.append(char(qGreen(c)));
        gif.append(char(qBlue(c)));
    }
    gif.append(char(0x2C));
    PutU16(gif, 0);
    PutU16(gif, 0);
    PutU16(gif, width);
    PutU16(gif, height);
    gif.append(char(0));
    gif.append(char(8)); // minimum code size

    QByteArray packed;
    quint32 bits = 0;
    int count = 0;
    auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += 9;
        while (count >= 8) {
            packed.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    int sinceClear = 0;
    put(256);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (sinceClear == 250) {
                put(256);
                sinceClear = 0;
            }
            const QRgb c = pattern.pixel(x, y);
            int index = 0;
            while (index < 3 && palette[index] != c)
                ++index;
            put(index);
            ++sinceClear;
        }
    put(257);
    if (count > 0)
        packed.append(char(bits & 0xFF));
    for (qsizetype i = 0; i < packed.size(); i += 255) {
        const QByteArray block = packed.mid(i, 255);
        gif.append(char(block.size()));
        gif += block;
    }
    gif.append(char(0));
    gif.append(char(0x3B));
    return gif;
}

inline QByteArray PackBitsRow(const uint8_t *row, int width)
{
    QByteArray out;
    int i = 0;
    while (i < width) {
        int run = 1;
        while (i + run < width && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 2) {
            out.append(char(1 - run));
            out.append(char(row[i]));
            i += run;
            continue;
        }
        int start = i, length = 0;
        while (i < width && length < 128 && !(i + 1 < width && row[i + 1] == row[i])) {
            ++i;
            ++length;
        }
        if (length == 0) { // a pair begins here: take one byte as a literal
            ++i;
            length = 1;
        }
        out.append(char(length - 1));
        out.append(reinterpret_cast<const char *>(row + start), length);
    }
    return out;
}

// A layered-document file holding only its merged picture: RGB (mode 3),
// greyscale (1) or CMYK (4), raw or run-length packed.
inline QByteArray MakePsd(int width, int height, bool packed, int mode = 3)
{
    const QImage pattern = UprightPattern(width, height);
    const int channels = mode == 1 ? 1 : mode == 4 ? 4 : 3;
    QByteArray psd("8BPS");
    PutBe16(psd, 1);
    psd += QByteArray(6, '\0');
    PutBe16(psd, channels);
    PutBe32(psd, quint32(height));
    PutBe32(psd, quint32(width));
    PutBe16(psd, 8);
    PutBe16(psd, mode);
    PutBe32(psd, 0); // colour mode data
    PutBe32(psd, 0); // image resources
    PutBe32(psd, 0); // layers and masks
    PutBe16(psd, packed ? 1 : 0);
    std::vector<std::vector<uint8_t>> planes(size_t(channels), std::vector<uint8_t>(size_t(width) * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb c = pattern.pixel(x, y);
            const size_t i = size_t(y) * width + x;
            if (mode == 1) {
                planes[0][i] = uint8_t(qGray(c));
            } else if (mode == 4) { // inverted: 255 is no ink; black ink stays at none
                planes[0][i] = uint8_t(qRed(c));
                planes[1][i] = uint8_t(qGreen(c));
                planes[2][i] = uint8_t(qBlue(c));
                planes[3][i] = 255;
            } else {
                planes[0][i] = uint8_t(qRed(c));
                planes[1][i] = uint8_t(qGreen(c));
                planes[2][i] = uint8_t(qBlue(c));
            }
        }
    if (!packed) {
        for (const auto &plane : planes)
            psd.append(reinterpret_cast<const char *>(plane.data()), qsizetype(plane.size()));
        return psd;
    }
    QByteArray counts, rows;
    for (const auto &plane : planes)
        for (int y = 0; y < height; ++y) {
            const QByteArray row = PackBitsRow(plane.data() + size_t(y) * width, width);
            PutBe16(counts, int(row.size()));
            rows += row;
        }
    return psd + counts + rows;
}

// An 8-bit RGB TIFF of the pattern, stored for the orientation.
inline bool WriteTiff(const QString &path, int uprightWidth, int uprightHeight, int orientation = 1)
{
    const QImage stored = StoredPattern(uprightWidth, uprightHeight, orientation);
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(stored.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(stored.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(orientation));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8);
    std::vector<uint8_t> row(size_t(stored.width()) * 3);
    bool ok = true;
    for (int y = 0; y < stored.height() && ok; ++y) {
        for (int x = 0; x < stored.width(); ++x) {
            const QRgb c = stored.pixel(x, y);
            row[size_t(x) * 3] = uint8_t(qRed(c));
            row[size_t(x) * 3 + 1] = uint8_t(qGreen(c));
            row[size_t(x) * 3 + 2] = uint8_t(qBlue(c));
        }
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

// A JP2 file of the pattern, lossless, with a few resolution levels.
inline bool WriteJpeg2000(const QString &path, int width, int height, bool codestreamOnly = false)
{
    const QImage pattern = UprightPattern(width, height);
    opj_image_cmptparm_t parameters[3];
    std::memset(parameters, 0, sizeof parameters);
    for (auto &p : parameters) {
        p.dx = p.dy = 1;
        p.w = OPJ_UINT32(width);
        p.h = OPJ_UINT32(height);
        p.prec = 8;
        p.sgnd = 0;
    }
    opj_image_t *image = opj_image_create(3, parameters, OPJ_CLRSPC_SRGB);
    if (!image)
        return false;
    image->x0 = image->y0 = 0;
    image->x1 = OPJ_UINT32(width);
    image->y1 = OPJ_UINT32(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb c = pattern.pixel(x, y);
            const size_t i = size_t(y) * width + x;
            image->comps[0].data[i] = qRed(c);
            image->comps[1].data[i] = qGreen(c);
            image->comps[2].data[i] = qBlue(c);
        }
    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.tcp_numlayers = 1;
    settings.tcp_rates[0] = 0;
    settings.cp_disto_alloc = 1;
    settings.numresolution = 4;
    opj_codec_t *codec = opj_create_compress(codestreamOnly ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    bool ok = codec && opj_setup_encoder(codec, &settings, image);
    opj_stream_t *stream =
        ok ? opj_stream_create_default_file_stream(QFile::encodeName(path).constData(), OPJ_FALSE) : nullptr;
    ok = ok && stream && opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
         opj_end_compress(codec, stream);
    if (stream)
        opj_stream_destroy(stream);
    if (codec)
        opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok;
}

// A DNG as a camera writes one: a reduced RGB preview in the first directory
// and the 16-bit colour-filter raw (red, green / green, blue) in a
// subdirectory, both stored for the orientation. With previewWidth 0 there is
// no preview and the raw sits in the first directory.
inline bool WriteDng(const QString &path, int uprightWidth, int uprightHeight, int orientation, int previewWidth,
                     bool plainPreview = false)
{
    const QImage raw = StoredPattern(uprightWidth, uprightHeight, orientation);
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    static const uint8_t k_Version[4] = {1, 4, 0, 0};
    auto common = [&] {
        TIFFSetField(tif, TIFFTAG_MAKE, "Korvane");
        TIFFSetField(tif, TIFFTAG_MODEL, "Test Camera");
        TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Korvane Test Camera");
        TIFFSetField(tif, TIFFTAG_DNGVERSION, k_Version);
        TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(orientation));
        static const float k_Matrix[9] = {1.0f, 0, 0, 0, 1.0f, 0, 0, 0, 1.0f};
        TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, k_Matrix);
        TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, uint16_t(21));
        static const float k_Neutral[3] = {1.0f, 1.0f, 1.0f};
        TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, k_Neutral);
    };
    bool ok = true;
    if (previewWidth > 0) {
        QImage preview = raw.scaled(previewWidth, previewWidth * raw.height() / raw.width());
        if (plainPreview) // tells the preview apart from the developed raw
            preview.fill(qRgb(0, 200, 0));
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(preview.width()));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(preview.height()));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        common();
        uint64_t subIfd[1] = {0};
        TIFFSetField(tif, TIFFTAG_SUBIFD, 1, subIfd);
        std::vector<uint8_t> row(size_t(preview.width()) * 3);
        for (int y = 0; y < preview.height() && ok; ++y) {
            for (int x = 0; x < preview.width(); ++x) {
                const QRgb c = preview.pixel(x, y);
                row[size_t(x) * 3] = uint8_t(qRed(c));
                row[size_t(x) * 3 + 1] = uint8_t(qGreen(c));
                row[size_t(x) * 3 + 2] = uint8_t(qBlue(c));
            }
            ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
        }
        ok = ok && TIFFWriteDirectory(tif);
    }
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(raw.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(raw.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, 32803); // colour filter array
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    static const uint16_t k_Dim[2] = {2, 2};
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, k_Dim);
    static const uint8_t k_Pattern[4] = {0, 1, 1, 2};
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, k_Pattern);
    if (previewWidth <= 0)
        common();
    std::vector<uint16_t> row(size_t(raw.width()));
    for (int y = 0; y < raw.height() && ok; ++y) {
        for (int x = 0; x < raw.width(); ++x) {
            const QRgb c = raw.pixel(x, y);
            const int channel = (y % 2 == 0) ? (x % 2 == 0 ? qRed(c) : qGreen(c)) : (x % 2 == 0 ? qGreen(c) : qBlue(c));
            row[size_t(x)] = uint16_t(channel * 200);
        }
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
    }
    ok = ok && TIFFWriteDirectory(tif);
    TIFFClose(tif);
    return ok;
}

// ---- pictures through QImage and libtiff, metadata through Exiv2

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
        value->read(reinterpret_cast<const Exiv2::byte *>(bytes.data()), static_cast<long>(bytes.size()),
                    Exiv2::bigEndian);
        iptc.add(k, value.get());
    });
}

} // namespace korvane::test
