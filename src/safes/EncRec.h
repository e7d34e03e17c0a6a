#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace korvane {

// The trailer of a safe file in memory. While a trailer is being built,
// Password and Email hold the plain password and e-mail address; a trailer as
// read holds their recovery texts there (or nothing, for a safe without
// recovery). ItemId is never stored: a caller may carry its catalogue item id
// in it.
struct TEncRec
{
    int32_t Version = 2;
    QString Password;
    QByteArray PasswordHash; // 40 upper-case hexadecimal characters
    QByteArray Fingerprint;  // 32 upper-case hexadecimal characters, of the body
    uint8_t Method = 0;
    int32_t TrailerSize = 0; // set by the reader: the trailer's length in bytes
    QString FileName;        // the plain file's name without folder, as stored
    QString Email;
    int32_t ItemId = 0;
};

} // namespace korvane
