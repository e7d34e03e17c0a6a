/*
 * Identifies an image file from its leading bytes and fills in format, size, depth and page count,
 * then adds camera texts, profile name and metadata blocks. ReadInfo drives the path-based calls:
 * a camera raw is tried by extension first, then a JPEG's in-memory head, then the file itself
 * through ProbeImageHeader, which picks a probe by signature. Once a header is recognised the
 * answer is true, and ReadMetadataTexts can only add to it. The probes share one result structure,
 * so it is reset between attempts and a failed probe leaves no half-filled fields. Metadata
 * library calls run under that library's lock.
 */
#include "platform/image/ImageFileInfo.h"

#include "platform/image/ImageMetadataPrivate.h"
#include "platform/image/RawDecoder.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <lcms2.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstring>

namespace korvane {

namespace {

// Indexed by format code, so the position of a name is its meaning: ImageFormatName(4) answers
// "JPG". Inserting or reordering entries would rename the codes after them; a new name belongs at
// the end, in step with the format constants.
const char *const k_FormatNames[] = {
    "BMP_Compressed",
    "BMP_FieldMapped",
    "BMP_Uncompressed",
    "DCX",
    "JPG",
    "JPG_Progressive",
    "PCD",
    "PBM",
    "PCX",
    "PGM",
    "PMP",
    "PNG",
    "PNG_Interlaced",
    "PPM",
    "SFW",
    "SGI",
    "TGA_Uncompressed",
    "TGA_Compressed",
    "TIFF_Uncompressed",
    "TIFF_CCITTRLE",
    "TIFF_CCITTFAX3",
    "TIFF_CCITTFAX4",
    "TIFF_CCITTRLEW",
    "TIFF_JPEG",
    "TIFF_LZW",
    "TIFF_NEXT",
    "TIFF_Old_JPEG",
    "TIFF_PACKBITS",
    "TIFF_THUNDERSCAN",
    "WMF",
    "unknown",
    "PSD",
    "SUN",
    "PICT",
    "FPX",
    "IFF",
    "CALS",
    "BROOK_TROUT",
    "LASERVIEW",
    "WINFAX",
    "PSP",
    "WBMP",
    "ICO",
    "XBM",
    "XPM",
    "XWD",
    "QV10",
    "NEF",
    "DCS",
    "AWD",
    "MBM_Uncompressed",
    "MBM_Compressed",
    "CRW",
    "KPDC",
    "TIFF_ZIP",
    "MRW",
    "JP2",
    "ORF",
    "RAF",
    "RAW",
    "FOV",
    "PEF",
    "WTHDB",
    "SRF",
    "LEICA",
    "PDMC",
    "GIF",
    "GIF_Interlaced",
    "RAF5",
    "RAF7",
    "DNG",
    "RAF20",
    "KDC",
    "RAD",
};
// Catches an entry added or dropped by accident; it cannot notice two swapped names.
static_assert(sizeof(k_FormatNames) / sizeof(k_FormatNames[0]) == 74);

// --- byte helpers over a device -----------------------------------------

class TReader
{
public:
    // Keeps a reference, so the device must outlive the reader. Both share one position: reading
    // the device directly also moves this reader.
    explicit TReader(QIODevice &device) : m_device(device) {}

    // Positions beyond the end are refused here because a file device may accept such a seek, and
    // a damaged length would then look like a successful skip. Seeking exactly to the end is
    // allowed; the next read fails.
    bool Seek(qint64 pos) { return pos >= 0 && pos <= m_device.size() && m_device.seek(pos); }
    qint64 Pos() const { return m_device.pos(); }
    qint64 Size() const { return m_device.size(); }
    // Refuses negative counts, so a block walk built on it cannot go backwards and loop.
    bool Skip(qint64 n) { return n >= 0 && Seek(Pos() + n); }

    // A short read counts as failure, though the device position may already have moved. The
    // number readers below leave their output unchanged in that case.
    bool Read(void *buffer, qint64 n) { return m_device.read(static_cast<char *>(buffer), n) == n; }

