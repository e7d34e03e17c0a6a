#pragma once

// Shared by the image library's own metadata sources only; nothing outside
// src/platform/image includes this, so the rest of the code never sees Exiv2.

#include "platform/image/ExifData.h"
#include "platform/image/IptcData.h"

#include <exiv2/exiv2.hpp>

#include <QString>

#include <mutex>
#include <string>

namespace korvane {

struct TExifData::TImpl
{
    Exiv2::ExifData Data;
};

struct TIptcData::TImpl
{
    Exiv2::IptcData Data;
};

namespace MetadataLibrary {

// Every call into Exiv2 that parses, prints or writes runs under this lock.
// Exiv2 0.27 is not thread-safe throughout (its XMP toolkit in particular),
// and the scanner thread reads metadata while the main thread may too. The
// first call also silences Exiv2's log and initialises the XMP toolkit once.
std::unique_lock<std::mutex> Lock();

// Text bytes of unknown encoding: UTF-8 when they are valid UTF-8, else
// Windows-1252. Trailing zero bytes are dropped.
QString DecodeText(const std::string &bytes);
QString FromWindows1252(const std::string &bytes);
bool IsValidUtf8(const std::string &bytes);

} // namespace MetadataLibrary
} // namespace korvane
