#include "safes/CodePage.h"

#include "safes/SecretBytes.h"

#include <QStringDecoder>

#include <array>

namespace korvane {

namespace {

// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves unassigned
// map to the control characters of the same value, as Windows itself does.
constexpr std::array<char16_t, 32> k_HighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool ToCodePage(char16_t c, char &byte)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        byte = static_cast<char>(c);
        return true;
    }
    for (size_t i = 0; i < k_HighTable.size(); ++i) {
        if (k_HighTable[i] == c) {
            byte = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

} // namespace

QByteArray CodePageBytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar ch : text) {
        char byte = 0;
        if (!ToCodePage(ch.unicode(), byte)) {
            // The part converted so far may be a password's.
            WipeSecret(bytes.data(), static_cast<size_t>(bytes.size()));
            return text.toUtf8();
        }
        bytes.append(byte);
    }
    return bytes;
}

QString CodePageText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8(bytes);
    if (!utf8.hasError())
        return decoded;
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        text.append(u >= 0x80 && u < 0xA0 ? QChar(k_HighTable[u - 0x80]) : QChar(u));
    }
    return text;
}

} // namespace korvane