    bool U8(quint32 &v)
    {
        quint8 b = 0;
        if (!Read(&b, 1))
            return false;
        v = b;
        return true;
    }
    // The bytes 01 02 give 258 when big-endian and 513 when little-endian.
    bool U16(quint32 &v, bool bigEndian)
    {
        quint8 b[2];
        if (!Read(b, 2))
            return false;
        v = bigEndian ? (b[0] << 8 | b[1]) : (b[1] << 8 | b[0]);
        return true;
    }
    bool U32(quint32 &v, bool bigEndian)
    {
        quint8 b[4];
        if (!Read(b, 4))
            return false;
        // Each byte is widened to unsigned before shifting: a plain byte promotes to signed int,
        // where a top byte of 128 or more would run into the sign bit.
        v = bigEndian ? (quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3])
                      : (quint32(b[3]) << 24 | quint32(b[2]) << 16 | quint32(b[1]) << 8 | b[0]);
        return true;
    }

private:
    QIODevice &m_device;
};

// Depths are stored in one byte. Four samples of 64 bits make 256, which a bare cast would turn
// into 0; here it becomes 255.
quint8 ClampBits(quint32 bits)
{
    return static_cast<quint8>(std::min<quint32>(bits, 255));
}

// The final test of most probes: a zero side makes the whole header count as unrecognised.
bool Sized(const TImageFileInfo &info)
{
    return info.Width > 0 && info.Height > 0;
}

// --- JPEG ------------------------------------------------------------------

bool ProbeJpeg(TReader &r, TImageFileInfo &info)
{
    // Starts behind the two-byte start-of-image marker, which ProbeImageHeader has already
    // matched.
    if (!r.Seek(2))
        return false;
    // Each step moves forward by at least two bytes, so the walk ends.
    for (;;) {
        // Stray bytes before a marker are passed over, as the decoder does:
        // cameras write them and every viewer shows such a file.
        quint32 b = 0;
        do {
            if (!r.U8(b))
                return false;
        } while (b != 0xFF);
        // A marker may be preceded by several FF fill bytes, so FF FF C0 is read as marker C0.
        quint32 marker = 0xFF;
        while (marker == 0xFF)
            if (!r.U8(marker))
                return false;
        // These markers stand alone without a length field; reading one would take the following
        // marker for a segment size.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (marker == 0xD9 || marker == 0xDA)
            return false; // image data before any frame header
        // The length counts its own two bytes, so anything below 2 is malformed and would make the
        // subtraction in the skip below wrap around.
        quint32 length = 0;
        if (!r.U16(length, true) || length < 2)
            return false;
        // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // coding conditioning), which lie in the same range but carry no picture size.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            quint32 precision = 0, height = 0, width = 0, components = 0;
            if (!r.U8(precision) || !r.U16(height, true) || !r.U16(width, true) || !r.U8(components))
                return false;
            // The progressive variants of the four frame groups: plain, differential, arithmetic,
            // and differential arithmetic.
            const bool progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            info.Format = progressive ? ifJPG_Progressive : ifJPG;
            info.Width = width;
            info.Height = height;
            // Precision is bits per component: 8 bits with 3 components gives 24.
            info.BitsPerPixel = ClampBits(precision * components);
            info.PageCount = 1;
            return Sized(info) && components > 0;
        }
        // The two length bytes are already consumed: a segment of length 16 has 14 bytes left to
        // pass.
        if (!r.Skip(length - 2))
            return false;
    }
}

// --- PNG -------------------------------------------------------------------

bool ProbePng(TReader &r, TImageFileInfo &info)
{
    // The first chunk after the eight-byte signature has to be IHDR with at least its 13 data
    // bytes; otherwise there is no size to trust. The two values read into skip are the
    // compression and filter methods, which are consumed to reach the interlace byte.
    quint32 length = 0, type = 0, width = 0, height = 0, depth = 0, colour = 0, skip = 0, interlace = 0;
    if (!r.Seek(8) || !r.U32(length, true) || !r.U32(type, true) || type != 0x49484452 || length < 13)
        return false;
    if (!r.U32(width, true) || !r.U32(height, true) || !r.U8(depth) || !r.U8(colour) || !r.U8(skip) || !r.U8(skip) ||
        !r.U8(interlace))
        return false;
    // PNG depth is per channel, so the colour type supplies the factor: type 6 at depth 8 gives 4
    // * 8 = 32 bits. A palette image (type 3) has one index per pixel and counts as one channel.
    // Other colour types are rejected.
    int channels = 0;
    switch (colour) {
    case 0:
        channels = 1;
        break;
    case 2:
        channels = 3;
        break;
    case 3:
        channels = 1;
        break;
    case 4:
        channels = 2;
        break;
    case 6:
        channels = 4;
        break;
    default:
        return false;
    }
    info.Format = interlace ? ifPNG_Interlaced : ifPNG;
    info.Width = width;
    info.Height = height;
    info.BitsPerPixel = ClampBits(depth * static_cast<quint32>(channels));
    info.PageCount = 1;
    return Sized(info);
}

// --- GIF -------------------------------------------------------------------

bool SkipSubBlocks(TReader &r)
{
    for (;;) {
        quint32 size = 0;
        if (!r.U8(size))
            return false;
        if (size == 0)
            return true;
        if (!r.Skip(size))
            return false;
    }
}

