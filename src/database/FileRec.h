#pragma once

#include "platform/DateTime.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace korvane {

// One file that the scanner found in a folder.
struct TFileRec
{
    QString FullPath;
    int32_t FileSize = 0;     // the low 32 bits of the size, as the catalogue keeps it
    TDateTime DateTime = 0.0; // last write, local time
    bool Flag = false;
    bool Video = false;
};

using TFileRecArray = std::vector<TFileRec>;

// What the catalogue keeps about an image besides its thumbnails.
struct TImgInfo
{
    int32_t Width = 0;
    int32_t Height = 0;
    TDateTime ExifDateTime = 0.0; // shooting date; 0 when the file has none
    QString Camera;
    QString Keywords; // one per line, each ended by CR LF
};

} // namespace korvane
