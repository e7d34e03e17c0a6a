/*
 * Reads typed values out of an Exiv2 data block and builds the text lines of an information list
 * from it. One table, indexed by the field's enum value, gives each field its key, its kind and
 * the element to take; a typed getter first checks the kind, then finds the datum through that row
 * and converts it. Describe works from a second table of display rows and matches them by
 * directory and tag number instead. An exception from the library becomes a false result in a
 * getter and a left-out row in Describe.
 */
#include "platform/image/ExifData.h"

#include "platform/image/ImageMetadataPrivate.h"

#include <array>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

namespace korvane {

namespace {

// Ties a field to its Exiv2 key and to the one typed getter that accepts it: a getter for another
// Kind returns false before it looks at the data.
struct TFieldInfo
{
    // Pointers first: no padding between the 4-byte members.
    const char *Name;
    const char *Key; // nullptr: the library has no source for it
    TExifField Field;
    TExifValueKind Kind;
    // Counted from zero. Datum wants the tag's count to be greater than this, so SubjectAreaY
    // (element 1) is absent from a tag with a single element.
    int Component = 0;     // which element of a multi-valued tag
    // Tells apart fields that share an element: element 2 of SubjectArea is the diameter when the
    // tag holds 3 values and the width when it holds 4.
    int RequiredCount = 0; // the tag's element count that gives the field meaning (0: any)
};

using K = TExifValueKind;
using F = TExifField;

// In the order of TExifField.
const TFieldInfo k_Fields[] = {
    {"Make", "Exif.Image.Make", F::Make, K::Text},
    {"Model", "Exif.Image.Model", F::Model, K::Text},
    {"ImageDescription", "Exif.Image.ImageDescription", F::ImageDescription, K::Text},
    {"Software", "Exif.Image.Software", F::Software, K::Text},
    {"Artist", "Exif.Image.Artist", F::Artist, K::Text},
    {"CopyrightNotice", "Exif.Image.Copyright", F::CopyrightNotice, K::Text},
    {"EXIF_Version", "Exif.Photo.ExifVersion", F::EXIF_Version, K::Text},
    {"ComponentConfiguration", "Exif.Photo.ComponentsConfiguration", F::ComponentConfiguration, K::Text},
    {"RelatedSoundFile", "Exif.Photo.RelatedSoundFile", F::RelatedSoundFile, K::Text},
    {"SpectralSensitivity", "Exif.Photo.SpectralSensitivity", F::SpectralSensitivity, K::Text},
    {"ImageUniqueID", "Exif.Photo.ImageUniqueID", F::ImageUniqueID, K::Text},
    {"InteropFileFormat", "Exif.Iop.RelatedImageFileFormat", F::InteropFileFormat, K::Text},
    {"InteropIndex", "Exif.Iop.InteroperabilityIndex", F::InteropIndex, K::Text},
    {"InteropVersion", "Exif.Iop.InteroperabilityVersion", F::InteropVersion, K::Text},
    {"GPSVersion", "Exif.GPSInfo.GPSVersionID", F::GPSVersion, K::Text},
    {"GPSLatitudeRef", "Exif.GPSInfo.GPSLatitudeRef", F::GPSLatitudeRef, K::Text},
    {"GPSLongitudeRef", "Exif.GPSInfo.GPSLongitudeRef", F::GPSLongitudeRef, K::Text},
    {"GPSSatellites", "Exif.GPSInfo.GPSSatellites", F::GPSSatellites, K::Text},
    {"GPSStatus", "Exif.GPSInfo.GPSStatus", F::GPSStatus, K::Text},
    {"GPSMeasureMode", "Exif.GPSInfo.GPSMeasureMode", F::GPSMeasureMode, K::Text},
    {"GPSSpeedRef", "Exif.GPSInfo.GPSSpeedRef", F::GPSSpeedRef, K::Text},
    {"GPSTrackRef", "Exif.GPSInfo.GPSTrackRef", F::GPSTrackRef, K::Text},
    {"GPSImgDirectionRef", "Exif.GPSInfo.GPSImgDirectionRef", F::GPSImgDirectionRef, K::Text},
    {"GPSMapDatum", "Exif.GPSInfo.GPSMapDatum", F::GPSMapDatum, K::Text},
    {"GPSDestLatitudeRef", "Exif.GPSInfo.GPSDestLatitudeRef", F::GPSDestLatitudeRef, K::Text},
    {"GPSDestLongitudeRef", "Exif.GPSInfo.GPSDestLongitudeRef", F::GPSDestLongitudeRef, K::Text},
    {"GPSDestBearingRef", "Exif.GPSInfo.GPSDestBearingRef", F::GPSDestBearingRef, K::Text},
    {"GPSDestDistanceRef", "Exif.GPSInfo.GPSDestDistanceRef", F::GPSDestDistanceRef, K::Text},

    {"ISOSpeed", "Exif.Photo.ISOSpeedRatings", F::ISOSpeed, K::Integer},
    {"Flash", "Exif.Photo.Flash", F::Flash, K::Integer},
    {"FocalPlaneResolutionUnit", "Exif.Photo.FocalPlaneResolutionUnit", F::FocalPlaneResolutionUnit, K::Integer},
    {"FocalLengthIn35mmFilm", "Exif.Photo.FocalLengthIn35mmFilm", F::FocalLengthIn35mmFilm, K::Integer},
    {"ExposureProgram", "Exif.Photo.ExposureProgram", F::ExposureProgram, K::Integer},
    {"ExposureMode", "Exif.Photo.ExposureMode", F::ExposureMode, K::Integer},
    {"MeteringMode", "Exif.Photo.MeteringMode", F::MeteringMode, K::Integer},
    {"Saturation", "Exif.Photo.Saturation", F::Saturation, K::Integer},
    {"Sharpness", "Exif.Photo.Sharpness", F::Sharpness, K::Integer},
    {"Contrast", "Exif.Photo.Contrast", F::Contrast, K::Integer},
    {"WhiteBalance", "Exif.Photo.WhiteBalance", F::WhiteBalance, K::Integer},
    {"LightSource", "Exif.Photo.LightSource", F::LightSource, K::Integer},
    {"Orientation", "Exif.Image.Orientation", F::Orientation, K::Integer},
    {"YCbCrPositioning", "Exif.Image.YCbCrPositioning", F::YCbCrPositioning, K::Integer},
    {"ResolutionUnits", "Exif.Image.ResolutionUnit", F::ResolutionUnits, K::Integer},
    // The subject area is a point (2 values), a circle (3) or a rectangle (4).
    {"SubjectAreaX", "Exif.Photo.SubjectArea", F::SubjectAreaX, K::Integer, 0},
    {"SubjectAreaY", "Exif.Photo.SubjectArea", F::SubjectAreaY, K::Integer, 1},
    {"SubjectAreaDiameter", "Exif.Photo.SubjectArea", F::SubjectAreaDiameter, K::Integer, 2, 3},
    {"SubjectAreaHeight", "Exif.Photo.SubjectArea", F::SubjectAreaHeight, K::Integer, 3, 4},
    {"SubjectAreaWidth", "Exif.Photo.SubjectArea", F::SubjectAreaWidth, K::Integer, 2, 4},
    {"SensingMethod", "Exif.Photo.SensingMethod", F::SensingMethod, K::Integer},
    {"FileSource", "Exif.Photo.FileSource", F::FileSource, K::Integer},
    {"SceneType", "Exif.Photo.SceneType", F::SceneType, K::Integer},
    {"CustomRendered", "Exif.Photo.CustomRendered", F::CustomRendered, K::Integer},
    {"SceneCaptureType", "Exif.Photo.SceneCaptureType", F::SceneCaptureType, K::Integer},
    {"GainControl", "Exif.Photo.GainControl", F::GainControl, K::Integer},
    {"SubjectDistanceRange", "Exif.Photo.SubjectDistanceRange", F::SubjectDistanceRange, K::Integer},
    {"GPSAltitudeRef", "Exif.GPSInfo.GPSAltitudeRef", F::GPSAltitudeRef, K::Integer},
    {"GPSDifferential", "Exif.GPSInfo.GPSDifferential", F::GPSDifferential, K::Integer},
    {"ColorSpace", "Exif.Photo.ColorSpace", F::ColorSpace, K::Integer},
    {"PixelXDimension", "Exif.Photo.PixelXDimension", F::PixelXDimension, K::Integer},
    {"PixelYDimension", "Exif.Photo.PixelYDimension", F::PixelYDimension, K::Integer},
    {"MakerNoteOffset", "Exif.MakerNote.Offset", F::MakerNoteOffset, K::Integer},
    {"SubjectXLocation", "Exif.Photo.SubjectLocation", F::SubjectXLocation, K::Integer, 0},
    {"SubjectYLocation", "Exif.Photo.SubjectLocation", F::SubjectYLocation, K::Integer, 1},
    {"InteropHeight", "Exif.Iop.RelatedImageLength", F::InteropHeight, K::Integer},
    {"InteropWidth", "Exif.Iop.RelatedImageWidth", F::InteropWidth, K::Integer},

    {"ExposureTime", "Exif.Photo.ExposureTime", F::ExposureTime, K::Real},
    {"FNumber", "Exif.Photo.FNumber", F::FNumber, K::Real},
    {"FocalLength", "Exif.Photo.FocalLength", F::FocalLength, K::Real},
    {"XResolution", "Exif.Image.XResolution", F::XResolution, K::Real},
    {"YResolution", "Exif.Image.YResolution", F::YResolution, K::Real},
    {"FocalPlaneXResolution", "Exif.Photo.FocalPlaneXResolution", F::FocalPlaneXResolution, K::Real},
    {"FocalPlaneYResolution", "Exif.Photo.FocalPlaneYResolution", F::FocalPlaneYResolution, K::Real},
    {"CompressedBitsPerPixel", "Exif.Photo.CompressedBitsPerPixel", F::CompressedBitsPerPixel, K::Real},
    {"ShutterSpeed", "Exif.Photo.ShutterSpeedValue", F::ShutterSpeed, K::Real},
    {"ApertureValue", "Exif.Photo.ApertureValue", F::ApertureValue, K::Real},
    {"BrightnessValue", "Exif.Photo.BrightnessValue", F::BrightnessValue, K::Real},
    {"ExposureBiasValue", "Exif.Photo.ExposureBiasValue", F::ExposureBiasValue, K::Real},
    {"MaxApertureValue", "Exif.Photo.MaxApertureValue", F::MaxApertureValue, K::Real},
    {"SubjectDistance", "Exif.Photo.SubjectDistance", F::SubjectDistance, K::Real},
    {"FlashEnergy", "Exif.Photo.FlashEnergy", F::FlashEnergy, K::Real},
    {"ExposureIndex", "Exif.Photo.ExposureIndex", F::ExposureIndex, K::Real},
    {"DigitalZoomRatio", "Exif.Photo.DigitalZoomRatio", F::DigitalZoomRatio, K::Real},
    // EXIF has no tag for it; it stays absent.
    {"SubjectDistanceMax", nullptr, F::SubjectDistanceMax, K::Real},
    {"Gamma", "Exif.Photo.Gamma", F::Gamma, K::Real},
    {"GPSAltitude", "Exif.GPSInfo.GPSAltitude", F::GPSAltitude, K::Real},
    {"GPSDOP", "Exif.GPSInfo.GPSDOP", F::GPSDOP, K::Real},
    {"GPSSpeed", "Exif.GPSInfo.GPSSpeed", F::GPSSpeed, K::Real},
    {"GPSTrack", "Exif.GPSInfo.GPSTrack", F::GPSTrack, K::Real},
    {"GPSImgDirection", "Exif.GPSInfo.GPSImgDirection", F::GPSImgDirection, K::Real},
    {"GPSDestBearing", "Exif.GPSInfo.GPSDestBearing", F::GPSDestBearing, K::Real},
    {"GPSDestDistance", "Exif.GPSInfo.GPSDestDistance", F::GPSDestDistance, K::Real},

    {"DateTime", "Exif.Image.DateTime", F::DateTime, K::Date},
    {"DateTimeOriginal", "Exif.Photo.DateTimeOriginal", F::DateTimeOriginal, K::Date},
    {"DateTimeDigitized", "Exif.Photo.DateTimeDigitized", F::DateTimeDigitized, K::Date},
};

constexpr size_t k_FieldCount = sizeof(k_Fields) / sizeof(k_Fields[0]);
// Catches a row added or lost without its enumerator, but not two rows that changed places; their
// order has to be kept by hand.
static_assert(k_FieldCount == static_cast<size_t>(TExifField::DateTimeDigitized) + 1);

// Plain indexing without a range check: the enumerator's value is the row number.
const TFieldInfo &Info(TExifField field)
{
    return k_Fields[static_cast<size_t>(field)];
}

// A null key, a key the library refuses and a tag that is not there all come back as end(), so
// callers have a single case to test.
Exiv2::ExifData::const_iterator Find(const Exiv2::ExifData &data, const char *key)
{
    if (!key)
        return data.end();
    // Building an ExifKey throws for a name Exiv2 does not know. Caught here, that counts as an
    // absent tag.
    try {
        return MetadataLibrary::FindExif(data, Exiv2::ExifKey(key));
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
    // An empty tag has a count of 0 and fails here even for element 0, so the getters can read
    // info.Component without checking again.
    if (count <= info.Component)
        return nullptr;
    // A subject area with 4 values passes the check above for the diameter (4 is more than 2) but
    // is refused here, because the diameter needs exactly 3.
    if (info.RequiredCount != 0 && count != info.RequiredCount)
        return nullptr;
    // Points into the block itself, so it is good only while that datum stays there.
    return &*it;
}

QString UndefinedAsText(const Exiv2::Exifdatum &datum)
{
    // Version tags are four ASCII digits stored as undefined bytes ("0230").
    std::string bytes;
    const long count = datum.count();
    for (long i = 0; i < count; ++i) {
        const long b = datum.toLong(i);
        // A zero byte ends the text, as in a C string; what follows it is not looked at.
        if (b == 0)
            break;
        // One byte outside printable ASCII rejects the whole value, so binary content does not
        // show up as text. The bytes 48 50 51 48 give "0230", while 48 1 gives an empty string.
        // GetText still returns true for that empty string.
        if (b < 32 || b > 126)
            return QString();
        bytes.push_back(static_cast<char>(b));
    }
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString TextOf(const Exiv2::ExifData &data, const Exiv2::Exifdatum &datum, TExifField field)
{
    // The choice follows the type the file stored, which need not be the one the standard gives
    // the tag.
    switch (datum.typeId()) {
    case Exiv2::asciiString:
    case Exiv2::string:
        return MetadataLibrary::DecodeText(datum.toString()).trimmed();
    case Exiv2::undefined:
        // The bytes of this tag are small channel codes such as 1 2 3 0, not characters.
        // UndefinedAsText would reject them for being below 32, so Exiv2's own printing puts them
        // into words.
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
        // Numbers and other types take the text form that Exiv2 gives them.
        return MetadataLibrary::DecodeText(datum.toString()).trimmed();
    }
}

// The number getters treat these two types apart, because a fraction needs a check for a zero
// denominator and a division of their own.
bool IsRational(Exiv2::TypeId type)
{
    return type == Exiv2::unsignedRational || type == Exiv2::signedRational;
}

// Keeps a value that contains line breaks on one line of the list. Each character becomes one
// space and runs are not merged, so a CR LF pair inside the text leaves two spaces; those at the
// ends are trimmed off.
QString SingleLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text.trimmed();
}

// How Describe makes the text of a row. It lets several rows share one tag: Flash appears as
// printed and as yes or no, the user comment as its length and as its text.
enum class TRowMode { Print, FlashFired, UserCommentSize, UserComment };

struct TRow
{
    const char *Name;
    const char *Key;
    // A row that names no mode shows the value as Exiv2 prints it.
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

// Puts the directory in the upper 16 bits and the tag in the lower ones: directory 1 with tag
// 0x0112 gives 0x00010112. Equal tag numbers in different directories thus stay apart. The
// directory has to fit into 16 bits, or its upper part is lost in the shift.
quint32 TagCode(int ifd, uint16_t tag)
{
    return static_cast<quint32>(ifd) << 16 | tag;
}

// The rows' keys as directory and tag number, worked out once: they are
// constants of the library's tables. A key the library does not know matches
// no datum.
const std::vector<quint32> &RowCodes()
{
    // Entry i belongs to k_Rows[i], and Describe walks both with one index. The language runs the
    // initialiser of a static local once, even when several threads arrive together.
    static const std::vector<quint32> codes = [] {
        std::vector<quint32> list;
        for (const TRow &row : k_Rows) {
            try {
                const Exiv2::ExifKey key(row.Key);
                list.push_back(TagCode(key.ifdId(), key.tag()));
            } catch (...) {
                // The place has to be filled even for an unknown key: leaving it out would move
                // every later code up by one and print values under the wrong names.
                list.push_back(0xFFFFFFFFu);
            }
        }
        return list;
    }();
    return codes;
}

// False means that the tag is missing, and value is then left alone. A comment made of padding
// alone gives true with an empty value, so a caller that wants something to show has to test for
// that too.
bool UserCommentBytes(const Exiv2::ExifData &data, QByteArray &value)
{
    const auto it = Find(data, "Exif.Photo.UserComment");
    if (it == data.end())
        return false;
    std::string text;
    // EXIF puts an eight-byte character code in front of the comment. Exiv2's comment() returns
    // the text without it; a value of another type has no such call and is taken in its plain text
    // form.
    if (const auto *comment = dynamic_cast<const Exiv2::CommentValue *>(&it->value()))
        text = comment->comment();
    else
        text = it->toString();
    // Comments are often padded to a fixed length. "abc" followed by two spaces and a zero byte is
    // cut to 3 bytes, while spaces in front stay.
    while (!text.empty() && (text.back() == '\0' || text.back() == ' '))
        text.pop_back();
    value = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    return true;
}

} // namespace

// The object owns a TImpl from the start, and the methods below use m_impl without a null check.
TExifData::TExifData() : m_impl(std::make_unique<TImpl>()) {}

// Defined here, where TImpl is a complete type, because unique_ptr needs that to delete it.
TExifData::~TExifData() = default;

// The copy gets a TImpl of its own instead of sharing the other object's.
TExifData::TExifData(const TExifData &other) : m_impl(std::make_unique<TImpl>(*other.m_impl)) {}

TExifData &TExifData::operator=(const TExifData &other)
{
    // Assigns into the TImpl already there, so m_impl keeps its address.
    if (this != &other)
        *m_impl = *other.m_impl;
    return *this;
}

bool TExifData::IsEmpty() const
{
    return m_impl->Data.empty();
}

// Tells a caller which typed getter to use for a field, since the others refuse it. It needs no
// data block.
TExifValueKind TExifData::KindOf(TExifField field)
{
    return Info(field).Kind;
}

// Points to a string literal in the table: it stays valid for the whole run and must not be freed.
const char *TExifData::NameOf(TExifField field)
{
    return Info(field).Name;
}

// False for a field of another kind, an absent tag or an exception from the library, with value
// left unchanged. True can still come with an empty text.
bool TExifData::GetText(TExifField field, QString &value) const
{
    const TFieldInfo &info = Info(field);
    if (info.Kind != TExifValueKind::Text)
        return false;
    try {
        const Exiv2::Exifdatum *datum = Datum(m_impl->Data, info);
        if (!datum)
            return false;
        // The whole block goes along because printing the component configuration takes it.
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
        // A file may store a whole-number field as a fraction. The quotient is cut toward zero:
        // 7/2 gives 3 and a signed -7/2 gives -3.
        if (IsRational(datum->typeId())) {
            // In 64 bits: a file's INT_MIN / -1 would trap the 32-bit division,
            // and an unsigned fraction's terms are not negative numbers.
            const Exiv2::Rational r = datum->toRational(info.Component);
            // An integer division by zero is undefined behaviour, so such a fraction counts as no
            // value.
            if (r.second == 0)
                return false;
            // Rational holds signed 32-bit terms, so an unsigned numerator of 3000000000 arrives
            // as a negative number. The cast to uint32_t restores it, and 3000000000/2 gives
            // 1500000000.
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

// Use value only after a true result: the last check comes after the assignment, so a refused
// number may already have been written to it.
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
            // In floating point this division would give infinity or NaN instead of a trap;
            // leaving early keeps value unchanged.
            if (r.second == 0)
                return false;
            // As in GetInteger, the unsigned terms are cast back before they are divided. An
            // aperture stored as 28/10 gives 2.8.
            if (datum->typeId() == Exiv2::unsignedRational)
                value = static_cast<double>(static_cast<uint32_t>(r.first)) / static_cast<uint32_t>(r.second);
            else
                value = static_cast<double>(r.first) / r.second;
        } else {
            value = datum->toFloat(info.Component);
        }
        // A tag stored as a floating-point number can itself hold NaN or infinity, which is
        // refused here so that callers can calculate with the result.
        return std::isfinite(value);
    } catch (...) {
        return false;
    }
}

// Hands out the stored text without parsing it or testing whether it names a real date; that is
// left to the caller.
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

// Gives the comment without its character code and end padding; GetUserCommentRaw keeps both.
bool TExifData::GetUserComment(QByteArray &value) const
{
    try {
        return UserCommentBytes(m_impl->Data, value);
    } catch (...) {
        return false;
    }
}

bool TExifData::GetUserCommentRaw(QByteArray &value, bool &bigEndian) const
{
    try {
        const auto it = Find(m_impl->Data, "Exif.Photo.UserComment");
        if (it == m_impl->Data.end())
            return false;
        // Set before the type is known, and it stays false for a plain value, which is copied out
        // as little-endian below.
        bigEndian = false;
        if (const auto *comment = dynamic_cast<const Exiv2::CommentValue *>(&it->value())) {
            // value_ still starts with the eight-byte character code, which tells the caller how
            // the rest is encoded. comment() would drop it.
            value = QByteArray(comment->value_.data(), static_cast<qsizetype>(comment->value_.size()));
            // The byte order matters for text with two-byte characters, where the same bytes read
            // differently in each order.
            bigEndian = comment->byteOrder_ == Exiv2::bigEndian;
            return true;
        }
        // The buffer needs its full size before the copy, because Exiv2 writes into it without
        // knowing its length. An empty value skips the copy and still counts as found.
        value.resize(it->size());
        if (!value.isEmpty())
            it->copy(reinterpret_cast<Exiv2::byte *>(value.data()), Exiv2::littleEndian);
        return true;
    } catch (...) {
        return false;
    }
}

// Changes the block in memory only. The value is not checked against the range 1 to 8.
bool TExifData::PutOrientation(qint16 value)
{
    try {
        // The index operator adds the tag when it is missing, so this works on an empty block too.
        // The cast picks the assignment that stores an unsigned short, the type EXIF gives this
        // tag.
        m_impl->Data["Exif.Image.Orientation"] = static_cast<uint16_t>(value);
        return true;
    } catch (...) {
        return false;
    }
}

// Gives one "Name: text" line for each row whose tag is present and whose text is not empty, in
// the order of k_Rows.
QStringList TExifData::Describe() const
{
    QStringList lines;
    // Held until the method returns, so the printing and the first building of the row codes both
    // run under it.
    const auto lock = MetadataLibrary::Lock();
    const Exiv2::ExifData &data = m_impl->Data;
    // One pass over the block, by tag number: a key look-up per row, or a key
    // text per datum, would spell out every datum's key again and again.
    std::unordered_map<quint32, Exiv2::ExifData::const_iterator> first;
    // emplace leaves an existing entry alone, so the first datum wins when a tag occurs twice. The
    // stored iterators stay good because nothing changes the block during this method.
    for (auto it = data.begin(); it != data.end(); ++it)
        first.emplace(TagCode(it->ifdId(), it->tag()), it);
    const std::vector<quint32> &rowCodes = RowCodes();
    // Shared by the two user comment rows, so the tag is read once. No value means not read yet;
    // an empty array means there is nothing to show.
    std::optional<QByteArray> comment;
    for (size_t i = 0; i < rowCodes.size(); ++i) {
        const TRow &row = k_Rows[i];
        // The try stands inside the loop so that one bad value costs its own row and the later
        // ones still appear.
        try {
            const auto found = first.find(rowCodes[i]);
            if (found == first.end())
                continue;
            const auto it = found->second;
            QString text;
            switch (row.Mode) {
            case TRowMode::Print:
                // print gives the readable form, such as a name in place of a code. It takes the
                // block because the wording for some tags depends on others.
                text = MetadataLibrary::DecodeText(it->print(&data));
                break;
            case TRowMode::FlashFired:
                // An empty tag has no element 0 to read. The continue belongs to the for loop, so
                // the row is left out.
                if (it->count() < 1)
                    continue;
                // Bit 0 of the Flash tag says whether the flash fired: 25 (binary 11001) gives Yes
                // and 24 (binary 11000) gives No.
                text = (it->toLong(0) & 1) ? QStringLiteral("Yes") : QStringLiteral("No");
                break;
            case TRowMode::UserCommentSize:
            case TRowMode::UserComment: {
                if (!comment) {
                    // Filled before the read: if UserCommentBytes throws, the second row finds an
                    // empty comment and skips it instead of trying again.
                    comment.emplace();
                    if (!UserCommentBytes(data, *comment))
                        comment->clear();
                }
                if (comment->isEmpty())
                    continue;
                // The size counts bytes after the padding is cut and before decoding, so it can be
                // larger than the number of characters shown.
                text = row.Mode == TRowMode::UserCommentSize ? QString::number(comment->size())
                                                             : MetadataLibrary::DecodeText(comment->toStdString());
                break;
            }
            }
            text = SingleLine(text);
            // A value of spaces or line breaks alone is empty by now and gets no line.
            if (!text.isEmpty())
                lines << QString::fromLatin1(row.Name) + QStringLiteral(": ") + text;
        } catch (...) {
            // A value Exiv2 cannot print is left out rather than failing the list.
        }
    }
    return lines;
}

} // namespace korvane
