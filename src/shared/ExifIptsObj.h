#pragma once

#include <QString>
#include <QStringList>

namespace korvane {

class TIptcData;
class TExifData;

// Turns one image file into the three lists of "key=value" rows that the
// information frame shows: file information, EXIF and IPTC. The keys are
// language keys ("ALS_FILE_NAME", "EXIF_Make", "IPTC_Keywords"). Owned by
// the frame, which loads it again at every change of file or view.
class TExifIptsObj
{
public:
    // The eight file-information keys, always all of them, in this order.
    static const QStringList &MainKeys();
    // The EXIF rows moved to the top, in this order, as the image library
    // names them (without "EXIF_").
    static const QStringList &PreferredExifRows();
    // One key per IPTC property, in the order the list shows them.
    static const QStringList &IptcKeys();

    bool ShowAllExif() const { return m_showAllExif; }
    void SetShowAllExif(bool value) { m_showAllExif = value; }
    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &value) { m_fileName = value; }

    // Clears the lists and reads FileName. A missing file or one the image
    // library cannot read leaves the lists empty. A row whose value cannot be
    // converted (a damaged date, a size that is no number) shows the text the
    // file has, so one bad value never costs the other rows.
    void Load();

    const QStringList &MainList() const { return m_main; }
    const QStringList &ExifList() const { return m_exif; }
    const QStringList &IptcList() const { return m_iptc; }
    bool IptcWritable() const { return m_iptcWritable; }

    const QString &FileType() const { return m_fileType; }
    const QString &FileSize() const { return m_fileSize; }
    const QString &Resolution() const { return m_resolution; }
    const QString &PrintSize() const { return m_printSize; }
    const QString &ColorDepth() const { return m_colorDepth; }
    const QString &ColorProfile() const { return m_colorProfile; }

    // The EXIF rows from the image library's "Name: value" lines, with the
    // user comment (when the block has one) right after its size row, the
    // preferred rows moved to the top and every key prefixed "EXIF_".
    static QStringList ExifRows(const QStringList &lines, const TExifData *exif, bool showAll);
    // The IPTC rows of a block; an empty list without one.
    static QStringList IptcRows(const TIptcData *iptc);

private:
    void Clear();

    bool m_showAllExif = false;
    QString m_fileName;
    QStringList m_main;
    QStringList m_exif;
    QStringList m_iptc;
    bool m_iptcWritable = false;
    QString m_fileType;
    QString m_fileSize;
    QString m_resolution;
    QString m_printSize;
    QString m_colorDepth;
    QString m_colorProfile;
};

// ---- The texts of the file-information rows

// Below 1000 bytes "512b"; below 1 000 000 "1.0Kb"; above "1.0Mb".
QString FileSizeText(qint64 size);
// "4000x3000 (12.0Mp, 4:3)": megapixels to one decimal and, when the sides
// match 4:3, 3:2 or 16:9 in either orientation, that ratio.
QString ResolutionText(quint32 width, quint32 height);
// "4:3", "3:2", "16:9" or empty.
QString AspectText(quint32 width, quint32 height);
// The size at 300 pixels per inch: "13.3x10.0in / 33.9x25.4" (the second
// pair in centimetres).
QString PrintSizeText(quint32 width, quint32 height);
// "24/8": bits per pixel and bits per channel.
QString ColorDepthText(int bitsPerPixel);
// The format's name, with the compression in brackets when there is one.
QString FileTypeText(int formatCode, const QString &compression);
// JPEG, progressive JPEG, the TIFF variants and JPEG 2000 take IPTC data.
bool IsIptcWritableFormat(int formatCode);
// A list as one line: items joined by commas, an item with a blank, comma,
// quote or control character quoted with its quotes doubled.
QString CommaText(const QStringList &items);
// The key and the value of a "key=value" row (split at the first "=").
QString RowKey(const QString &row);
QString RowValue(const QString &row);

} // namespace korvane
