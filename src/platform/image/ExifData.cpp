#include "platform/image/ExifData.h"

#include "platform/image/ImageMetadataPrivate.h"

#include <array>
#include <cmath>

namespace korvane {

namespace {

struct TFieldInfo
{
    TExifField Field;
    const char *Name;
    const char *Key; // nullptr: the library has no source for it
    TExifValueKind Kind;
    int Component = 0;     // which element of a multi-valued tag
    int RequiredCount = 0; // the tag's element count that gives the field meaning (0: any)
};

using K = TExifValueKind;
using F = TExifField;

// In the order of TExifField.
const TFieldInfo k_Fields[] = {
    {F::Make, "Make", "Exif.Image.Make", K::Text},
    {F::Model, "Model", "Exif.Image.Model", K::Text},
    {F::ImageDescription, "ImageDescription", "Exif.Image.ImageDescription", K::Text},
    {F::Software, "Software", "Exif.Image.Software", K::Text},
    {F::Artist, "Artist", "Exif.Image.Artist", K::Text},
    {F::CopyrightNotice, "CopyrightNotice", "Exif.Image.Copyright", K::Text},
    {F::EXIF_Version, "EXIF_Version", "Exif.Photo.ExifVersion", K::Text},
    {F::ComponentConfiguration, "ComponentConfiguration", "Exif.Photo.ComponentsConfiguration", K::Text},
    {F::RelatedSoundFile, "RelatedSoundFile", "Exif.Photo.RelatedSoundFile", K::Text},
    {F::SpectralSensitivity, "SpectralSensitivity", "Exif.Photo.SpectralSensitivity", K::Text},
    {F::ImageUniqueID, "ImageUniqueID", "Exif.Photo.ImageUniqueID", K::Text},
    {F::InteropFileFormat, "InteropFileFormat", "Exif.Iop.RelatedImageFileFormat", K::Text},
    {F::InteropIndex, "InteropIndex", "Exif.Iop.InteroperabilityIndex", K::Text},
    {F::InteropVersion, "InteropVersion", "Exif.Iop.InteroperabilityVersion", K::Text},
    {F::GPSVersion, "GPSVersion", "Exif.GPSInfo.GPSVersionID", K::Text},
    {F::GPSLatitudeRef, "GPSLatitudeRef", "Exif.GPSInfo.GPSLatitudeRef", K::Text},
    {F::GPSLongitudeRef, "GPSLongitudeRef", "Exif.GPSInfo.GPSLongitudeRef", K::Text},
    {F::GPSSatellites, "GPSSatellites", "Exif.GPSInfo.GPSSatellites", K::Text},
    {F::GPSStatus, "GPSStatus", "Exif.GPSInfo.GPSStatus", K::Text},
    {F::GPSMeasureMode, "GPSMeasureMode", "Exif.GPSInfo.GPSMeasureMode", K::Text},
    {F::GPSSpeedRef, "GPSSpeedRef", "Exif.GPSInfo.GPSSpeedRef", K::Text},
    {F::GPSTrackRef, "GPSTrackRef", "Exif.GPSInfo.GPSTrackRef", K::Text},
    {F::GPSImgDirectionRef, "GPSImgDirectionRef", "Exif.GPSInfo.GPSImgDirectionRef", K::Text},
    {F::GPSMapDatum, "GPSMapDatum", "Exif.GPSInfo.GPSMapDatum", K::Text},
    {F::GPSDestLatitudeRef, "GPSDestLatitudeRef", "Exif.GPSInfo.GPSDestLatitudeRef", K::Text},
    {F::GPSDestLongitudeRef, "GPSDestLongitudeRef", "Exif.GPSInfo.GPSDestLongitudeRef", K::Text},
    {F::GPSDestBearingRef, "GPSDestBearingRef", "Exif.GPSInfo.GPSDestBearingRef", K::Text},
    {F::GPSDestDistanceRef, "GPSDestDistanceRef", "Exif.GPSInfo.GPSDestDistanceRef", K::Text},

    {F::ISOSpeed, "ISOSpeed", "Exif.Photo.ISOSpeedRatings", K::Integer},
    {F::Flash, "Flash", "Exif.Photo.Flash", K::Integer},
    {F::FocalPlaneResolutionUnit, "FocalPlaneResolutionUnit", "Exif.Photo.FocalPlaneResolutionUnit", K::Integer},
    {F::FocalLengthIn35mmFilm, "FocalLengthIn35mmFilm", "Exif.Photo.FocalLengthIn35mmFilm", K::Integer},
    {F::ExposureProgram, "ExposureProgram", "Exif.Photo.ExposureProgram", K::Integer},
    {F::ExposureMode, "ExposureMode", "Exif.Photo.ExposureMode", K::Integer},
    {F::MeteringMode, "MeteringMode", "Exif.Photo.MeteringMode", K::Integer},
    {F::Saturation, "Saturation", "Exif.Photo.Saturation", K::Integer},
    {F::Sharpness, "Sharpness", "Exif.Photo.Sharpness", K::Integer},
    {F::Contrast, "Contrast", "Exif.Photo.Contrast", K::Integer},
    {F::WhiteBalance, "WhiteBalance", "Exif.Photo.WhiteBalance", K::Integer},
    {F::LightSource, "LightSource", "Exif.Photo.LightSource", K::Integer},
    {F::Orientation, "Orientation", "Exif.Image.Orientation", K::Integer},
    {F::YCbCrPositioning, "YCbCrPositioning", "Exif.Image.YCbCrPositioning", K::Integer},
    {F::ResolutionUnits, "ResolutionUnits", "Exif.Image.ResolutionUnit", K::Integer},
    // The subject area is a point (2 values), a circle (3) or a rectangle (4).
    {F::SubjectAreaX, "SubjectAreaX", "Exif.Photo.SubjectArea", K::Integer, 0},
    {F::SubjectAreaY, "SubjectAreaY", "Exif.Photo.SubjectArea", K::Integer, 1},
    {F::SubjectAreaDiameter, "SubjectAreaDiameter", "Exif.Photo.SubjectArea", K::Integer, 2, 3},
    {F::SubjectAreaHeight, "SubjectAreaHeight", "Exif.Photo.SubjectArea", K::Integer, 3, 4},
    {F::SubjectAreaWidth, "SubjectAreaWidth", "Exif.Photo.SubjectArea", K::Integer, 2, 4},
    {F::SensingMethod, "SensingMethod", "Exif.Photo.SensingMethod", K::Integer},
    {F::FileSource, "FileSource", "Exif.Photo.FileSource", K::Integer},
    {F::SceneType, "SceneType", "Exif.Photo.SceneType", K::Integer},
    {F::CustomRendered, "CustomRendered", "Exif.Photo.CustomRendered", K::Integer},
    {F::SceneCaptureType, "SceneCaptureType", "Exif.Photo.SceneCaptureType", K::Integer},
    {F::GainControl, "GainControl", "Exif.Photo.GainControl", K::Integer},
    {F::SubjectDistanceRange, "SubjectDistanceRange", "Exif.Photo.SubjectDistanceRange", K::Integer},
    {F::GPSAltitudeRef, "GPSAltitudeRef", "Exif.GPSInfo.GPSAltitudeRef", K::Integer},
    {F::GPSDifferential, "GPSDifferential", "Exif.GPSInfo.GPSDifferential", K::Integer},
    {F::ColorSpace, "ColorSpace", "Exif.Photo.ColorSpace", K::Integer},
    {F::PixelXDimension, "PixelXDimension", "Exif.Photo.PixelXDimension", K::Integer},
    {F::PixelYDimension, "PixelYDimension", "Exif.Photo.PixelYDimension", K::Integer},
    {F::MakerNoteOffset, "MakerNoteOffset", "Exif.MakerNote.Offset", K::Integer},
    {F::SubjectXLocation, "SubjectXLocation", "Exif.Photo.SubjectLocation", K::Integer, 0},
    {F::SubjectYLocation, "SubjectYLocation", "Exif.Photo.SubjectLocation", K::Integer, 1},
    {F::InteropHeight, "InteropHeight", "Exif.Iop.RelatedImageLength", K::Integer},
    {F::InteropWidth, "InteropWidth", "Exif.Iop.RelatedImageWidth", K::Integer},

    {F::ExposureTime, "ExposureTime", "Exif.Photo.ExposureTime", K::Real},
    {F::FNumber, "FNumber", "Exif.Photo.FNumber", K::Real},
    {F::FocalLength, "FocalLength", "Exif.Photo.FocalLength", K::Real},
    {F::XResolution, "XResolution", "Exif.Image.XResolution", K::Real},
    {F::YResolution, "YResolution", "Exif.Image.YResolution", K::Real},
    {F::FocalPlaneXResolution, "FocalPlaneXResolution", "Exif.Photo.FocalPlaneXResolution", K::Real},
    {F::FocalPlaneYResolution, "FocalPlaneYResolution", "Exif.Photo.FocalPlaneYResolution", K::Real},
    {F::CompressedBitsPerPixel, "CompressedBitsPerPixel", "Exif.Photo.CompressedBitsPerPixel", K::Real},
    {F::ShutterSpeed, "ShutterSpeed", "Exif.Photo.ShutterSpeedValue", K::Real},
    {F::ApertureValue, "ApertureValue", "Exif.Photo.ApertureValue", K::Real},
    {F::BrightnessValue, "BrightnessValue", "Exif.Photo.BrightnessValue", K::Real},
    {F::ExposureBiasValue, "ExposureBiasValue", "Exif.Photo.ExposureBiasValue", K::Real},
    {F::MaxApertureValue, "MaxApertureValue", "Exif.Photo.MaxApertureValue", K::Real},
    {F::SubjectDistance, "SubjectDistance", "Exif.Photo.SubjectDistance", K::Real},
    {F::FlashEnergy, "FlashEnergy", "Exif.Photo.FlashEnergy", K::Real},
    {F::ExposureIndex, "ExposureIndex", "Exif.Photo.ExposureIndex", K::Real},
    {F::DigitalZoomRatio, "DigitalZoomRatio", "Exif.Photo.DigitalZoomRatio", K::Real},
    // EXIF has no tag for it; it stays absent.
    {F::SubjectDistanceMax, "SubjectDistanceMax", nullptr, K::Real},
    {F::Gamma, "Gamma", "Exif.Photo.Gamma", K::Real},
    {F::GPSAltitude, "GPSAltitude", "Exif.GPSInfo.GPSAltitude", K::Real},
    {F::GPSDOP, "GPSDOP", "Exif.GPSInfo.GPSDOP", K::Real},
    {F::GPSSpeed, "GPSSpeed", "Exif.GPSInfo.GPSSpeed", K::Real},
    {F::GPSTrack, "GPSTrack", "Exif.GPSInfo.GPSTrack", K::Real},
    {F::GPSImgDirection, "GPSImgDirection", "Exif.GPSInfo.GPSImgDirection", K::Real},
    {F::GPSDestBearing, "GPSDestBearing", "Exif.GPSInfo.GPSDestBearing", K::Real},
    {F::GPSDestDistance, "GPSDestDistance", "Exif.GPSInfo.GPSDestDistance", K::Real},

    {F::DateTime, "DateTime", "Exif.Image.DateTime", K::Date},
    {F::DateTimeOriginal, "DateTimeOriginal", "Exif.Photo.DateTimeOriginal", K::Date},
    {F::DateTimeDigitized, "DateTimeDigitized", "Exif.Photo.DateTimeDigitized", K::Date},
};

constexpr size_t k_FieldCount = sizeof(k_Fields) / sizeof(k_Fields[0]);
static_assert(k_FieldCount == static_cast<size_t>(TExifField::DateTimeDigitized) + 1);

const TFieldInfo &Info(TExifField field)
{
    return k_Fields[static_cast<size_t>(field)];
}

Exiv2::ExifData::const_iterator Find(const Exiv2::ExifData &data, const char *key)
{
    if (!key)
        return data.end();
    try {
        return data.findKey(Exiv2::ExifKey(key));
    } catch (...) {
        return data.end();
    }
}

// The datum that holds a field, or nullptr; checks the element the field needs.
const Exiv2::Exifdatum *Datum(const Exiv2::ExifData &data, const TFieldInfo &info)
{
    const auto it = Find(data, info.Key);
    if (it == data.end())
        return nullptr;
    const long count = it->count();
    if (count <= info.Component)
        return nullptr;
    if (info.RequiredCount != 0 && count != info.RequiredCount)
        return nullptr;
    return &*it;
}

QString UndefinedAsText(const Exiv2::Exifdatum &datum)
{
    // Version tags are four ASCII digits stored as undefined bytes ("0230").
    std::string bytes;
    const long count = datum.count();
    for (long i = 0; i < count; ++i) {
        const long b = datum.toLong(i);
        if (b == 0)
            break;
        if (b < 32 || b > 126)
            return QString();
        bytes.push_back(static_cast<char>(b));
    }
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString TextOf(const Exiv2::ExifData &data, const Exiv2::Exifdatum &datum, TExifField field)
{
    switch (datum.typeId()) {
    case Exiv2::asciiString:
    case Exiv2::string:
        return MetadataLibrary::DecodeText(datum.toString()).trimmed();
    case Exiv2::undefined:
        if (field == TExifField::ComponentConfiguration)
            return QString::fromStdString(datum.print(&data)).trimmed();
        return UndefinedAsText(datum);
    case Exiv2::unsignedByte: {
        // GPSVersionID: 2 2 0 0 reads as 2.2.0.0
        QStringList parts;
        for (long i = 0; i < datum.count(); ++i)
            parts << QString::number(datum.toLong(i));
        return parts.join(QLatin1Char('.'));
    }
    default:
        return MetadataLibrary::DecodeText(datum.toString()).trimmed();
    }
}

bool IsRational(Exiv2::TypeId type)
{
    return type == Exiv2::unsignedRational || type == Exiv2::signedRational;
}

QString SingleLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text.trimmed();
}

enum class TRowMode { Print, FlashFired, UserCommentSize, UserComment };

struct TRow
{
    const char *Name;
    const char *Key;
    TRowMode Mode = TRowMode::Print;
};

// Display rows, in the order the information lists show them before the
// preferred rows are moved to the top.
const TRow k_Rows[] = {
    {"Make", "Exif.Image.Make"},
    {"Model", "Exif.Image.Model"},
    {"Lens Model", "Exif.Photo.LensModel"},
    {"ISO Speed", "Exif.Photo.ISOSpeedRatings"},
    {"Flash", "Exif.Photo.Flash"},
    {"Flash Fired", "Exif.Photo.Flash", TRowMode::FlashFired},
    {"Exposure Time", "Exif.Photo.ExposureTime"},
    {"F Number", "Exif.Photo.FNumber"},
    {"Focal Length", "Exif.Photo.FocalLength"},
    {"Focal Length 35mm", "Exif.Photo.FocalLengthIn35mmFilm"},
    {"Date Time", "Exif.Image.DateTime"},
    {"Date Time Original", "Exif.Photo.DateTimeOriginal"},
    {"Date Time Digitized", "Exif.Photo.DateTimeDigitized"},
    {"Exposure Program", "Exif.Photo.ExposureProgram"},
    {"Exposure Mode", "Exif.Photo.ExposureMode"},
    {"Exposure Bias", "Exif.Photo.ExposureBiasValue"},
    {"Metering Mode", "Exif.Photo.MeteringMode"},
    {"Saturation", "Exif.Photo.Saturation"},
    {"Sharpness", "Exif.Photo.Sharpness"},
    {"Contrast", "Exif.Photo.Contrast"},
    {"White Balance", "Exif.Photo.WhiteBalance"},
    {"Light Source", "Exif.Photo.LightSource"},
    {"Scene Capture Type", "Exif.Photo.SceneCaptureType"},
    {"Subject Distance", "Exif.Photo.SubjectDistance"},
    {"Digital Zoom Ratio", "Exif.Photo.DigitalZoomRatio"},
    {"Shutter Speed", "Exif.Photo.ShutterSpeedValue"},
    {"Aperture", "Exif.Photo.ApertureValue"},
    {"Max Aperture", "Exif.Photo.MaxApertureValue"},
    {"Brightness", "Exif.Photo.BrightnessValue"},
    {"Description", "Exif.Image.ImageDescription"},
    {"Artist", "Exif.Image.Artist"},
    {"Copyright", "Exif.Image.Copyright"},
    {"Software", "Exif.Image.Software"},
    {"Orientation", "Exif.Image.Orientation"},
    {"X Resolution", "Exif.Image.XResolution"},
    {"Y Resolution", "Exif.Image.YResolution"},
    {"Resolution Unit", "Exif.Image.ResolutionUnit"},
    {"Color Space", "Exif.Photo.ColorSpace"},
    {"Pixel X Dimension", "Exif.Photo.PixelXDimension"},
    {"Pixel Y Dimension", "Exif.Photo.PixelYDimension"},
    {"Exif Version", "Exif.Photo.ExifVersion"},
    {"GPS Latitude", "Exif.GPSInfo.GPSLatitude"},
    {"GPS Longitude", "Exif.GPSInfo.GPSLongitude"},
    {"GPS Altitude", "Exif.GPSInfo.GPSAltitude"},
    {"User Comment Size", "Exif.Photo.UserComment", TRowMode::UserCommentSize},
    {"User Comment", "Exif.Photo.UserComment", TRowMode::UserComment},
};

bool UserCommentBytes(const Exiv2::ExifData &data, QByteArray &value)
{
    const auto it = Find(data, "Exif.Photo.UserComment");
    if (it == data.end())
        return false;
    std::string text;
    if (const auto *comment = dynamic_cast<const Exiv2::CommentValue *>(&it->value()))
        text = comment->comment();
    else
        text = it->toString();
    while (!text.empty() && (text.back() == '\0' || text.back() == ' '))
        text.pop_back();
    value = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    return true;
}

} // namespace

TExifData::TExifData()
    : m_impl(std::make_unique<TImpl>())
{
}

TExifData::~TExifData() = default;

TExifData::TExifData(const TExifData &other)
    : m_impl(std::make_unique<TImpl>(*other.m_impl))
{
}

TExifData &TExifData::operator=(const TExifData &other)
{
    if (this != &other)
        *m_impl = *other.m_impl;
    return *this;
}

bool TExifData::IsEmpty() const
{
    return m_impl->Data.empty();
}

TExifValueKind TExifData::KindOf(TExifField field)
{
    return Info(field).Kind;
}

const char *TExifData::NameOf(TExifField field)
{
    return Info(field).Name;
}

bool TExifData::GetText(TExifField field, QString &value) const
{
    const TFieldInfo &info = Info(field);
    if (info.Kind != TExifValueKind::Text)
        return false;
    try {
        const Exiv2::Exifdatum *datum = Datum(m_impl->Data, info);
        if (!datum)
            return false;
        value = TextOf(m_impl->Data, *datum, field);
        return true;
    } catch (...) {
        return false;
    }
}

bool TExifData::GetInteger(TExifField field, qint32 &value) const
{
    const TFieldInfo &info = Info(field);
    if (info.Kind != TExifValueKind::Integer)
        return false;
    try {
        const Exiv2::Exifdatum *datum = Datum(m_impl->Data, info);
        if (!datum)
            return false;
        if (IsRational(datum->typeId())) {
            // In 64 bits: a file's INT_MIN / -1 would trap the 32-bit division,
            // and an unsigned fraction's terms are not negative numbers.
            const Exiv2::Rational r = datum->toRational(info.Component);
            if (r.second == 0)
                return false;
            const qint64 quotient = datum->typeId() == Exiv2::unsignedRational
                                        ? qint64(static_cast<uint32_t>(r.first)) / static_cast<uint32_t>(r.second)
                                        : qint64(r.first) / r.second;
            value = static_cast<qint32>(quotient);
        } else {
            value = static_cast<qint32>(datum->toLong(info.Component));
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool TExifData::GetReal(TExifField field, double &value) const
{
    const TFieldInfo &info = Info(field);
    if (info.Kind != TExifValueKind::Real)
        return false;
    try {
        const Exiv2::Exifdatum *datum = Datum(m_impl->Data, info);
        if (!datum)
            return false;
        if (IsRational(datum->typeId())) {
            // Computed from the fraction: Exiv2's own conversion goes through
            // float, which turns 1/250 into 0.0040000002.
            const Exiv2::Rational r = datum->toRational(info.Component);
            if (r.second == 0)
                return false;
            if (datum->typeId() == Exiv2::unsignedRational)
                value = static_cast<double>(static_cast<uint32_t>(r.first)) / static_cast<uint32_t>(r.second);
            else
                value = static_cast<double>(r.first) / r.second;
        } else {
            value = datum->toFloat(info.Component);
        }
        return std::isfinite(value);
    } catch (...) {
        return false;
    }
}

bool TExifData::GetDateText(TExifField field, QString &value) const
{
    const TFieldInfo &info = Info(field);
    if (info.Kind != TExifValueKind::Date)
        return false;
    try {
        const Exiv2::Exifdatum *datum = Datum(m_impl->Data, info);
        if (!datum)
            return false;
        value = MetadataLibrary::DecodeText(datum->toString()).trimmed();
        return true;
    } catch (...) {
        return false;
    }
}

bool TExifData::GetUserComment(QByteArray &value) const
{
    try {
        return UserCommentBytes(m_impl->Data, value);
    } catch (...) {
        return false;
    }
}

bool TExifData::PutOrientation(qint16 value)
{
    try {
        m_impl->Data["Exif.Image.Orientation"] = static_cast<uint16_t>(value);
        return true;
    } catch (...) {
        return false;
    }
}

QStringList TExifData::Describe() const
{
    QStringList lines;
    const auto lock = MetadataLibrary::Lock();
    const Exiv2::ExifData &data = m_impl->Data;
    for (const TRow &row : k_Rows) {
        try {
            const auto it = Find(data, row.Key);
            if (it == data.end())
                continue;
            QString text;
            switch (row.Mode) {
            case TRowMode::Print:
                text = MetadataLibrary::DecodeText(it->print(&data));
                break;
            case TRowMode::FlashFired:
                if (it->count() < 1)
                    continue;
                text = (it->toLong(0) & 1) ? QStringLiteral("Yes") : QStringLiteral("No");
                break;
            case TRowMode::UserCommentSize:
            case TRowMode::UserComment: {
                QByteArray comment;
                if (!UserCommentBytes(data, comment) || comment.isEmpty())
                    continue;
                text = row.Mode == TRowMode::UserCommentSize
                           ? QString::number(comment.size())
                           : MetadataLibrary::DecodeText(comment.toStdString());
                break;
            }
            }
            text = SingleLine(text);
            if (!text.isEmpty())
                lines << QString::fromLatin1(row.Name) + QStringLiteral(": ") + text;
        } catch (...) {
            // A value Exiv2 cannot print is left out rather than failing the list.
        }
    }
    return lines;
}

} // namespace korvane
