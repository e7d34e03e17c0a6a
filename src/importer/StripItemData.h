#pragma once

#include "platform/DateTime.h"

#include <QString>

#include <cstdint>

namespace korvane {

struct TStripGroupDataObj;

// One picture of the importer's strip: made by the folder scan, named by the
// patterns, loaded by the thumbnail loader and copied by the copy run. Owned
// by the strip model; copies made with Assign (or plain copying) keep the
// group reference, which then points into the model the original came from.
struct TStripItemDataObj
{
    bool IsNew = false;       // the import history does not know the file
    QString Hash;             // fingerprint; empty = not computed, "!" = no thumbnail could be made
    QString Path;             // full path of the source file
    QString DestName;         // starts as the file name, replaced by the pattern name; shown as caption
    bool InCatalogue = false; // the catalogue holds a thumbnail row for the hash
    int32_t CopyState = 0;    // 0, 1, 2 after a copy; during a scan the index within its folder's list
    bool Loaded = false;      // the loader has handled the item
    TDateTime Date = 0.0;     // file time, or the EXIF date when those are read
    // The file's local last-write time, whatever Date became: the import
    // history is keyed by it, so a picture copied once is known at the next
    // scan whether or not EXIF dates were switched on in between.
    TDateTime FileTime = 0.0;
    QString WorkFile; // stands in for the source when set
    TStripGroupDataObj *Group = nullptr;
    uint8_t Orientation = 255; // 255 none, 2 upside down, 3 mirrored
    int32_t Width = 0;
    int32_t Height = 0;
    int64_t Size = 0; // file size in bytes

    void Assign(const TStripItemDataObj &other) { *this = other; }
    // The file that rotating, fingerprinting and copying act on.
    QString GetWorkFile() const { return WorkFile.isEmpty() ? Path : WorkFile; }
    // The name of the source file, without its folder.
    QString FileName() const;
};

// One group of the strip: a source folder or a time series.
struct TStripGroupDataObj
{
    QString Caption; // the target sub-folder the patterns made
    QString Path;    // the folder that files found by watching are matched against
    int32_t Tag = 0;
    TDateTime MaxTime = DateTime::Now();
    TDateTime MinTime = MaxTime;

    void Assign(const TStripGroupDataObj &other) { *this = other; }
};

} // namespace korvane
