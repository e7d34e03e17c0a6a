/*
 * Tells an image's format from its leading bytes and answers whether a file extension is one the
 * library reads. Detection runs through a fixed series of signature tests in which the first match
 * wins, and the suffix matters only for TIFF headers and for content that no signature matched.
 * The two extension lists are built once, on first use, and shared by later calls.
 */
#include "platform/image/ImageFormat.h"

#include <cstring>

namespace korvane {

namespace {

// The length is passed in because some signatures contain zero bytes, where strlen would stop
// early. A head shorter than the signature is a mismatch, so memcmp never reads past size.
bool StartsWith(const uint8_t *head, size_t size, const char *magic, size_t length)
{
    return size >= length && std::memcmp(head, magic, length) == 0;
}

} // namespace

const QStringList &SupportedImageExtensions()
{
    static const QStringList k_Extensions = {QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                             QStringLiteral("jp2"), QStringLiteral("tiff"), QStringLiteral("tif"),
                                             QStringLiteral("gif"), QStringLiteral("png"), QStringLiteral("psd"),
                                             // camera raws
                                             QStringLiteral("raw"), QStringLiteral("mrw"), QStringLiteral("orf"),
                                             QStringLiteral("nef"), QStringLiteral("crw"), QStringLiteral("cr2"),
                                             QStringLiteral("pef"), QStringLiteral("dng"), QStringLiteral("x3f"),
                                             QStringLiteral("dcr"), QStringLiteral("srf"), QStringLiteral("raf")};
    return k_Extensions;
}

// Matches the suffix in any case but without a dot: "NEF" is found, ".nef" is not. The raw names
// also stand in SupportedImageExtensions, so a new one belongs in both lists.
bool IsRawImageExtension(const QString &suffix)
{
    static const QStringList k_Raw = {QStringLiteral("raw"), QStringLiteral("mrw"), QStringLiteral("orf"),
                                      QStringLiteral("nef"), QStringLiteral("crw"), QStringLiteral("cr2"),
                                      QStringLiteral("pef"), QStringLiteral("dng"), QStringLiteral("x3f"),
                                      QStringLiteral("dcr"), QStringLiteral("srf"), QStringLiteral("raf")};
    return k_Raw.contains(suffix.toLower());
}

bool IsSupportedImageExtension(const QString &suffix)
{
    return SupportedImageExtensions().contains(suffix.toLower());
}

TDecoderFormat DetectImageFormat(const uint8_t *head, size_t size, const QString &suffix)
{
    if (!head)
        return TDecoderFormat::Unknown;
    const bool raw = IsRawImageExtension(suffix);
    if (StartsWith(head, size, "\xFF\xD8\xFF", 3))
        return TDecoderFormat::Jpeg;
    if (StartsWith(head, size, "\x89PNG\r\n\x1A\n", 8))
        return TDecoderFormat::Png;
    if (StartsWith(head, size, "GIF87a", 6) || StartsWith(head, size, "GIF89a", 6))
        return TDecoderFormat::Gif;
    if (StartsWith(head, size, "8BPS", 4))
        return TDecoderFormat::Psd;
    if (StartsWith(head, size, "\0\0\0\x0CjP  \r\n\x87\n", 12) || StartsWith(head, size, "\xFF\x4F\xFF\x51", 4))
        return TDecoderFormat::Jpeg2000;
    // The two byte orders of classic TIFF and of BigTIFF. Many camera raws share this header, so
    // "II*\0" gives Raw for "nef" and Tiff for "tif".
    if (StartsWith(head, size, "II*\0", 4) || StartsWith(head, size, "MM\0*", 4) ||
        StartsWith(head, size, "II+\0", 4) || StartsWith(head, size, "MM\0+", 4))
        return raw ? TDecoderFormat::Raw : TDecoderFormat::Tiff;
    // Two letters are weak evidence, so the 14 bytes of a complete BMP file header must be there
    // too.
    if (StartsWith(head, size, "BM", 2) && size >= 14)
        return TDecoderFormat::Bmp;
    if (raw)
        return TDecoderFormat::Raw; // non-TIFF raws (CRW, MRW, RAF, ORF, X3F ...): LibRaw decides
    return TDecoderFormat::Unknown;
}

} // namespace korvane