bool ProbeGif(TReader &r, TImageFileInfo &info)
{
    quint32 width = 0, height = 0, packed = 0, skip = 0;
    if (!r.Seek(6) || !r.U16(width, false) || !r.U16(height, false) || !r.U8(packed) || !r.U8(skip) || !r.U8(skip))
        return false;
    // The high bit announces a global colour table of 2 << n entries of three bytes, n being the
    // low three bits. With n = 7 that is 256 entries, or 768 bytes, to pass before the first
    // block.
    if (packed & 0x80 && !r.Skip(3 * (qint64(2) << (packed & 7))))
        return false;
    info.Format = ifGIF;
    info.Width = width;
    info.Height = height;
    info.BitsPerPixel = static_cast<quint8>((packed & 7) + 1);
    // Frames are counted by walking the blocks; a truncated tail ends the count.
    quint32 frames = 0;
    // From here on a read failure breaks out instead of returning false, because size and depth
    // are already known. The trailer byte 3B and an unknown introducer end the walk as well.
    for (;;) {
        quint32 introducer = 0;
        if (!r.U8(introducer) || introducer == 0x3B)
            break;
        // An extension block has one label byte and then sub-blocks, whatever its kind.
        if (introducer == 0x21) {
            if (!r.U8(skip) || !SkipSubBlocks(r))
                break;
        } else if (introducer == 0x2C) {
            // Position and size of the frame, four 16-bit values, are read just to reach the flags
            // byte behind them.
            quint32 field = 0, imagePacked = 0;
            if (!r.U16(field, false) || !r.U16(field, false) || !r.U16(field, false) || !r.U16(field, false) ||
                !r.U8(imagePacked))
                break;
            // The first frame alone decides whether the file is called interlaced.
            if (frames == 0 && (imagePacked & 0x40))
                info.Format = ifGIF_Interlaced;
            // Counted before its pixel data is passed, so a frame whose data is cut off still
            // counts.
            ++frames;
            if (imagePacked & 0x80 && !r.Skip(3 * (qint64(2) << (imagePacked & 7))))
                break;
            // The skipped byte is the LZW minimum code size; the compressed data follows as
            // sub-blocks.
            if (!r.U8(skip) || !SkipSubBlocks(r))
                break;
        } else {
            break;
        }
    }
    // A file without a countable frame still reports one page.
    info.PageCount = std::max<quint32>(frames, 1);
    return Sized(info);
}

// --- BMP -------------------------------------------------------------------

bool ProbeBmp(TReader &r, TImageFileInfo &info)
{
    // The 14-byte file header is followed by the info header, whose first field is its own size
    // and thereby tells the layout.
    quint32 header = 0;
    if (!r.Seek(14) || !r.U32(header, false))
        return false;
    quint32 width = 0, height = 0, planes = 0, bits = 0, compression = 0;
    // The old 12-byte header has 16-bit sides and no compression field, so compression stays 0 and
    // the bitmap is reported as uncompressed.
    if (header == 12) {
        if (!r.U16(width, false) || !r.U16(height, false) || !r.U16(planes, false) || !r.U16(bits, false))
            return false;
    } else if (header >= 40) {
        if (!r.U32(width, false) || !r.U32(height, false) || !r.U16(planes, false) || !r.U16(bits, false) ||
            !r.U32(compression, false))
            return false;
        // A negative height marks a top-down bitmap.
        height = static_cast<quint32>(std::abs(static_cast<qint64>(static_cast<qint32>(height))));
        if (static_cast<qint32>(width) <= 0)
            return false;
    } else {
        return false;
    }
    // Compressions 3 and 6 store uncompressed pixels described by colour masks, hence the separate
    // field-mapped code.
    info.Format = compression == 0                         ? ifBMP_Uncompressed
                  : (compression == 3 || compression == 6) ? ifBMP_FieldMapped
                                                           : ifBMP_Compressed;
    info.Width = width;
    info.Height = height;
    info.BitsPerPixel = ClampBits(bits);
    info.PageCount = 1;
    return Sized(info) && bits > 0;
}

// --- PSD -------------------------------------------------------------------

bool ProbePsd(TReader &r, TImageFileInfo &info)
{
    // Version 1 is the normal layout and version 2 the large-document one; the fields read here
    // sit at the same places in both. Six reserved bytes come before the channel count.
    quint32 version = 0, channels = 0, height = 0, width = 0, depth = 0;
    if (!r.Seek(4) || !r.U16(version, true) || (version != 1 && version != 2) || !r.Skip(6) || !r.U16(channels, true) ||
        !r.U32(height, true) || !r.U32(width, true) || !r.U16(depth, true))
        return false;
    if (channels == 0 || channels > 56)
        return false;
    info.Format = ifPSD;
    info.Width = width;
    info.Height = height;
    // Channels beyond four are left out of the depth: six channels of 8 bits are reported as 32
    // bits, not 48.
    info.BitsPerPixel = ClampBits(depth * std::min<quint32>(channels, 4));
    info.PageCount = 1;
    return Sized(info);
}

// --- JPEG 2000 ---------------------------------------------------------------

