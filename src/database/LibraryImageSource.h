#pragma once

#include "database/ScanImageSource.h"

namespace korvane {

// The scanner's images through the program's image library: the picture is
// loaded once at the thumbnail size (the decoder reduces while it decodes),
// both streams are drawn from it, and the metadata comes from one read of the
// file's header blocks.
class TLibraryImageSource : public TScanImageSource
{
public:
    bool IsImageOrSafeName(const QString &path) const override;
    bool MakeThumbnails(const QString &file, TThumbnailResult &result) override;
    bool GetImageInfo(const QString &file, TImgInfo &info) override;
};

} // namespace korvane
