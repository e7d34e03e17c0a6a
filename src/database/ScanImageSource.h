#pragma once

#include "database/FileRec.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace korvane {

// What the scanner makes of one new image: both thumbnail streams (ICON, a
// bitmap stream in a 96-pixel box; THUMBNAIL, a JPEG in a 300-pixel box), the
// image information and the drawn picture for the progress window.
struct TThumbnailResult
{
    QByteArray Small;
    QByteArray Large;
    TImgInfo Info;
    QImage Preview;
};

// The image library as the scanner sees it. The program uses the library
// itself (TLibraryImageSource); tests plug in a source that counts decodes or
// holds the scanner at a chosen file.
class TScanImageSource
{
public:
    virtual ~TScanImageSource() = default;

    // The name test of the folder listing and of changed files: an image
    // extension the library reads, or a safe file's ".enc". It looks at the
    // name only, so that a listing opens no file and a removed file still
    // counts; the contents are checked when the file is read.
    virtual bool IsImageOrSafeName(const QString &path) const = 0;
    // Reads and decodes the file once for both thumbnails and its image
    // information. False when it cannot be read or gives no picture (also a
    // picture 1 pixel wide or high).
    virtual bool MakeThumbnails(const QString &file, TThumbnailResult &result) = 0;
    // The image information alone (known contents met under another name).
    virtual bool GetImageInfo(const QString &file, TImgInfo &info) = 0;
};

} // namespace korvane
