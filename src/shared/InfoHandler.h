#pragma once

#include "platform/image/ImageFileInfo.h"

#include <QString>
#include <QStringList>

namespace korvane {

// The basic facts of one image file as the image library reads them: pixel
// size, bit depth, page count and the embedded texts. Filled by ReadFileInfo
// (or by TImageInfo, which reads the file once for all its handlers).
class TInfoHandler
{
public:
    // Handed to the library when reading; nothing sets it.
    bool StrictJPEGCompliance() const { return false; }
    quint32 Width() const { return m_width; }
    quint32 Height() const { return m_height; }
    quint8 BitsPerPixel() const { return m_bitsPerPixel; }
    // BitsPerPixel / 3 to two decimals: 24 gives 8, 32 gives 10.67.
    double BitsPerChanal() const;
    quint32 PageCount() const { return m_pageCount; }
    // Read from the file system at each call; 0 when the file is missing.
    qint64 FileSize() const;
    const QStringList &Description() const { return m_description; }
    const QStringList &Comments() const { return m_comments; }
    const QStringList &Camera_Info() const { return m_cameraInfo; }
    const QString &Camera_Date() const { return m_cameraDate; }
    const QString &FileName() const { return m_fileName; }

    // Reads the file's facts. A file the library cannot read leaves every
    // property empty; nothing is raised.
    void ReadFileInfo(const QString &fileName);
    // Takes facts already read (a failed read passes ok = false).
    void Assign(const QString &fileName, const TImageFileInfo &info, bool ok);

private:
    QString m_fileName;
    quint32 m_width = 0;
    quint32 m_height = 0;
    quint8 m_bitsPerPixel = 0;
    quint32 m_pageCount = 0;
    QStringList m_description;
    QStringList m_comments;
    QStringList m_cameraInfo;
    QString m_cameraDate;
};

} // namespace korvane
