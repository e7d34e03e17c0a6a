#include "importer/Exif.h"

#include "platform/image/ImageMetadata.h"
#include "shared/ExifHandler.h"
#include "shared/ShootingDate.h"

#include <QFile>
#include <QStringDecoder>

#include <array>
#include <cmath>
#include <cstring>

namespace korvane {

namespace {

// A JPEG has a handful of segments before its image data; a file with more
// than this many is not worth walking further for a date.
constexpr int k_MaxSegments = 256;
// The first read of a file covers the usual APP0 and APP1 in one go.
constexpr qint64 k_HeadSize = 16384;

constexpr quint16 k_TypeByte = 1;
constexpr quint16 k_TypeAscii = 2;
constexpr quint16 k_TypeShort = 3;
constexpr quint16 k_TypeUndefined = 7;

const std::array<const char *, 8> k_Orientations = {"Normal",
                                                    "Mirrored",
                                                    "Rotated 180",
                                                    "Rotated 180, mirrored",
                                                    "Rotated 90 left, mirrored",
                                                    "Rotated 90 right",
                                                    "Rotated 90 right, mirrored",
                                                    "Rotated 90 left"};
const std::array<const char *, 9> k_ExposurePrograms = {"Unknown",           "Manual Control",   "Normal Program",
                                                        "Aperture Priority", "Shutter Priority", "Creative Program",
                                                        "Action Program",    "Portrait Mode",    "Landscape Mode"};
const std::array<const char *, 8> k_MeteringModes = {
    "Unknown", "Average", "Center Weighted Average", "Spot", "Multi Spot", "Pattern", "Partial", "Other"};

template <size_t N> QString FromTable(const std::array<const char *, N> &table, int index, int first)
{
    // In 64 bits: a file may give any 32-bit value, INT_MIN included.
    const qint64 i = qint64{index} - first;
    return i >= 0 && i < static_cast<qint64>(N) ? QString::fromLatin1(table[static_cast<size_t>(i)])
                                                : QStringLiteral("Unknown");
}

QString LightSourceName(int value)
{
    switch (value) {
    case 0:
        return QStringLiteral("Unknown");
    case 1:
        return QStringLiteral("Daylight");
    case 2:
        return QStringLiteral("Flourescent");
    case 3:
        return QStringLiteral("Tungsten");
    case 10:
        return QStringLiteral("Flash");
    case 17:
        return QStringLiteral("Standard Light A");
    case 18:
        return QStringLiteral("Standard Light B");
    case 19:
        return QStringLiteral("Standard Light C");
    case 20:
        return QStringLiteral("D55");
    case 21:
        return QStringLiteral("D65");
    case 22:
        return QStringLiteral("D75");
    case 255:
        return QStringLiteral("Other");
    default:
        return QStringLiteral("Unknown");
    }
}

QString FlashName(int value)
{
    switch (value) {
    case 1:
        return QStringLiteral("Flash");
    case 5:
        return QStringLiteral("Flash No Strobe");
    case 7:
        return QStringLiteral("Flash Strobe");
    case 25:
        return QStringLiteral("Flash (Auto)");
    default:
        return QStringLiteral("No Flash");
    }
}

// Cameras write ASCII, editors often UTF-8; anything else is read as Latin-1.
QString DecodeText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

TDateTime DateOf(const QString &text)
{
    TDateTime value = 0;
    return TryExifStrToDateTime(text, value) ? value : 0;
}

bool IsJpegName(const QString &path)
{
    const QString upper = path.toUpper();
    return upper.endsWith(QLatin1String(".JPG")) || upper.endsWith(QLatin1String(".JPEG"));
}

} // namespace

TExif::TExif() = default;

void TExif::Clear()
{
    *this = TExif();
}

bool TExif::Fail(const QString &reason)
{
    m_error = reason;
    return false;
}

bool TExif::Parse(const QString &fileName)
{
    Clear();
    QFile file(fileName);
    // Unbuffered: the reads are few and exact, a buffer would only copy them twice.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Fail(QStringLiteral("cannot open the file: ") + file.errorString());
    // One read covers the start of nearly every camera file; later segments
    // are read where they lie.
    const QByteArray head = file.read(k_HeadSize);
    const TReadAt read = [&](qint64 pos, qint64 size) -> QByteArray {
        if (pos < 0 || size <= 0)
            return {};
        if (pos + size <= head.size())
            return head.mid(pos, size);
        if (!file.seek(pos))
            return {};
        return file.read(size);
    };
    return Run(read);
}

bool TExif::ParseBuffer(const QByteArray &bytes)
{
    Clear();
    const TReadAt read = [&](qint64 pos, qint64 size) -> QByteArray {
        if (pos < 0 || size <= 0 || pos >= bytes.size())
            return {};
        return bytes.mid(pos, size);
    };
    return Run(read);
}

bool TExif::Run(const TReadAt &read)
{
    const QByteArray start = read(0, 2);
    if (start.size() < 2 || static_cast<uchar>(start[0]) != 0xFF || static_cast<uchar>(start[1]) != 0xD8)
        return Fail(QStringLiteral("not a JPEG file"));
    if (!FindExifSegment(read))
        return false;
    m_exifFound = true;
    if (m_tiff.size() < 8)
        return Fail(QStringLiteral("the EXIF block is shorter than its header"));
    m_motorola = m_tiff.startsWith("MM");
    const quint32 first = U32(4);
    if (!Has(first, 2))
        return Fail(QStringLiteral("the first directory lies outside the EXIF block"));
    WalkDirectory(first, true);
    if (m_exifOffset != 0)
        WalkDirectory(m_exifOffset, false);
    return true;
}

// Walks the segments by their lengths up to the image data. Only an APP1
// that carries the "Exif" identifier holds the TIFF block: the same marker
// also carries XMP, which comes first in some files.
bool TExif::FindExifSegment(const TReadAt &read)
{
    qint64 pos = 2;
    for (int segment = 0; segment < k_MaxSegments; ++segment) {
        const QByteArray header = read(pos, 4);
        if (header.size() < 2)
            return Fail(QStringLiteral("no EXIF segment before the end of the file"));
        if (static_cast<uchar>(header[0]) != 0xFF)
            return Fail(QStringLiteral("a segment does not start with a marker at %1").arg(pos));
        const uchar marker = static_cast<uchar>(header[1]);
        if (marker == 0xFF) { // fill byte before a marker
            ++pos;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return Fail(QStringLiteral("no EXIF segment before the image data"));
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // markers without a length
            pos += 2;
            continue;
        }
        if (header.size() < 4)
            return Fail(QStringLiteral("a segment header is cut off at %1").arg(pos));
        const int length = (static_cast<uchar>(header[2]) << 8) | static_cast<uchar>(header[3]);
        if (length < 2)
            return Fail(QStringLiteral("a segment at %1 has the impossible length %2").arg(pos).arg(length));
        if (marker == 0xE1) {
            const QByteArray body = read(pos + 4, length - 2);
            if (body.size() < length - 2)
                return Fail(QStringLiteral("the APP1 segment at %1 is cut off").arg(pos));
            if (body.startsWith(QByteArrayView("Exif\0\0", 6))) {
                m_tiff = body.mid(6);
                return true;
            }
        }
        pos += 2 + length;
    }
    return Fail(QStringLiteral("no EXIF segment among the first %1 segments").arg(k_MaxSegments));
}

// A directory: a 2-byte entry count, then 12-byte entries (tag, type, count,
// value or offset). The first directory's count 0 is read as 100 entries,
// as writers that leave it 0 end the list with a zero tag. The walk stops at
// a zero tag or at the end of the block.
void TExif::WalkDirectory(quint32 offset, bool first)
{
    if (!Has(offset, 2))
        return;
    int count = U16(offset);
    if (count == 0)
        count = first ? 100 : 0;
    for (int i = 0; i < count; ++i) {
        const qint64 pos = static_cast<qint64>(offset) + 2 + 12 * static_cast<qint64>(i);
        if (!Has(pos, 12))
            return;
        TEntry entry;
        entry.Tag = U16(pos);
        entry.Type = U16(pos + 2);
        entry.Count = U32(pos + 4);
        entry.Field = pos + 8;
        if (entry.Tag == 0)
            return;
        Decode(entry, first);
    }
}

void TExif::Decode(const TEntry &entry, bool first)
{
    if (first) {
        switch (entry.Tag) {
        case 270:
            m_imageDescription = Text(entry);
            break;
        case 271:
            m_make = Text(entry);
            break;
        case 272:
            m_model = Text(entry);
            break;
        case 274:
            m_orientation = static_cast<int>(Number(entry));
            m_orientationText = FromTable(k_Orientations, m_orientation, 1);
            break;
        case 282: {
            quint32 denominator = 0;
            if (!Rational(entry, m_xResolution, denominator))
                m_xResolution = 0;
            break;
        }
        case 283: {
            quint32 denominator = 0;
            if (!Rational(entry, m_yResolution, denominator))
                m_yResolution = 0;
            break;
        }
        case 305:
            m_software = Text(entry);
            break;
        case 306:
            m_dateTime = Text(entry);
            break;
        case 315:
            m_artist = Text(entry);
            break;
        case 33432:
            m_copyright = Text(entry);
            break;
        case 34665:
            m_exifOffset = Number(entry);
            break;
        default:
            break;
        }
        return;
    }
    switch (entry.Tag) {
    case 33434: {
        const QString text = RationalText(entry, false);
        m_exposureTime = text.isEmpty() ? QString() : text + QStringLiteral(" seconds");
        break;
    }
    case 33437:
        m_fNumber = RationalText(entry, true);
        break;
    case 34850:
        m_exposureProgram = static_cast<int>(Number(entry));
        m_exposureProgramText = FromTable(k_ExposurePrograms, m_exposureProgram, 0);
        break;
    case 34855:
        m_isoSpeed = static_cast<int>(Number(entry) & 0xFFFF);
        break;
    case 36867:
        m_dateTimeOriginal = Text(entry);
        break;
    case 36868:
        m_dateTimeDigitized = Text(entry);
        break;
    case 37122:
        m_compressedBitsPerPixel = RationalText(entry, true);
        break;
    case 37377: {
        quint32 numerator = 0, denominator = 0;
        if (!Rational(entry, numerator, denominator) || denominator == 0)
            break;
        const double value = static_cast<double>(numerator) / denominator;
        const double power = std::round(value);
        // Beyond 2^62 no shutter exists; such a value reads like a long exposure.
        if (value >= 65535 || power > 62)
            m_shutterSpeed = QStringLiteral("1 seconds");
        else
            m_shutterSpeed = QStringLiteral("1/%1 seconds").arg(qint64(1) << static_cast<int>(power));
        break;
    }
    case 37378:
        m_apertureValue = RationalText(entry, true);
        break;
    case 37381:
        m_maxApertureValue = RationalText(entry, true);
        break;
    case 37383:
        m_meteringMode = static_cast<int>(Number(entry));
        m_meteringModeText = FromTable(k_MeteringModes, m_meteringMode, 0);
        break;
    case 37384:
        m_lightSource = static_cast<int>(Number(entry));
        m_lightSourceText = LightSourceName(m_lightSource);
        break;
    case 37385:
        m_flash = static_cast<int>(Number(entry));
        m_flashText = FlashName(m_flash);
        break;
    case 37510:
        m_userComment = Text(entry);
        break;
    case 40962:
        m_pixelX = Number(entry);
        break;
    case 40963:
        m_pixelY = Number(entry);
        break;
    default:
        break;
    }
}

bool TExif::Has(qint64 pos, qint64 size) const
{
    return pos >= 0 && size >= 0 && pos <= m_tiff.size() && size <= m_tiff.size() - pos;
}

quint16 TExif::U16(qint64 pos) const
{
    if (!Has(pos, 2))
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(m_tiff.constData() + pos);
    return m_motorola ? static_cast<quint16>((p[0] << 8) | p[1]) : static_cast<quint16>((p[1] << 8) | p[0]);
}

quint32 TExif::U32(qint64 pos) const
{
    if (!Has(pos, 4))
        return 0;
    const quint32 a = U16(pos), b = U16(pos + 2);
    return m_motorola ? (a << 16) | b : (b << 16) | a;
}

// A whole number from the value field: a BYTE is its first byte, a SHORT the
// first two bytes in the file's order (so Motorola files read the same as
// Intel ones), anything else four bytes.
quint32 TExif::Number(const TEntry &entry) const
{
    if (entry.Type == k_TypeByte)
        return Has(entry.Field, 1) ? static_cast<uchar>(m_tiff[entry.Field]) : 0;
    if (entry.Type == k_TypeShort)
        return U16(entry.Field);
    return U32(entry.Field);
}

// Text up to count - 1 bytes or through the first zero byte, trailing blanks
// and control characters removed. Up to four bytes sit in the value field
// itself, longer texts at its offset. A text that runs past the block reads
// as empty. A user comment's 8-byte character-code prefix is skipped.
QString TExif::Text(const TEntry &entry) const
{
    if (entry.Type != k_TypeAscii && entry.Type != k_TypeUndefined && entry.Type != k_TypeByte)
        return QString();
    qint64 pos = entry.Count <= 4 ? entry.Field : static_cast<qint64>(U32(entry.Field));
    qint64 length = static_cast<qint64>(entry.Count) - 1;
    if (entry.Tag == 37510 && entry.Count > 8) {
        pos += 8;
        length = static_cast<qint64>(entry.Count) - 8;
    }
    if (length <= 0 || !Has(pos, 0))
        return QString();
    const qint64 available = std::min(length, static_cast<qint64>(m_tiff.size()) - pos);
    const char *begin = m_tiff.constData() + pos;
    const auto *zero = static_cast<const char *>(memchr(begin, 0, static_cast<size_t>(available)));
    if (!zero && available < length)
        return QString();
    QByteArray bytes(begin, zero ? zero - begin : available);
    while (!bytes.isEmpty() && static_cast<uchar>(bytes.back()) <= ' ')
        bytes.chop(1);
    return DecodeText(bytes);
}

bool TExif::Rational(const TEntry &entry, quint32 &numerator, quint32 &denominator) const
{
    const qint64 pos = U32(entry.Field);
    if (!Has(pos, 8))
        return false;
    numerator = U32(pos);
    denominator = U32(pos + 4);
    return true;
}

// Decimal: numerator / denominator with two decimals, one trailing "0"
// dropped ("2.80" gives "2.8"). Otherwise "numerator/denominator", and "0"
// for the denominator 1,000,000 that some cameras write for an unset value.
// A zero denominator or a value outside the block gives an empty text.
QString TExif::RationalText(const TEntry &entry, bool decimal) const
{
    quint32 numerator = 0, denominator = 0;
    if (!Rational(entry, numerator, denominator) || denominator == 0)
        return QString();
    if (!decimal) {
        if (denominator == 1000000)
            return QStringLiteral("0");
        return QStringLiteral("%1/%2").arg(numerator).arg(denominator);
    }
    QString text = QString::number(static_cast<double>(numerator) / denominator, 'f', 2);
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

TDateTime TExif::ShootingDate() const
{
    return PickShootingDate(DateOf(m_dateTimeOriginal), DateOf(m_dateTimeDigitized), DateOf(m_dateTime));
}

TDateTime LibraryExifDate(const QString &path)
{
    std::unique_ptr<TExifData> block;
    std::unique_ptr<TIptcData> iptc;
    if (!GetImageFileMetadata(path, block, iptc) || !block)
        return 0;
    TExifHandler exif;
    exif.SetBlock(std::move(block));
    return PickShootingDate(exif.DateTimeOriginal(), exif.DateTimeDigitized(), exif.DateTime());
}

TDateTime GetImageDate(const QString &path)
{
    if (!IsJpegName(path))
        return LibraryExifDate(path);
    TExif exif;
    return exif.Parse(path) ? exif.ShootingDate() : 0;
}

} // namespace korvane
