/*
 * Fills the catalogue's image information from a single metadata load, and tests a path by its
 * last component and by the temporary-file rule.
 */
#include "database/ScanImageInfo.h"

#include "shared/CustUtils.h"
#include "shared/ImageInfo.h"
#include "shared/ShootingDate.h"

namespace korvane {

bool ReadScanImageInfo(const QString &file, TImgInfo &info)
{
    TImageInfo metadata;
    metadata.SetFileName(file);
    const bool hasBlocks = metadata.LoadFromFile();
    info.Width = static_cast<int32_t>(metadata.InfoHandler().Width());
    info.Height = static_cast<int32_t>(metadata.InfoHandler().Height());
    // The size is tested whatever LoadFromFile answered: its result only decides whether the date,
    // camera and keywords are filled in.
    if (info.Width == 0 || info.Height == 0)
        return false;
    if (hasBlocks) {
        const TExifHandler &exif = metadata.ExifHandler();
        info.ExifDateTime = PickShootingDate(exif.DateTimeOriginal(), exif.DateTimeDigitized(), exif.DateTime());
        info.Camera = exif.Model().trimmed();
        // Keywords are appended, each ended by CR LF, so "a" and "b" add "a\r\nb\r\n".
        for (const QString &keyword : metadata.IptcHandler().Keyword())
            info.Keywords += keyword + QStringLiteral("\r\n");
    }
    return true;
}

bool IsScanNameCandidate(const QString &path)
{
    return IsScanCandidate(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)) && !IsTempFile(path);
}

} // namespace korvane
