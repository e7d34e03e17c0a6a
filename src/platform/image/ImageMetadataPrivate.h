#pragma once

// Shared by the image library's own metadata sources only; nothing outside
// src/platform/image includes this, so the rest of the code never sees Exiv2.

#include "platform/image/ExifData.h"
#include "platform/image/IptcData.h"

#include <exiv2/exiv2.hpp>

#include <QString>

#include <algorithm>
#include <memory>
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

// The first datum under a key. Compares tag numbers and directories: the
// library's own findKey spells out every datum's key text to compare it.
inline Exiv2::ExifData::const_iterator FindExif(const Exiv2::ExifData &data, const Exiv2::ExifKey &key)
{
    const uint16_t tag = key.tag();
    const int ifd = key.ifdId();
    return std::find_if(data.begin(), data.end(),
                        [tag, ifd](const Exiv2::Exifdatum &datum) { return datum.tag() == tag && datum.ifdId() == ifd; });
}

using TImagePtr = std::unique_ptr<Exiv2::Image>;

// Exiv2 0.27 hands images out only as the deprecated std::auto_ptr and has
// no other form of ImageFactory::open; these take the image over at once, so
// the deprecation is silenced here alone and no other code names the type.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

// Through a plain file source: Exiv2's own path parser would treat a name such
// as "http://..." as a remote address. Null for a file of no known type.
inline TImagePtr OpenLocalFile(const std::string &localPath)
{
    Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(localPath));
    return TImagePtr(Exiv2::ImageFactory::open(io).release());
}

inline TImagePtr OpenBuffer(const Exiv2::byte *data, long size)
{
    return TImagePtr(Exiv2::ImageFactory::open(data, size).release());
}

#pragma GCC diagnostic pop

} // namespace MetadataLibrary
} // namespace korvane
