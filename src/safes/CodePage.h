#pragma once

#include <QByteArray>
#include <QString>

namespace korvane {

// Passwords, e-mail addresses and the texts of a safe file's trailer are 8-bit.
// Files made with the Western code page must stay readable, so a text whose
// every character exists in Windows-1252 is written in those bytes; any other
// text falls back to UTF-8.
QByteArray CodePageBytes(const QString &text);

// Reads 8-bit text from a trailer: valid UTF-8 is taken as UTF-8, anything
// else as Windows-1252.
QString CodePageText(const QByteArray &bytes);

} // namespace korvane
