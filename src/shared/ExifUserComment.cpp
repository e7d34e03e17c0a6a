/*
 * Turns the raw bytes of an EXIF user comment into text. The first eight bytes name the character
 * set and choose one of three decoders; their results stop at the first zero character, and the
 * caller gets them trimmed.
 */
#include "shared/ExifUserComment.h"

#include <QStringDecoder>

namespace korvane {

namespace {

constexpr int k_PrefixSize = 8;

QByteArray UpToZero(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return end < 0 ? bytes : bytes.left(end);
}

QString Decode(const char *encoding, const QByteArray &bytes)
{
    QStringDecoder decoder(encoding);
    // An encoding this Qt build does not know falls back to Latin-1, which maps every byte to a
    // character.
    return decoder.isValid() ? decoder.decode(bytes) : QString::fromLatin1(bytes);
}

QString Plain(const QByteArray &bytes)
{
    const QByteArray text = UpToZero(bytes);
    // Stateless makes a sequence cut off at the end an error instead of a wait for more bytes.
    // "caf" followed by the byte E9 thus fails here and is read as windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(text);
    if (!utf8.hasError())
        return decoded;
    return Decode("windows-1252", text);
}

// Which half of each pair is zero more often tells the byte order of UCS-2
// text that is mostly Latin: some writers ignore the block's byte order.
bool GuessBigEndian(const QByteArray &bytes, bool fallback)
{
    int evenZeros = 0, oddZeros = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        evenZeros += bytes[i] == '\0';
        oddZeros += bytes[i + 1] == '\0';
    }
    if (evenZeros > 2 * oddZeros)
        return true;
    if (oddZeros > 2 * evenZeros)
        return false;
    // Zero padding adds to both counts alike; text with no zeros at all also ends here.
    return fallback;
}

QString Unicode(QByteArray bytes, bool bigEndian)
{
    // A byte order mark outranks both the block's order and the guess, and is removed from the
    // text.
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<quint8>(bytes[0]), b1 = static_cast<quint8>(bytes[1]);
        if (b0 == 0xFE && b1 == 0xFF) {
            bigEndian = true;
            bytes.remove(0, 2);
        } else if (b0 == 0xFF && b1 == 0xFE) {
            bigEndian = false;
            bytes.remove(0, 2);
        } else {
            bigEndian = GuessBigEndian(bytes, bigEndian);
        }
    }
    // Drops an odd last byte, which is half a character.
    bytes.truncate(bytes.size() - bytes.size() % 2);
    QString text = Decode(bigEndian ? "UTF-16BE" : "UTF-16LE", bytes);
    // Searched after decoding, because single zero bytes are part of ordinary UTF-16 text.
    const qsizetype end = text.indexOf(QChar(0));
    if (end >= 0)
        text.truncate(end);
    return text;
}

QString Jis(const QByteArray &bytes)
{
    QByteArray text = UpToZero(bytes);
    if (text.contains('\x1b'))
        return Decode("ISO-2022-JP", text);
    // A byte of 0x80 or above cannot be a bare seven-bit pair, so such text is taken as Shift_JIS.
    bool sevenBit = true;
    for (const char c : text)
        sevenBit = sevenBit && static_cast<quint8>(c) < 0x80;
    if (!sevenBit)
        return Decode("Shift_JIS", text);
    // Bare JIS X 0208 pairs, as the EXIF standard has them: the escape into
    // the two-byte set is implied.
    return Decode("ISO-2022-JP", QByteArray("\x1b$B") + text.trimmed() + QByteArray("\x1b(B"));
}

} // namespace

QString DecodeExifUserComment(const QByteArray &raw, bool bigEndian)
{
    if (raw.size() < k_PrefixSize)
        return Plain(raw).trimmed();
    const QByteArray prefix = raw.left(k_PrefixSize);
    const QByteArray body = raw.mid(k_PrefixSize);
    QString text;
    // The explicit length makes the zeros part of the comparison.
    if (prefix == QByteArray("UNICODE\0", k_PrefixSize))
        text = Unicode(body, bigEndian);
    else if (prefix == QByteArray("JIS\0\0\0\0\0", k_PrefixSize))
        text = Jis(body);
    else if (prefix == QByteArray("ASCII\0\0\0", k_PrefixSize) || prefix == QByteArray(k_PrefixSize, '\0'))
        text = Plain(body);
    else
        text = Plain(raw);
    return text.trimmed();
}

} // namespace korvane
