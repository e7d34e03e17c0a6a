#pragma once

#include "shared/ExifHandler.h"
#include "shared/IPTCHandler.h"
#include "shared/InfoHandler.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace korvane {

// One camera raw type: its name, its file extensions (lower case, without
// the dot) and the image library's format codes for it.
struct TRawParams
{
    QString Name;
    QStringList Extensions;
    QList<int> Formats;
};
using TRawParamsArray = QList<TRawParams>;

// Fills the array anew with the known camera raw types, in a fixed order.
void GetRawCameraTypes(TRawParamsArray &types);
// True when the extension (with its dot, any case) is one of a raw type's.
// Canon and Kodak list "tif" and "tiff", so ".tif" counts as raw here.
bool IsRawExtension(const QString &extension);

// The metadata of one image file: file facts, EXIF and IPTC, loaded together
// and written back together. Created per task; a new load replaces the blocks
// of the previous one.
class TImageInfo
{
public:
    TImageInfo();
    ~TImageInfo();
    TImageInfo(const TImageInfo &) = delete;
    TImageInfo &operator=(const TImageInfo &) = delete;

    bool CheckContent() const { return m_checkContent; }
    void SetCheckContent(bool value) { m_checkContent = value; }
    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &value) { m_fileName = value; }

    TInfoHandler &InfoHandler() { return m_infoHandler; }
    TExifHandler &ExifHandler() { return m_exifHandler; }
    TIPTCHandler &IptcHandler() { return m_iptcHandler; }
    const TInfoHandler &InfoHandler() const { return m_infoHandler; }
    const TExifHandler &ExifHandler() const { return m_exifHandler; }
    const TIPTCHandler &IptcHandler() const { return m_iptcHandler; }

    // True when the image library recognises FileName as an image.
    bool IsSupported() const;

    // Reads FileName. An unsupported file drops the blocks of an earlier load,
    // so that a later SaveToFile cannot write one file's metadata into
    // another. A file that can carry metadata but has none gets empty blocks,
    // so that some can be added. True when the metadata could be read.
    bool LoadFromFile();

    // Writes the IPTC block, and the EXIF block when it was changed, into
    // FileName. The file is replaced only by a complete new copy; camera raw
    // files are never written. False when nothing was written; error (when
    // given) says why.
    bool SaveToFile(QString *error = nullptr);

private:
    void DropBlocks();

    bool m_checkContent = false;
    QString m_fileName;
    TInfoHandler m_infoHandler;
    TExifHandler m_exifHandler;
    TIPTCHandler m_iptcHandler;
};

} // namespace korvane
