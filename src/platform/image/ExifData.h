#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace korvane {

// The EXIF fields the image library answers one by one. Each has a value kind
// (text, whole number, real number or date text); asking a field for another
// kind answers "not present".
enum class TExifField {
    // texts
    Make,
    Model,
    ImageDescription,
    Software,
    Artist,
    CopyrightNotice,
    EXIF_Version,
    ComponentConfiguration,
    RelatedSoundFile,
    SpectralSensitivity,
    ImageUniqueID,
    InteropFileFormat,
    InteropIndex,
    InteropVersion,
    GPSVersion,
    GPSLatitudeRef,
    GPSLongitudeRef,
    GPSSatellites,
    GPSStatus,
    GPSMeasureMode,
    GPSSpeedRef,
    GPSTrackRef,
    GPSImgDirectionRef,
    GPSMapDatum,
    GPSDestLatitudeRef,
    GPSDestLongitudeRef,
    GPSDestBearingRef,
    GPSDestDistanceRef,
    // whole numbers
    ISOSpeed,
    Flash,
    FocalPlaneResolutionUnit,
    FocalLengthIn35mmFilm,
    ExposureProgram,
    ExposureMode,
    MeteringMode,
    Saturation,
    Sharpness,
    Contrast,
    WhiteBalance,
    LightSource,
    Orientation,
    YCbCrPositioning,
    ResolutionUnits,
    SubjectAreaX,
    SubjectAreaY,
    SubjectAreaDiameter,
    SubjectAreaHeight,
    SubjectAreaWidth,
    SensingMethod,
    FileSource,
    SceneType,
    CustomRendered,
    SceneCaptureType,
    GainControl,
    SubjectDistanceRange,
    GPSAltitudeRef,
    GPSDifferential,
    ColorSpace,
    PixelXDimension,
    PixelYDimension,
    MakerNoteOffset,
    SubjectXLocation,
    SubjectYLocation,
    InteropHeight,
    InteropWidth,
    // real numbers
    ExposureTime,
    FNumber,
    FocalLength,
    XResolution,
    YResolution,
    FocalPlaneXResolution,
    FocalPlaneYResolution,
    CompressedBitsPerPixel,
    ShutterSpeed,
    ApertureValue,
    BrightnessValue,
    ExposureBiasValue,
    MaxApertureValue,
    SubjectDistance,
    FlashEnergy,
    ExposureIndex,
    DigitalZoomRatio,
    SubjectDistanceMax,
    Gamma,
    GPSAltitude,
    GPSDOP,
    GPSSpeed,
    GPSTrack,
    GPSImgDirection,
    GPSDestBearing,
    GPSDestDistance,
    // date texts "yyyy:MM:dd hh:mm:ss"
    DateTime,
    DateTimeOriginal,
    DateTimeDigitized,
};

enum class TExifValueKind { Text, Integer, Real, Date };

// One EXIF block of an image file, as the image library hands it out: read
// from a file by the metadata reader, changed in memory, written back by the
// merge. A value type; copying copies the whole block.
class TExifData
{
public:
    TExifData();
    ~TExifData();
    TExifData(const TExifData &other);
    TExifData &operator=(const TExifData &other);

    bool IsEmpty() const;

    // Each getter answers true and sets the value when the field is present
    // and of that kind; otherwise the value is left as it was.
    bool GetText(TExifField field, QString &value) const;
    bool GetInteger(TExifField field, qint32 &value) const;
    bool GetReal(TExifField field, double &value) const;
    bool GetDateText(TExifField field, QString &value) const;

    // The user comment's text bytes, its character-set prefix removed.
    bool GetUserComment(QByteArray &value) const;
    // The user comment as stored: its eight-byte character-set prefix and the
    // text bytes, with the byte order of the block it was read from (which a
    // UCS-2 comment without a byte-order mark is written in).
    bool GetUserCommentRaw(QByteArray &value, bool &bigEndian) const;

    bool PutOrientation(qint16 value);

    // The block as "Name: value" lines for display, names such as "Make",
    // "ISO Speed", "Exposure Time", "User Comment Size".
    QStringList Describe() const;

    static TExifValueKind KindOf(TExifField field);
    static const char *NameOf(TExifField field);

    struct TImpl;
    TImpl &Impl() { return *m_impl; }
    const TImpl &Impl() const { return *m_impl; }

private:
    std::unique_ptr<TImpl> m_impl;
};

} // namespace korvane
