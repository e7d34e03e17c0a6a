#pragma once

#include <QSize>

#include <cstddef>
#include <cstdint>

namespace korvane {

// Bounds every decoder checks before it allocates: a hostile header may claim
// any size, and a picture beyond these is no photograph we could show anyway.
constexpr int k_MaxImageSide = 65500;
constexpr qint64 k_MaxImagePixels = 250'000'000; // 1 GB as 32-bit pixels
constexpr qint64 k_MaxImageFileSize = qint64(1) << 30;

inline bool IsSaneImageSize(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= k_MaxImageSide && height <= k_MaxImageSide &&
           width * height <= k_MaxImagePixels;
}

} // namespace korvane
