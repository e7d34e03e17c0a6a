/*
 * Supplies the scanner with a name test, header metadata and two encoded thumbnails for a picture
 * file. MakeThumbnails decodes the file, draws both streams from that one bitmap and then asks
 * GetImageInfo for the metadata.
 */
#include "database/LibraryImageSource.h"

#include "database/ScanImageInfo.h"

#include "platform/image/ImageFormat.h"
#include "safes/SafeTrailer.h"
#include "shared/ThumbnailStreams.h"
#include "shared/ZQPolyDib.h"

#include <QFileInfo>

namespace korvane {

bool TLibraryImageSource::IsImageOrSafeName(const QString &path) const
{
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole text.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (!IsScanNameCandidate(path))
        return false;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    // The last dot counts: "scan.tar.png" has it at 8, so "png" is tested.
    return HasSafeExtension(name) || IsSupportedImageExtension(name.mid(dot + 1));
}

bool TLibraryImageSource::GetImageInfo(const QString &file, TImgInfo &info)
{
    return ReadScanImageInfo(file, info);
}

bool TLibraryImageSource::MakeThumbnails(const QString &file, TThumbnailResult &result)
{
    TPolyDib dib;
    if (!dib.LoadThumbnail(file, k_ThumbnailBox, k_ThumbnailBox) || dib.IsEmpty())
        return false;
    // A picture one pixel wide or high makes no thumbnail.
    if (dib.GetWidth() == 1 || dib.GetHeight() == 1)
        return false;
    result.Small = MakeThumbnailStream(dib, k_IconBox, TThumbnailFormat::Bitmap);
    result.Large = MakeThumbnailStream(dib, k_ThumbnailBox, TThumbnailFormat::Jpeg, &result.Preview);
    if (result.Small.isEmpty() || result.Large.isEmpty())
        return false;
    // Unreadable metadata does not fail the call: whatever the read left in Info is dropped and
    // the thumbnails are kept.
    if (!GetImageInfo(file, result.Info)) {
        result.Info = TImgInfo();
    }
    // Each side is filled on its own, so a size the header did give is kept.
    if (result.Info.Width == 0)
        result.Info.Width = dib.GetImageWidth();
    if (result.Info.Height == 0)
        result.Info.Height = dib.GetImageHeight();
    return true;
}

} // namespace korvane
