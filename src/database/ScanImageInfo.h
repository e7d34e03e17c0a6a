#pragma once

#include "database/FileRec.h"

#include <QString>

namespace korvane {

// The image information the catalogue keeps, from one read of the file's
// header and metadata blocks: pixel size, shooting date (the original's, else
// the digitised one, else the EXIF date), camera model and IPTC keywords.
// False when the file gives no pixel size.
bool ReadScanImageInfo(const QString &file, TImgInfo &info);

// The program's name rules for files to catalogue: no temporary decrypted
// copy, no "thumbs.db", no ".thb" or ".db" file.
bool IsScanNameCandidate(const QString &path);

} // namespace korvane
