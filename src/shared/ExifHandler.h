/*
 * Gives typed, read-mostly access to the EXIF fields of one picture and declares the date parser
 * behind it. The public readers are one-line calls that pass a field code to one of four private
 * helpers, for texts, whole numbers, real numbers and dates. Nothing is cached: each call asks the
 * block again, so a change made to the block shows at once. An empty answer does not tell a
 * missing field from one that really holds an empty text or 0.
 */
#pragma once

#include "platform/DateTime.h"
#include "platform/image/ExifData.h"

#include <QString>

#include <memory>
#include <stdexcept>

namespace korvane {

// A text that does not read as the date or number it should be.
class EConvertError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// An EXIF date text "yyyy:MM:dd hh:mm:ss" as a date-time, independent of the
// user's locale. An empty text and "0000:00:00 00:00:00" give 0; any other
// text that is not such a date throws EConvertError.
TDateTime ExifStrToDateTime(const QString &text);
// The same without the exception: false for a text that does not parse.
bool TryExifStrToDateTime(const QString &text, TDateTime &value);

// Typed access to one EXIF block. The handler owns the block it is given;
// without a block every reader answers its empty value (empty text, 0).
// Values are the raw EXIF numbers (an exposure time in seconds, an
// orientation code 1 to 8); nothing is translated into words here.
class TExifHandler
{
public:
    // Starts without a block, so the readers can be called at once and give empty values.
    TExifHandler();
    ~TExifHandler();
    // The block has a single owner, so a handler cannot be copied. As no move operations are
    // declared either, it cannot be moved; pass it by reference or pointer.
    TExifHandler(const TExifHandler &) = delete;
    TExifHandler &operator=(const TExifHandler &) = delete;

    // Takes over the block and frees the previous one; a null pointer leaves the handler without a
    // block. Modified starts again at false, so save pending changes first.
    void SetBlock(std::unique_ptr<TExifData> block);
    // A borrowed pointer, null without a block and valid until the next SetBlock or the end of the
    // handler. Changes made directly through it do not set Modified.
    TExifData *Block() const { return m_block.get(); }
    // True once a writer changed the block since it was given.
    bool Modified() const { return m_modified; }