bool ProbeJ2kCodestream(TReader &r, qint64 start, TImageFileInfo &info)
{
    quint32 soc = 0, siz = 0, length = 0, caps = 0, xs = 0, ys = 0, xo = 0, yo = 0, skip = 0, components = 0, ssiz = 0;
    if (!r.Seek(start) || !r.U16(soc, true) || soc != 0xFF4F || !r.U16(siz, true) || siz != 0xFF51 ||
        !r.U16(length, true) || !r.U16(caps, true) || !r.U32(xs, true) || !r.U32(ys, true) || !r.U32(xo, true) ||
        !r.U32(yo, true) || !r.Skip(16) || !r.U16(components, true) || !r.U8(ssiz))
        return false;
    Q_UNUSED(skip);
    // The picture is the reference grid minus its origin offset, so the extent must exceed the
    // offset; otherwise the unsigned differences below would wrap.
    if (xs <= xo || ys <= yo || components == 0)
        return false;
    info.Format = ifJP2;
    info.Width = xs - xo;
    info.Height = ys - yo;
    // The low seven bits hold the depth minus one, the high bit the sign. The first component
    // stands for all: a value of 7 with 3 components gives 24 bits.
    info.BitsPerPixel = ClampBits(components * ((ssiz & 0x7F) + 1));
    info.PageCount = 1;
    return true;
}

// Walks the boxes between begin and end until one yields the picture size. It calls itself for the
// header box, with the bounds narrowed to that box's contents.
bool ProbeJp2Boxes(TReader &r, qint64 begin, qint64 end, TImageFileInfo &info, int depth)
{
    qint64 pos = begin;
    while (pos + 8 <= end) {
        quint32 length = 0, type = 0;
        if (!r.Seek(pos) || !r.U32(length, true) || !r.U32(type, true))
            return false;
        qint64 header = 8;
        qint64 size = length;
        // A length of 1 means the real size follows as 64 bits, making the box header 16 bytes
        // long; a length of 0 means the box runs to the end of the range.
        if (length == 1) {
            quint32 high = 0, low = 0;
            if (!r.U32(high, true) || !r.U32(low, true))
                return false;
            size = static_cast<qint64>((quint64(high) << 32) | low);
            header = 16;
        } else if (length == 0) {
            size = end - pos;
        }
        // Requiring at least the header size guarantees progress and also rejects a 64-bit size
        // that turned negative in the cast. Comparing with end - pos avoids the overflow that pos
        // + size could have.
        if (size < header || size > end - pos)
            return false;
        // The nested walk's answer is final: a header box without a usable image header fails the
        // probe. The depth test limits the descent to one level.
        if (type == 0x6A703268 && depth == 0) // "jp2h"
            return ProbeJp2Boxes(r, pos + header, pos + size, info, depth + 1);
        if (type == 0x69686472) { // "ihdr"
            quint32 height = 0, width = 0, components = 0, bits = 0;
            if (!r.U32(height, true) || !r.U32(width, true) || !r.U16(components, true) || !r.U8(bits))
                return false;
            info.Format = ifJP2;
            info.Width = width;
            info.Height = height;
            // 255 means the depth differs per component; the common case is 8.
            const quint32 perComponent = bits == 255 ? 8 : (bits & 0x7F) + 1;
            info.BitsPerPixel = ClampBits(components * perComponent);
            info.PageCount = 1;
            return Sized(info) && components > 0;
        }
        if (type == 0x6A703263) // "jp2c" before any header
            return ProbeJ2kCodestream(r, pos + header, info);
        pos += size;
    }
    return false;
}

// --- TIFF through libtiff --------------------------------------------------

int SilentTiffHandler(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

tmsize_t TiffRead(thandle_t handle, void *buffer, tmsize_t size)
{
    return static_cast<QIODevice *>(handle)->read(static_cast<char *>(buffer), size);
}

// The image is opened for reading, so a write reports zero bytes written.
tmsize_t TiffWrite(thandle_t, void *, tmsize_t)
{
    return 0;
}

// The offset type is unsigned, so a backward step arrives as a huge number; the cast to a signed
// value restores it before it is added to the base. An offset of -8 from the end of a 100-byte
// device leads to 92.
toff_t TiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto *device = static_cast<QIODevice *>(handle);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = device->pos();
    else if (whence == SEEK_END)
        base = device->size();
    const qint64 target = base + static_cast<qint64>(offset);
    if (target < 0 || !device->seek(target))
        return static_cast<toff_t>(-1);
    return static_cast<toff_t>(target);
}

// The device belongs to the caller and stays open after TIFFClose.
int TiffClose(thandle_t)
{
    return 0;
}

toff_t TiffSize(thandle_t handle)
{
    return static_cast<toff_t>(static_cast<QIODevice *>(handle)->size());
}

// Answering 0 says the device cannot be memory-mapped, so libtiff goes through TiffRead.
int TiffMap(thandle_t, void **, toff_t *)
{
    return 0;
}

void TiffUnmap(thandle_t, void *, toff_t) {}

