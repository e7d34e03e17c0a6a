#pragma once

#include "platform/image/ExifData.h"
#include "platform/image/IptcData.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <memory>

namespace korvane {

// The image library's format codes. The information lists name them with
// ImageFormatName and decide from them which files take IPTC data.
enum TImageFormat : quint8 {
    ifBMP_Compressed = 0,
    ifBMP_FieldMapped = 1,
    ifBMP_Uncompressed = 2,
    ifJPG = 4,
    ifJPG_Progressive = 5,
    ifPBM = 7,
    ifPCX = 8,
    ifPGM = 9,
    ifPNG = 11,
    ifPNG_Interlaced = 12,
    ifPPM = 13,
    ifSGI = 15,
    ifTGA_Uncompressed = 16,
    ifTGA_Compressed = 17,
    ifTIFF_Uncompressed = 18,
    ifTIFF_CCITTRLE = 19,
    ifTIFF_CCITTFAX3 = 20,
    ifTIFF_CCITTFAX4 = 21,
    ifTIFF_CCITTRLEW = 22,
    ifTIFF_JPEG = 23,
    ifTIFF_LZW = 24,
    ifTIFF_NEXT = 25,
    ifTIFF_Old_JPEG = 26,
    ifTIFF_PACKBITS = 27,
    ifTIFF_THUNDERSCAN = 28,
    ifUnknown = 30,
    ifPSD = 31,
    ifWBMP = 41,
    ifICO = 42,
    ifXBM = 43,
    ifXPM = 44,
    ifNEF = 47,
    ifCRW = 52,
    ifKPDC = 53,
    ifTIFF_ZIP = 54,
    ifMRW = 55,
    ifJP2 = 56,
    ifORF = 57,
    ifRAF = 58,
    ifRAW = 59,
    ifFOV = 60,
    ifPEF = 61,
    ifSRF = 63,
    ifLEICA = 64,
    ifGIF = 66,
    ifGIF_Interlaced = 67,
    ifDNG = 70,
    ifKDC = 72,
};

// The name of a format code ("JPG", "TIFF_LZW"); "unknown" for codes without one.
QString ImageFormatName(int code);

// What the image library tells about a file without decoding its pixels.
struct TImageFileInfo
{
    quint8 Format = ifUnknown;
    quint32 Width = 0;
    quint32 Height = 0;
    quint8 BitsPerPixel = 0;
    quint32 PageCount = 0;
    QString Compression; // only where the format code does not already say it
    QString Description; // the image's description text
    QString Comments;    // the file's comment text
    QString CameraInfo;  // camera make and model, one per line
    QString CameraDate;  // the camera's date text as EXIF has it
};

// The same with the metadata blocks and the EXIF block as display lines.
struct TImageFileInfoEx : TImageFileInfo
{
    std::unique_ptr<TExifData> Exif;
    std::unique_ptr<TIptcData> Iptc;
    QStringList ExifText;      // "Name: value" lines, see TExifData::Describe
    bool MetadataRead = false; // the metadata reader could parse the file
    QString IccDescription;    // of the embedded colour profile, as GetImageICCProfileInfo
};

// Fills the information of a file. False (and the information left as
// default) when the file is missing or not an image the library recognises;
// a damaged file never crashes or hangs the reader.
bool GetImageFileInfo(const QString &path, TImageFileInfo &info);
bool GetImageFileInfoEx(const QString &path, TImageFileInfoEx &info);

// The header part alone, from any readable device; the extension hint picks
// the camera raw reader for raw files.
bool ProbeImageHeader(QIODevice &device, const QString &extension, TImageFileInfo &info);

// The description of the colour profile embedded in a file; false when it
// has none or the profile cannot be read. The profile's bytes go to data
// when given.
bool GetImageICCProfileInfo(const QString &path, QString &description, QByteArray *data = nullptr);

} // namespace korvane
