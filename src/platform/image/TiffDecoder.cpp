/*
 * Gives libtiff callbacks over the caller's buffer, checks the image size and has the first image
 * converted to 32-bit pixels straight into a QImage. The callbacks share one TMemoryFile, a local
 * of Decode that has to outlive the TIFF handle. The result is filled in only after the last step
 * succeeds, so a failed call leaves it as it was.
 */
#include "platform/image/TiffDecoder.h"

#include "platform/image/ImageLimits.h"

#include <tiffio.h>

#include <cstring>
#include <mutex>

namespace korvane {

namespace {

// Position may stand past Size after a seek; ReadProc then returns 0.
struct TMemoryFile
{
    const uint8_t *Data = nullptr;
    toff_t Size = 0;
    toff_t Position = 0;
};

tmsize_t ReadProc(thandle_t handle, void *buffer, tmsize_t length)
{
    auto *file = static_cast<TMemoryFile *>(handle);
    if (length <= 0 || file->Position >= file->Size)
        return 0;
    // A read near the end is cut short: with Size 100 and Position 90, a request for 20 bytes
    // copies 10.
    const toff_t count = qMin<toff_t>(toff_t(length), file->Size - file->Position);
    std::memcpy(buffer, file->Data + file->Position, size_t(count));
    file->Position += count;
    return tmsize_t(count);
}

tmsize_t WriteProc(thandle_t, void *, tmsize_t)
{
    return -1;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
{
    auto *file = static_cast<TMemoryFile *>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = file->Position;
    else if (whence == SEEK_END)
        base = file->Size;
    // Tested by subtraction, because base + offset could wrap round in the unsigned type and land
    // inside the file.
    if (offset > std::numeric_limits<toff_t>::max() - base)
        return toff_t(-1);
    file->Position = base + offset;
    return file->Position;
}

int CloseProc(thandle_t)
{
    return 0;
}

toff_t SizeProc(thandle_t handle)
{
    return static_cast<TMemoryFile *>(handle)->Size;
}

// Answering 1 lets libtiff read directly from the caller's buffer. The buffer is borrowed, so
// UnmapProc has nothing to release.
int MapProc(thandle_t handle, void **base, toff_t *size)
{
    auto *file = static_cast<TMemoryFile *>(handle);
    *base = const_cast<uint8_t *>(file->Data);
    *size = file->Size;
    return 1;
}

void UnmapProc(thandle_t, void *, toff_t) {}

int QuietHandler(TIFF *, void *, const char *, const char *, va_list)
{
    return 1; // handled: nothing reaches the terminal
}

struct TTiffCloser
{
    void operator()(TIFF *tif) const { TIFFClose(tif); }
};

// Decode declares this after the TIFF handle, so it is destroyed first, while that handle is still
// open. Started keeps the destructor from ending an image that never began.
struct TRgbaImage
{
    TIFFRGBAImage Image;
    bool Started = false;
    ~TRgbaImage()
    {
        if (Started)
            TIFFRGBAImageEnd(&Image);
    }
};

} // namespace

bool TTiffDecoder::Decode(const uint8_t *data, size_t size, TDecodedImage &out)
{
    // A classic TIFF header alone takes 8 bytes.
    if (!data || size < 8 || size > size_t(k_MaxImageFileSize))
        return false;
    static std::once_flag silenced;
    std::call_once(silenced, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });

    TMemoryFile file{data, toff_t(size), 0};
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (!options)
        return false;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(k_MaxImagePixels) * 4);
    TIFFOpenOptionsSetErrorHandlerExtR(options, QuietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, QuietHandler, nullptr);
    std::unique_ptr<TIFF, TTiffCloser> tif(TIFFClientOpenExt("memory", "r", &file, ReadProc, WriteProc, SeekProc,
                                                             CloseProc, SizeProc, MapProc, UnmapProc, options));
    // The options matter only during the open, so they are freed before its result is looked at,
    // on success and failure alike.
    TIFFOpenOptionsFree(options);
    if (!tif)
        return false;

    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height) || !IsSaneImageSize(width, height))
        return false;
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif.get(), message))
        return false;
    TRgbaImage rgba;
    std::memset(&rgba.Image, 0, sizeof rgba.Image);
    // The 1 makes libtiff stop at the first read error, so a damaged strip fails the call.
    if (!TIFFRGBAImageBegin(&rgba.Image, tif.get(), 1, message))
        return false;
    rgba.Started = true;
    const int orientation = rgba.Image.orientation >= 1 && rgba.Image.orientation <= 8 ? rgba.Image.orientation : 1;
    // Asking for the file's own orientation keeps the rows as stored (top row
    // first); turning the picture upright is done once, for every format alike.
    rgba.Image.req_orientation = uint16_t(orientation);

    QImage image(int(width), int(height), QImage::Format_RGBA8888_Premultiplied);
    // libtiff writes rows without gaps, so a row of 3 pixels has to take exactly 12 bytes.
    if (image.isNull() || image.bytesPerLine() != qsizetype(width) * 4)
        return false;
    if (!TIFFRGBAImageGet(&rgba.Image, reinterpret_cast<uint32_t *>(image.bits()), width, height))
        return false;
    out.Image = image;
    out.StoredSize = image.size();
    out.Orientation = orientation;
    return true;
}

} // namespace korvane