// Maps libtiff's compression value to a format code. The text is set only for a compression
// without a code of its own, which lets a caller tell that case from a truly uncompressed file.
quint8 TiffFormat(uint16_t compression, QString &text)
{
    switch (compression) {
    case COMPRESSION_NONE:
        return ifTIFF_Uncompressed;
    case COMPRESSION_CCITTRLE:
        return ifTIFF_CCITTRLE;
    case COMPRESSION_CCITTFAX3:
        return ifTIFF_CCITTFAX3;
    case COMPRESSION_CCITTFAX4:
        return ifTIFF_CCITTFAX4;
    case COMPRESSION_CCITTRLEW:
        return ifTIFF_CCITTRLEW;
    case COMPRESSION_JPEG:
        return ifTIFF_JPEG;
    case COMPRESSION_LZW:
        return ifTIFF_LZW;
    case COMPRESSION_NEXT:
        return ifTIFF_NEXT;
    case COMPRESSION_OJPEG:
        return ifTIFF_Old_JPEG;
    case COMPRESSION_PACKBITS:
        return ifTIFF_PACKBITS;
    case COMPRESSION_THUNDERSCAN:
        return ifTIFF_THUNDERSCAN;
    // Two tag values exist for the same deflate method, so both lead to one code.
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return ifTIFF_ZIP;
    default:
        // Compressions the format codes do not name (ZSTD, WebP, LZMA...).
        text = QStringLiteral("compression %1").arg(compression);
        return ifTIFF_Uncompressed;
    }
}

bool ProbeTiff(QIODevice &device, TImageFileInfo &info)
{
    if (!device.seek(0))
        return false;
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (!options)
        return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options, SilentTiffHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, SilentTiffHandler, nullptr);
    // Caps a single allocation at 64 MiB, so a damaged directory cannot make libtiff request a
    // huge block.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, 64 << 20);
    // In the mode string, r opens for reading and m turns memory mapping off. Opening also reads
    // the first directory, which the fields below describe.
    TIFF *tiff = TIFFClientOpenExt("image", "rm", &device, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                                   TiffUnmap, options);
    // The options are needed just for the open call and are released whether or not it succeeded.
    TIFFOpenOptionsFree(options);
    if (!tiff)
        return false;
    // Sides without a tag stay 0 and fail the size test at the end. The other tags are read with
    // their TIFF defaults, since files may leave them out.
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, compression = COMPRESSION_NONE;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    info.Format = TiffFormat(compression, info.Compression);
    info.Width = width;
    info.Height = height;
    info.BitsPerPixel = ClampBits(quint32(bits) * samples);
    // Counting follows the chain of directories in the file, one per page, and so must happen
    // before the close.
    info.PageCount = std::max<tdir_t>(TIFFNumberOfDirectories(tiff), 1);
    TIFFClose(tiff);
    return Sized(info);
}

// --- formats Qt reads, recognised by extension -------------------------------

struct TQtFormat
{
    const char *Extension;
    quint8 Format;
};

// Extensions are in lower case and compared exactly, so the caller must pass a lower-case one. The
// same text also names the format to QImageReader.
const TQtFormat k_QtFormats[] = {
    {"pbm", ifPBM}, {"pgm", ifPGM}, {"ppm", ifPPM}, {"pcx", ifPCX},   {"tga", ifTGA_Uncompressed},
    {"ico", ifICO}, {"xbm", ifXBM}, {"xpm", ifXPM}, {"wbmp", ifWBMP}, {"sgi", ifSGI},
    {"rgb", ifSGI},
};

bool ProbeWithQt(QIODevice &device, const QString &extension, TImageFileInfo &info)
{
    for (const TQtFormat &f : k_QtFormats) {
        if (extension != QLatin1String(f.Extension))
            continue;
        if (!device.seek(0))
            return false;
        QImageReader reader(&device, QByteArray(f.Extension));
        // Without this the reader could settle on another format by content, and the code taken
        // from the table would no longer match what was read.
        reader.setAutoDetectImageFormat(false);
        const QSize size = reader.size();
        if (!size.isValid() || size.isEmpty())
            return false;
        info.Format = f.Format;
        info.Width = static_cast<quint32>(size.width());
        info.Height = static_cast<quint32>(size.height());
        const QImage::Format format = reader.imageFormat();
        // The reader may not know its pixel format before decoding; 24 bits is the fallback then.
        info.BitsPerPixel =
            format == QImage::Format_Invalid ? 24 : ClampBits(QImage::toPixelFormat(format).bitsPerPixel());
        // Qt answers 0 or a negative count when a format has no frame count or reading it fails;
        // that becomes one page.
        info.PageCount = std::max(reader.imageCount(), 1);
        return true;
    }
    return false;
}

// --- camera raws through LibRaw --------------------------------------------

struct TRawFormat
{
    const char *Extension;
    quint8 Format;
};

