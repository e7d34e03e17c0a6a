#pragma once

#include "safes/EncRec.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace korvane {

// The trailer that ends every safe file, after the body:
//   version (int32, 2), L1 (int32), password recovery text (L1 bytes),
//   password hash (40), body fingerprint (32), method (1 byte),
//   L5 (int32), plain file name (L5 bytes), L6 (int32), e-mail recovery text
//   (L6 bytes), H = 89 + L1 + L5 + L6 (int32), magic "4B4F5256414E45" (14).
// Integers are little-endian. The trailer is found from the end of the file;
// it is H + 18 bytes long and the body is everything before it. Files made
// elsewhere must stay readable, so this layout is kept byte for byte.

inline constexpr char k_SafeMagic[] = "4B4F5256414E45";
constexpr int k_SafeMagicLength = 14;
constexpr int k_TrailerMinHeader = 89;
constexpr int k_TrailerMinSize = k_TrailerMinHeader + 18;
// The reader takes the password recovery text and the file name into buffers
// of this size; an e-mail text this long or longer is passed over and reads as
// empty.
constexpr int k_TrailerFieldLimit = 1024;

// The bytes of a trailer for the record's fields as they stand (Password and
// Email already the texts to store). False when the hash or the fingerprint is
// not exactly 40 or 32 characters long.
bool EncodeTrailer(const TEncRec &rec, QByteArray &trailer);

// readAt(offset, buffer, count) fills the buffer from the file's offset and
// answers false when it cannot give every byte.
using TReadAt = std::function<bool(int64_t offset, char *buffer, int64_t count)>;

// Reads the trailer of a file of `fileSize` bytes. False, with nothing read
// beyond the file or the field limits, unless the file ends in the magic and
// every length agrees with the file size, the fixed field widths and H.
bool ParseTrailer(const TReadAt &readAt, int64_t fileSize, TEncRec &rec);

bool ReadTrailerFromDescriptor(int fd, TEncRec &rec);
bool ReadTrailerFromFile(const QString &fileName, TEncRec &rec);

// True when the name ends in ".enc" (any letter case).
bool HasSafeExtension(const QString &fileName);

// The safe-file half of the program's "image or safe file" test: a ".enc"
// name whose trailer reads.
bool IsSafeFileWithTrailer(const QString &fileName);

// The stored plain name reduced to a bare file name that stays in the safe
// file's folder: no folder part ("/" or "\"), no NUL, not "." or "..". Empty
// when nothing usable is left.
QString PlainNameFromTrailer(const TEncRec &rec);

} // namespace korvane