    // Texts
    QString Make() const { return Text(TExifField::Make); }
    QString Model() const { return Text(TExifField::Model); }
    QString ImageDescription() const { return Text(TExifField::ImageDescription); }
    QString Software() const { return Text(TExifField::Software); }
    QString Artist() const { return Text(TExifField::Artist); }
    QString CopyrightNotice() const { return Text(TExifField::CopyrightNotice); }
    // The version text stored in the picture's EXIF data, not a version of this class.
    QString Version() const { return Text(TExifField::EXIF_Version); }
    QString ComponentConfiguration() const { return Text(TExifField::ComponentConfiguration); }
    QString RelatedSoundFile() const { return Text(TExifField::RelatedSoundFile); }
    QString SpectralSensitivity() const { return Text(TExifField::SpectralSensitivity); }
    QString ImageUniqueID() const { return Text(TExifField::ImageUniqueID); }
    QString InteropFileFormat() const { return Text(TExifField::InteropFileFormat); }
    QString InteropIndex() const { return Text(TExifField::InteropIndex); }
    QString InteropVersion() const { return Text(TExifField::InteropVersion); }
    QString GPSVersion() const { return Text(TExifField::GPSVersion); }
    // EXIF keeps the hemisphere as a letter, N or S here and E or W for the longitude, apart from
    // the coordinate's size.
    QString GPSLatitudeRef() const { return Text(TExifField::GPSLatitudeRef); }
    QString GPSLongitudeRef() const { return Text(TExifField::GPSLongitudeRef); }
    QString GPSSatellites() const { return Text(TExifField::GPSSatellites); }
    QString GPSStatus() const { return Text(TExifField::GPSStatus); }
    QString GPSMeasureMode() const { return Text(TExifField::GPSMeasureMode); }
    // The unit letter for GPSSpeed: in EXIF K is km/h, M miles per hour and N knots. The number
    // means little without it.
    QString GPSSpeedRef() const { return Text(TExifField::GPSSpeedRef); }
    // Tells whether GPSTrack counts from true north (T) or magnetic north (M); the reference for
    // the image direction works the same way.
    QString GPSTrackRef() const { return Text(TExifField::GPSTrackRef); }
    QString GPSImgDirectionRef() const { return Text(TExifField::GPSImgDirectionRef); }
    QString GPSMapDatum() const { return Text(TExifField::GPSMapDatum); }
    QString GPSDestLatitudeRef() const { return Text(TExifField::GPSDestLatitudeRef); }
    QString GPSDestLongitudeRef() const { return Text(TExifField::GPSDestLongitudeRef); }
    QString GPSDestBearingRef() const { return Text(TExifField::GPSDestBearingRef); }
    // The unit letter that belongs to GPSDestDistance.
    QString GPSDestDistanceRef() const { return Text(TExifField::GPSDestDistanceRef); }
    // Whole numbers, 16-bit
    qint16 ISOSpeed() const { return static_cast<qint16>(Integer(TExifField::ISOSpeed)); }
    // A set of bit flags in EXIF, with the lowest bit saying that the flash fired; test that bit
    // rather than comparing the whole number with 1.
    qint16 Flash() const { return static_cast<qint16>(Integer(TExifField::Flash)); }
    // The unit of the two focal plane resolutions; EXIF uses 2 for inches and 3 for centimetres.
    qint16 FocalPlaneResolutionUnit() const
    {
        return static_cast<qint16>(Integer(TExifField::FocalPlaneResolutionUnit));
    }
    // EXIF itself uses 0 for an unknown length, so a missing field and an unknown one may be
    // treated alike.
    qint16 FocalLengthIn35mmFilm() const { return static_cast<qint16>(Integer(TExifField::FocalLengthIn35mmFilm)); }
    qint16 ExposureProgram() const { return static_cast<qint16>(Integer(TExifField::ExposureProgram)); }
    // 0 is a real code in EXIF, automatic exposure, so it does not show that the field is missing.
    // The same holds for WhiteBalance.
    qint16 ExposureMode() const { return static_cast<qint16>(Integer(TExifField::ExposureMode)); }
    qint16 MeteringMode() const { return static_cast<qint16>(Integer(TExifField::MeteringMode)); }
    // For this, Sharpness and Contrast 0 is the normal setting in EXIF, which is also what a
    // missing field gives.
    qint16 Saturation() const { return static_cast<qint16>(Integer(TExifField::Saturation)); }
    qint16 Sharpness() const { return static_cast<qint16>(Integer(TExifField::Sharpness)); }
    qint16 Contrast() const { return static_cast<qint16>(Integer(TExifField::Contrast)); }
    qint16 WhiteBalance() const { return static_cast<qint16>(Integer(TExifField::WhiteBalance)); }
    qint16 LightSource() const { return static_cast<qint16>(Integer(TExifField::LightSource)); }
    // A missing field gives 0, which lies outside the codes 1 to 8, so here absence can be told
    // from a stored orientation.
    qint16 Orientation() const { return static_cast<qint16>(Integer(TExifField::Orientation)); }
    qint16 YCbCrPositioning() const { return static_cast<qint16>(Integer(TExifField::YCbCrPositioning)); }
    // The unit of FocalXResolution and FocalYResolution, which read the plain XResolution and
    // YResolution fields.
    qint16 ResolutionUnit() const { return static_cast<qint16>(Integer(TExifField::ResolutionUnits)); }
    // EXIF stores the subject area as one field of two, three or four numbers: a point, a circle
    // with a diameter, or a rectangle with width and height. So the diameter and the two sizes
    // below do not apply to the same picture.
    qint16 SubjectAreaX() const { return static_cast<qint16>(Integer(TExifField::SubjectAreaX)); }
    qint16 SubjectAreaY() const { return static_cast<qint16>(Integer(TExifField::SubjectAreaY)); }
    qint16 SubjectAreaDiameter() const { return static_cast<qint16>(Integer(TExifField::SubjectAreaDiameter)); }
    qint16 SubjectAreaHeight() const { return static_cast<qint16>(Integer(TExifField::SubjectAreaHeight)); }
    qint16 SubjectAreaWidth() const { return static_cast<qint16>(Integer(TExifField::SubjectAreaWidth)); }
    qint16 SensingMethod() const { return static_cast<qint16>(Integer(TExifField::SensingMethod)); }
    qint16 FileSource() const { return static_cast<qint16>(Integer(TExifField::FileSource)); }
    qint16 SceneType() const { return static_cast<qint16>(Integer(TExifField::SceneType)); }
    qint16 CustomRendered() const { return static_cast<qint16>(Integer(TExifField::CustomRendered)); }
    qint16 SceneCaptureType() const { return static_cast<qint16>(Integer(TExifField::SceneCaptureType)); }
    qint16 GainControl() const { return static_cast<qint16>(Integer(TExifField::GainControl)); }
    qint16 SubjectDistanceRange() const { return static_cast<qint16>(Integer(TExifField::SubjectDistanceRange)); }
    // In EXIF 0 is above sea level and 1 below, so this gives GPSAltitude its sign.
    qint16 GPSAltitudeRef() const { return static_cast<qint16>(Integer(TExifField::GPSAltitudeRef)); }
    qint16 GPSDifferential() const { return static_cast<qint16>(Integer(TExifField::GPSDifferential)); }
    // Whole numbers, 32-bit
    qint32 ColorSpace() const { return Integer(TExifField::ColorSpace); }
    // Kept at 32 bits, as a picture side can exceed 32767, the most a qint16 holds.
    qint32 PixelXDimension() const { return Integer(TExifField::PixelXDimension); }
    qint32 PixelYDimension() const { return Integer(TExifField::PixelYDimension); }
    qint32 MakerNoteOffset() const { return Integer(TExifField::MakerNoteOffset); }
    qint32 SubjectXLocation() const { return Integer(TExifField::SubjectXLocation); }
    qint32 SubjectYLocation() const { return Integer(TExifField::SubjectYLocation); }
    qint32 InteropHeight() const { return Integer(TExifField::InteropHeight); }
    qint32 InteropWidth() const { return Integer(TExifField::InteropWidth); }
    // Real numbers
    double ExposureTime() const { return Real(TExifField::ExposureTime); }
    double FNumber() const { return Real(TExifField::FNumber); }
    double FocalLength() const { return Real(TExifField::FocalLength); }
    // Reads XResolution, the resolution of the picture as a whole; the sensor's comes from
    // FocalPlaneXResolution.
    double FocalXResolution() const { return Real(TExifField::XResolution); }
    double FocalYResolution() const { return Real(TExifField::YResolution); }
    double FocalPlaneXResolution() const { return Real(TExifField::FocalPlaneXResolution); }
    double FocalPlaneYResolution() const { return Real(TExifField::FocalPlaneYResolution); }
    double CompressedBitsPerPixel() const { return Real(TExifField::CompressedBitsPerPixel); }
    // EXIF stores this on a logarithmic scale, not in seconds: 7 means 1/128 s, as 2 to the 7th is
    // 128. ExposureTime gives seconds.
    double ShutterSpeed() const { return Real(TExifField::ShutterSpeed); }
    // Logarithmic too: the f-number is the square root of 2 raised to this value, so 4 means f/4
    // and 6 means f/8. FNumber gives the f-number itself.
    double ApertureValue() const { return Real(TExifField::ApertureValue); }
    double BrightnessValue() const { return Real(TExifField::BrightnessValue); }
    // May be negative; 0 means no correction as well as no field.
    double ExposureBiasValue() const { return Real(TExifField::ExposureBiasValue); }
    double MaxApertureValue() const { return Real(TExifField::MaxApertureValue); }
    double SubjectDistance() const { return Real(TExifField::SubjectDistance); }
    double FlashEnergy() const { return Real(TExifField::FlashEnergy); }
    double ExposureIndex() const { return Real(TExifField::ExposureIndex); }
    // EXIF uses 0 for no digital zoom, so check for 0 before multiplying or dividing by it.
    double DigitalZoomRatio() const { return Real(TExifField::DigitalZoomRatio); }
    double SubjectDistanceMax() const { return Real(TExifField::SubjectDistanceMax); }
    double Gamma() const { return Real(TExifField::Gamma); }
    // EXIF stores only the size: 12 together with a GPSAltitudeRef of 1 means 12 metres below sea
    // level.
    double GPSAltitude() const { return Real(TExifField::GPSAltitude); }
    double GPSDOP() const { return Real(TExifField::GPSDOP); }
    double GPSSpeed() const { return Real(TExifField::GPSSpeed); }
    double GPSTrack() const { return Real(TExifField::GPSTrack); }
    double GPSImgDirection() const { return Real(TExifField::GPSImgDirection); }
    double GPSDestBearing() const { return Real(TExifField::GPSDestBearing); }
    double GPSDestDistance() const { return Real(TExifField::GPSDestDistance); }
    // Dates
    TDateTime DateTime() const { return Date(TExifField::DateTime); }
    // 0 stands for a missing, zeroed or unreadable date alike; no text in a file makes these
    // readers throw EConvertError.
    TDateTime DateTimeOriginal() const { return Date(TExifField::DateTimeOriginal); }
    TDateTime DateTimeDigitized() const { return Date(TExifField::DateTimeDigitized); }

    // Changes the block in memory; TImageInfo::SaveToFile writes it.
    void SetOrientation(qint16 value);

private:
    QString Text(TExifField field) const;
    qint32 Integer(TExifField field) const;
    double Real(TExifField field) const;
    TDateTime Date(TExifField field) const;

    // Null means no block was given; the private readers and SetOrientation test for that before
    // using it.
    std::unique_ptr<TExifData> m_block;
    // Set by an accepted SetOrientation and cleared only by SetBlock, so it stays true after the
    // block has been saved.
    bool m_modified = false;
};

} // namespace korvane