// Several extensions share one code, such as nef alone for ifNEF but srf, sr2 and arw together for
// ifSRF.
const TRawFormat k_RawFormats[] = {
    {"dng", ifDNG}, {"crw", ifCRW},   {"cr2", ifCRW}, {"erf", ifRAW}, {"x3f", ifFOV}, {"raf", ifRAF}, {"dcr", ifKDC},
    {"kdc", ifKDC}, {"kpdc", ifKPDC}, {"mrw", ifMRW}, {"nef", ifNEF}, {"orf", ifORF}, {"raw", ifRAW}, {"rw2", ifRAW},
    {"pef", ifPEF}, {"srf", ifSRF},   {"sr2", ifSRF}, {"arw", ifSRF}, {"pmp", ifRAW}, {"mos", ifRAW},
};

// Goes by extension first and has the raw decoder confirm the file, so a wrongly named file fails
// here and is then probed by its signature in ReadInfo.
bool ProbeRaw(const QString &path, const QString &extension, TImageFileInfo &info)
{
    quint8 format = ifUnknown;
    for (const TRawFormat &f : k_RawFormats)
        if (extension == QLatin1String(f.Extension))
            format = f.Format;
    TRawInfo raw;
    if (format == ifUnknown || !TRawDecoder::ReadInfo(path, raw))
        return false;
    // The sides as the picture is shown.
    const QSize shown = UprightSize(raw.StoredSize, raw.Orientation);
    info.Format = format;
    info.Width = quint32(shown.width());
    info.Height = quint32(shown.height());
    // A fixed figure, three channels of 16 bits, not a value read from the file.
    info.BitsPerPixel = 48;
    info.PageCount = 1;
    return Sized(info);
}

// --- colour profiles ---------------------------------------------------------

QByteArray ProfileBytes(Exiv2::Image &image)
{
    QByteArray profile;
    if (image.iccProfileDefined()) {
        const Exiv2::DataBuf *buffer = image.iccProfile();
        profile = QByteArray(reinterpret_cast<const char *>(buffer->pData_), buffer->size_);
    } else {
        const Exiv2::ExifData &exif = image.exifData();
        const auto it = MetadataLibrary::FindExif(exif, Exiv2::ExifKey("Exif.Image.InterColorProfile"));
        if (it != exif.end() && it->size() > 0) {
            profile.resize(it->size());
            it->copy(reinterpret_cast<Exiv2::byte *>(profile.data()), Exiv2::littleEndian);
        }
    }
    return profile;
}

// The profile's description; false when lcms cannot read the profile.
bool DescribeProfile(const QByteArray &profile, QString &description)
{
    // A context of its own lets the silent log handler apply to this call without changing lcms
    // settings used elsewhere.
    cmsContext context = cmsCreateContext(nullptr, nullptr);
    if (!context)
        return false;
    cmsSetLogErrorHandlerTHR(context, [](cmsContext, cmsUInt32Number, const char *) {});
    cmsHPROFILE handle =
        cmsOpenProfileFromMemTHR(context, profile.constData(), static_cast<cmsUInt32Number>(profile.size()));
    if (handle) {
        // The first call with no buffer asks for the size in bytes, the second fills it. The extra
        // zeroed element ensures termination: 40 bytes with a four-byte wchar_t give 11 elements.
        // A size of 0 leaves the description untouched, yet the profile still counts as readable.
        const cmsUInt32Number bytes = cmsGetProfileInfo(handle, cmsInfoDescription, "en", "US", nullptr, 0);
        if (bytes > 0) {
            std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
            cmsGetProfileInfo(handle, cmsInfoDescription, "en", "US", text.data(), bytes);
            description = QString::fromWCharArray(text.data()).trimmed();
        }
        cmsCloseProfile(handle);
    }
    cmsDeleteContext(context);
    // The handle is closed by now; its value is merely compared to tell whether opening had
    // worked.
    return handle != nullptr;
}

// --- texts from the metadata ------------------------------------------------

// The keys the texts come from, parsed once: parsing a key walks the
// library's tag tables.
struct TTextKeys
{
    Exiv2::ExifKey Description{"Exif.Image.ImageDescription"};
    Exiv2::ExifKey Make{"Exif.Image.Make"};
    Exiv2::ExifKey Model{"Exif.Image.Model"};
    Exiv2::ExifKey DateTimeOriginal{"Exif.Photo.DateTimeOriginal"};
    Exiv2::ExifKey DateTime{"Exif.Image.DateTime"};
};

// Built on the first call and kept for the life of the program; C++ makes that initialisation
// happen once even with several threads.
const TTextKeys &TextKeys()
{
    static const TTextKeys keys;
    return keys;
}

// A missing key and an empty value both give an empty text.
QString ExifString(const Exiv2::ExifData &exif, const Exiv2::ExifKey &key)
{
    const auto it = MetadataLibrary::FindExif(exif, key);
    if (it == exif.end())
        return QString();
    return MetadataLibrary::DecodeText(it->toString()).trimmed();
}

