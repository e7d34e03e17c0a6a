#pragma once

#include <QByteArray>
#include <QString>

namespace korvane {

// The text of an EXIF user comment as stored: an eight-byte character-set
// prefix ("ASCII\0\0\0", "UNICODE\0", "JIS\0\0\0\0\0" or eight zero bytes for
// undefined) and the text bytes. UNICODE is UCS-2 in the byte order of the
// block the comment was read from (bigEndian) unless a byte-order mark says
// otherwise; JIS is JIS X 0208, with or without its escape sequences; ASCII
// and undefined bytes are read as UTF-8 when they are valid UTF-8, else as
// Windows-1252. The text ends at its first zero character, and the blanks
// that cameras pad the field with are trimmed. Any bytes give some text (a
// value too short for a prefix, or with an unknown one, is read as undefined).
QString DecodeExifUserComment(const QByteArray &raw, bool bigEndian);

} // namespace korvane
