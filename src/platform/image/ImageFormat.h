#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace korvane {

enum class TDecoderFormat { Unknown, Jpeg, Png, Tiff, Bmp, Gif, Psd, Jpeg2000, Raw };

// The file types the image library reads, told by their first bytes; the
// extension only decides between a plain TIFF and a camera raw built on TIFF,
// and admits raws whose header LibRaw alone recognises.
TDecoderFormat DetectImageFormat(const uint8_t *head, size_t size, const QString &suffix);

// Lower-case extensions, without the dot, that the library reads.
const QStringList &SupportedImageExtensions();
bool IsSupportedImageExtension(const QString &suffix);
bool IsRawImageExtension(const QString &suffix);

} // namespace korvane