// From the bytes already read when head is given (it must hold every segment
// the reader looks at), else from the file.
void ReadMetadataTexts(const QString &path, const QByteArray &head, TImageFileInfo &info, TImageFileInfoEx *ex)
{
    try {
        // Declared before the image so that it is destroyed after it: the image is released while
        // the lock is still held.
        const auto lock = MetadataLibrary::Lock();
        const MetadataLibrary::TImagePtr image =
            head.isEmpty() ? MetadataLibrary::OpenLocalFile(QFile::encodeName(path).toStdString())
                           : MetadataLibrary::OpenBuffer(reinterpret_cast<const Exiv2::byte *>(head.constData()),
                                                         static_cast<long>(head.size()));
        if (!image.get())
            return;
        image->readMetadata();
        // Set once reading has succeeded, so a caller can tell "read, but no EXIF block present"
        // from "metadata could not be read".
        if (ex)
            ex->MetadataRead = true;
        Exiv2::ExifData &exif = image->exifData();
        const TTextKeys &keys = TextKeys();
        info.Description = ExifString(exif, keys.Description);
        info.Comments = MetadataLibrary::DecodeText(image->comment()).trimmed();
        const QString make = ExifString(exif, keys.Make);
        const QString model = ExifString(exif, keys.Model);
        // Make and model go on separate lines, and a missing one leaves no blank line behind.
        QStringList camera;
        if (!make.isEmpty())
            camera << make;
        if (!model.isEmpty())
            camera << model;
        info.CameraInfo = camera.join(QLatin1Char('\n'));
        // The moment of capture is preferred; the general date tag is used when that is absent.
        info.CameraDate = ExifString(exif, keys.DateTimeOriginal);
        if (info.CameraDate.isEmpty())
            info.CameraDate = ExifString(exif, keys.DateTime);
        if (ex) {
            // Has to come before the EXIF block is moved away below, as the profile may be stored
            // in one of its tags.
            const QByteArray profile = ProfileBytes(*image);
            if (!profile.isEmpty())
                DescribeProfile(profile, ex->IccDescription);
            // The image goes with this call, so its blocks are taken over
            // rather than copied datum by datum.
            if (!exif.empty()) {
                ex->Exif = std::make_unique<TExifData>();
                ex->Exif->Impl().Data = std::move(exif);
            }
            if (!image->iptcData().empty()) {
                ex->Iptc = std::make_unique<TIptcData>();
                ex->Iptc->Impl().Data = std::move(image->iptcData());
            }
        }
    } catch (...) {
        // No metadata: the header facts stand alone.
    }
}

// The first read of a JPEG's head; JpegHead extends it when the segments reach further.
constexpr qint64 k_FirstRead = qint64{16} * 1024;
// Metadata segments are at most 64 KB each; more than this is no camera file.
constexpr qint64 k_MaxHead = qint64{16} * 1024 * 1024;

// A JPEG's bytes up to its first scan, which hold its frame header and every
// metadata segment: one read serves the header probe and the metadata reader
// instead of each opening the file. Empty when the file is no JPEG or its
// markers do not lead to a scan (the file is then read the general way).
QByteArray JpegHead(QFile &file)
{
    QByteArray head = file.read(k_FirstRead);
    const auto byteAt = [&head](qint64 pos) { return static_cast<quint8>(head.at(pos)); };
    // Makes head hold the bytes before end.
    const auto reach = [&head, &file](qint64 end) {
        if (end <= head.size())
            return true;
        if (end > k_MaxHead)
            return false;
        head += file.read(std::max(end, std::min(head.size() * 2, k_MaxHead)) - head.size());
        return end <= head.size();
    };
    if (!reach(2) || byteAt(0) != 0xFF || byteAt(1) != 0xD8)
        return {};
    qint64 pos = 2;
    for (;;) {
        while (reach(pos + 1) && byteAt(pos) != 0xFF) // stray bytes before a marker
            ++pos;
        if (!reach(pos + 2))
            return {};
        // Steps over fill bytes until pos + 1 is the marker code, securing one more byte before
        // each look.
        while (byteAt(pos + 1) == 0xFF) // fill bytes
            if (!reach(++pos + 2))
                return {};
        const quint8 marker = byteAt(pos + 1);
        pos += 2;
        // The scan has been reached, so the segments before it are complete. The result may also
        // contain some scan data that was read along with them.
        if (marker == 0xDA)
            return head;
        if (marker == 0xD9)
            return {};
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (!reach(pos + 2))
            return {};
        // The length includes its own two bytes and pos stands on them, so adding it lands exactly
        // on the next marker.
        const qint64 length = byteAt(pos) << 8 | byteAt(pos + 1);
        if (length < 2 || !reach(pos + length))
            return {};
        pos += length;
    }
}

