#pragma once

#include <QString>

namespace korvane {

// Quarter and half turns as the image library numbers them, and the two mirrors.
enum class TRotateMode { Clockwise = 0, CounterClockwise = 1, HalfTurn = 2, MirrorHorizontal = 3, MirrorVertical = 4 };

// Turns an image file on disk. The new content is written to a temporary file
// in the same folder and renamed over the original only when complete, so a
// failure (a read-only folder or file, a full disk, a broken picture) leaves
// the original as it was and is answered with false and the cause. JPEG is
// turned losslessly; PNG and BMP are decoded and written again (lossless
// formats). Camera raws are never written, nor are formats whose writing
// would lose layers, pages or animation (TIFF, PSD, GIF, JPEG 2000).
bool RotateImageFile(const QString &fileName, TRotateMode mode, QString *error = nullptr);

} // namespace korvane
