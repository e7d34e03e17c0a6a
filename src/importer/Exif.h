#pragma once

#include "platform/DateTime.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace korvane {

// The importer's own reader of the EXIF block of a JPEG file. It walks the
// JPEG segments to the "Exif" APP1 segment and decodes the TIFF structure in
// it (Intel and Motorola order). Dating a card's pictures reads only the
// start of each file, which is why the importer does not ask the image
// library for JPEGs.
//
// Every length and offset is checked against the bytes that are there: a
// truncated or hostile file is a failed parse with a reason, never a read
// outside the data. All offsets stay inside the APP1 segment, which is where
// the EXIF standard puts every value.
class TExif
{
public:
    TExif();

    // Reads the file. True when it is a JPEG with an EXIF block whose first
    // directory could be read; the values found are kept either way.
    bool Parse(const QString &fileName);
    // The same from bytes in memory.
    bool ParseBuffer(const QByteArray &bytes);

    // Why the last parse failed; empty after a success.
    QString ErrorText() const { return m_error; }
    bool ExifFound() const { return m_exifFound; }
    bool Motorola() const { return m_motorola; }

    // The shooting date by the rule both programs share: capture date, then
    // digitised date, then the date of the first directory. A date text that
    // does not read as a date counts as missing; 0 when none is left.
    TDateTime ShootingDate() const;

    // First directory
    QString ImageDescription() const { return m_imageDescription; }
    QString Make() const { return m_make; }
    QString Model() const { return m_model; }
    int Orientation() const { return m_orientation; }
    QString OrientationText() const { return m_orientationText; }
    quint32 XResolution() const { return m_xResolution; } // numerator only
    quint32 YResolution() const { return m_yResolution; }
    QString Software() const { return m_software; }
    QString DateTime() const { return m_dateTime; } // "yyyy:MM:dd hh:mm:ss"
    QString Artist() const { return m_artist; }
    QString Copyright() const { return m_copyright; }
    quint32 ExifOffset() const { return m_exifOffset; }
    // EXIF sub-directory
    QString ExposureTime() const { return m_exposureTime; }
    QString FNumber() const { return m_fNumber; }
    int ExposureProgram() const { return m_exposureProgram; }
    QString ExposureProgramText() const { return m_exposureProgramText; }
    int ISOSpeed() const { return m_isoSpeed; }
    QString DateTimeOriginal() const { return m_dateTimeOriginal; }
    QString DateTimeDigitized() const { return m_dateTimeDigitized; }
    QString CompressedBitsPerPixel() const { return m_compressedBitsPerPixel; }
    QString ShutterSpeed() const { return m_shutterSpeed; }
    QString ApertureValue() const { return m_apertureValue; }
    QString MaxApertureValue() const { return m_maxApertureValue; }
    int MeteringMode() const { return m_meteringMode; }
    QString MeteringModeText() const { return m_meteringModeText; }
    int LightSource() const { return m_lightSource; }
    QString LightSourceText() const { return m_lightSourceText; }
    int Flash() const { return m_flash; }
    QString FlashText() const { return m_flashText; }
    QString UserComment() const { return m_userComment; }
    quint32 PixelXDimension() const { return m_pixelX; }
    quint32 PixelYDimension() const { return m_pixelY; }

private:
    // Reads up to size bytes at pos of the source; fewer at its end.
    using TReadAt = std::function<QByteArray(qint64 pos, qint64 size)>;

    struct TEntry
    {
        quint16 Tag = 0;
        quint16 Type = 0;
        quint32 Count = 0;
        qint64 Field = 0; // position of the value field in the TIFF block
    };

    void Clear();
    bool Run(const TReadAt &read);
    bool FindExifSegment(const TReadAt &read);
    bool Fail(const QString &reason);
    void WalkDirectory(quint32 offset, bool first);
    void Decode(const TEntry &entry, bool first);

    bool Has(qint64 pos, qint64 size) const;
    quint16 U16(qint64 pos) const;
    quint32 U32(qint64 pos) const;
    quint32 Number(const TEntry &entry) const;
    QString Text(const TEntry &entry) const;
    bool Rational(const TEntry &entry, quint32 &numerator, quint32 &denominator) const;
    QString RationalText(const TEntry &entry, bool decimal) const;

    QByteArray m_tiff; // the TIFF block: every offset counts from its start
    bool m_motorola = false;
    bool m_exifFound = false;
    QString m_error;

    QString m_imageDescription, m_make, m_model, m_orientationText, m_software, m_dateTime, m_artist, m_copyright;
    int m_orientation = 0;
    quint32 m_xResolution = 0, m_yResolution = 0, m_exifOffset = 0;
    QString m_exposureTime, m_fNumber, m_exposureProgramText, m_dateTimeOriginal, m_dateTimeDigitized;
    QString m_compressedBitsPerPixel, m_shutterSpeed, m_apertureValue, m_maxApertureValue;
    QString m_meteringModeText, m_lightSourceText, m_flashText, m_userComment;
    int m_exposureProgram = 0, m_isoSpeed = 0, m_meteringMode = 0, m_lightSource = 0, m_flash = 0;
    quint32 m_pixelX = 0, m_pixelY = 0;
};

// The EXIF shooting date of any image file through the image library (the
// same rule as TExif::ShootingDate); 0 when it has none or cannot be read.
TDateTime LibraryExifDate(const QString &path);

// The date the importer gives a picture from its content: the own reader for
// ".jpg" and ".jpeg" files, the image library for every other file. 0 when
// there is none, the file cannot be read or its dates are damaged, so the
// caller keeps the file's time and goes on with the next file.
TDateTime GetImageDate(const QString &path);

} // namespace korvane