bool ReadInfo(const QString &path, TImageFileInfo &info, TImageFileInfoEx *ex)
{
    // Clears the general part only; members that exist just in the extended structure are cleared
    // by GetImageFileInfoEx beforehand.
    info = TImageFileInfo();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString extension = QFileInfo(path).suffix().toLower();
    // Raws come before the signature check because many of them are TIFF containers, which
    // ProbeTiff would accept and describe by their first directory.
    bool ok = ProbeRaw(path, extension, info);
    QByteArray head;
    if (!ok) {
        info = TImageFileInfo();
        head = JpegHead(file);
        if (!head.isEmpty()) {
            QBuffer buffer(&head);
            buffer.open(QIODevice::ReadOnly);
            ok = ProbeImageHeader(buffer, extension, info);
        }
        if (!ok) {
            // An empty head makes the metadata step open the file by path, since bytes that failed
            // the header probe are not to be used there.
            head.clear();
            info = TImageFileInfo();
            ok = ProbeImageHeader(file, extension, info);
        }
    }
    if (!ok) {
        info = TImageFileInfo();
        return false;
    }
    file.close();
    ReadMetadataTexts(path, head, info, ex);
    // Describe runs after the metadata step has returned, by which time the lock taken there has
    // been released.
    if (ex && ex->Exif)
        ex->ExifText = ex->Exif->Describe();
    return true;
}

} // namespace

// Codes outside the table, negative ones included, give "unknown" instead of reading past the
// array.
QString ImageFormatName(int code)
{
    if (code < 0 || code >= static_cast<int>(sizeof(k_FormatNames) / sizeof(k_FormatNames[0])))
        return QStringLiteral("unknown");
    return QString::fromLatin1(k_FormatNames[code]);
}

// Needs an open device with random access, because the probes jump to fixed offsets. The signature
// decides the format, and the extension matters only when no signature fits. A signature match is
// final: if its probe fails, no other probe is tried.
bool ProbeImageHeader(QIODevice &device, const QString &extension, TImageFileInfo &info)
{
    info = TImageFileInfo();
    if (!device.isOpen() || device.isSequential())
        return false;
    TReader r(device);
    quint8 head[12] = {};
    if (!r.Seek(0))
        return false;
    // Fewer than four bytes cannot be told apart; longer signatures check the count again, so the
    // zero filling of head is not mistaken for file data.
    const qint64 got = device.read(reinterpret_cast<char *>(head), sizeof(head));
    if (got < 4)
        return false;
    bool ok = false;
    if (head[0] == 0xFF && head[1] == 0xD8)
        ok = ProbeJpeg(r, info);
    else if (got >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0)
        ok = ProbePng(r, info);
    else if (got >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0))
        ok = ProbeGif(r, info);
    else if (head[0] == 'B' && head[1] == 'M')
        ok = ProbeBmp(r, info);
    else if (std::memcmp(head, "8BPS", 4) == 0)
        ok = ProbePsd(r, info);
    else if ((head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0) ||
             (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42))
        ok = ProbeTiff(device, info);
    else if (got >= 12 && std::memcmp(head, "\0\0\0\x0CjP  \r\n\x87\n", 12) == 0)
        ok = ProbeJp2Boxes(r, 0, device.size(), info, 0);
    else if (head[0] == 0xFF && head[1] == 0x4F && head[2] == 0xFF && head[3] == 0x51)
        ok = ProbeJ2kCodestream(r, 0, info);
    else
        ok = ProbeWithQt(device, extension, info);
    if (!ok)
        info = TImageFileInfo();
    return ok;
}

bool GetImageFileInfo(const QString &path, TImageFileInfo &info)
{
    return ReadInfo(path, info, nullptr);
}

// Empties the extended members first, so nothing from an earlier file survives when this one
// cannot be read or has no metadata.
bool GetImageFileInfoEx(const QString &path, TImageFileInfoEx &info)
{
    info.Exif.reset();
    info.Iptc.reset();
    info.ExifText.clear();
    info.IccDescription.clear();
    info.MetadataRead = false;
    return ReadInfo(path, info, &info);
}

// Answers true only for a profile that lcms can open and that has a description. The bytes are
// handed over as soon as the profile opens, so data can be filled even when the missing
// description makes the answer false; on earlier failures it is left alone.
bool GetImageICCProfileInfo(const QString &path, QString &description, QByteArray *data)
{
    description.clear();
    QByteArray profile;
    try {
        const auto lock = MetadataLibrary::Lock();
        const MetadataLibrary::TImagePtr image = MetadataLibrary::OpenLocalFile(QFile::encodeName(path).toStdString());
        if (!image.get())
            return false;
        image->readMetadata();
        profile = ProfileBytes(*image);
    } catch (...) {
        return false;
    }
    if (profile.isEmpty() || !DescribeProfile(profile, description))
        return false;
    if (data)
        *data = profile;
    return !description.isEmpty();
}

} // namespace korvane
