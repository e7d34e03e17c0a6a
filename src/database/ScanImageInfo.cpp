#include "database/ScanImageInfo.h"

#include "shared/CustUtils.h"
#include "shared/ImageInfo.h"

namespace korvane {

namespace {

TDateTime ShootingDate(const TExifHandler &exif)
{
    TDateTime date = exif.DateTimeOriginal();
    if (date <= 0)
        date = exif.DateTimeDigitized();
    if (date <= 0)
        date = exif.DateTime();
    return date > 0 ? date : 0.0;
}

} // namespace

bool ReadScanImageInfo(const QString &file, TImgInfo &info)
{
    TImageInfo metadata;
    metadata.SetFileName(file);
    const bool hasBlocks = metadata.LoadFromFile();
    info.Width = static_cast<int32_t>(metadata.InfoHandler().Width());
    info.Height = static_cast<int32_t>(metadata.InfoHandler().Height());
    if (info.Width == 0 || info.Height == 0)
        return false;
    if (hasBlocks) {
        info.ExifDateTime = ShootingDate(metadata.ExifHandler());
        info.Camera = metadata.ExifHandler().Model().trimmed();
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
