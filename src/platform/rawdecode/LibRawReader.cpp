#include "platform/rawdecode/LibRawReader.h"

#include "platform/image/ImageFit.h"
#include "platform/image/ImageLimits.h"
#include "platform/image/JpegHeader.h"

#include <libraw/libraw.h>
#include <turbojpeg.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace korvane {

namespace {

// LibRaw with the checks it misses before it unpacks an embedded thumbnail.
class TGuardedLibRaw : public LibRaw
{
public:
    // Without the default callbacks LibRaw prints nothing on a broken file.
    TGuardedLibRaw() : LibRaw(LIBRAW_OPIONS_NO_MEMERR_CALLBACK | LIBRAW_OPIONS_NO_DATAERR_CALLBACK)
    {
        imgdata.params.max_raw_memory_mb = 1024;
    }

    enum class TThumbnail { None, Plausible, Refused };

    // What the embedded thumbnail claims, checked against the file before
    // LibRaw reads it. A thumbnail that starts outside the file is refused,
    // and so is a planar ("layer") thumbnail whose byte count exceeds its
    // width x height: LibRaw reads colours x byte count into a buffer of
    // colours x width x height and overruns it (a DNG whose uncompressed
    // thumbnail directory has a compression tag that reads as 0 takes that
    // path). Such a file is crafted or broken, and is refused as a whole.
    TThumbnail CheckThumbnail()
    {
        LibRaw_abstract_datastream *input = libraw_internal_data.internal_data.input;
        const INT64 offset = libraw_internal_data.internal_data.toffset;
        const libraw_thumbnail_t &thumb = imgdata.thumbnail;
        if (!input)
            return TThumbnail::Refused;
        if (offset <= 0 || thumb.tlength == 0)
            return TThumbnail::None;
        const INT64 fileSize = input->size();
        if (offset >= fileSize)
            return TThumbnail::Refused;
        if (!IsLayerThumbnail())
            return TThumbnail::Plausible;
        const int colors = libraw_internal_data.unpacker_data.thumb_misc >> 5 & 7;
        const INT64 pixels = INT64(thumb.twidth) * INT64(thumb.theight);
        const bool fits = (colors == 1 || colors == 3) && IsSaneImageSize(thumb.twidth, thumb.theight) &&
                          INT64(thumb.tlength) <= pixels && colors * pixels <= fileSize - offset;
        return fits ? TThumbnail::Plausible : TThumbnail::Refused;
    }

private:
    bool IsLayerThumbnail() const
    {
#if LIBRAW_COMPILE_CHECK_VERSION_NOTLESS(0, 21)
        return libraw_internal_data.unpacker_data.thumb_format == LIBRAW_INTERNAL_THUMBNAIL_LAYER;
#else
        return write_thumb == &TGuardedLibRaw::layer_thumb;
#endif
    }
};

// LibRaw's flip code as the EXIF orientation of the same turn.
int OrientationFromFlip(int flip)
{
    static const int k_Orientation[8] = {1, 2, 4, 3, 5, 8, 6, 7};
    return flip >= 0 && flip < 8 ? k_Orientation[flip] : 1;
}

bool JpegCovers(const uint8_t *data, unsigned long size, ImageFit::TSides needed)
{
    tjhandle handle = tjInitDecompress();
    if (!handle)
        return false;
    int width = 0, height = 0, colorspace = -1;
    const bool read = ReadJpegHeader(handle, data, size, width, height, colorspace);
    tjDestroy(handle);
    return read && width >= needed.Width && height >= needed.Height;
}

// Pixels far larger than the box asks for are averaged down by a whole
// factor, still covering it, before they leave: a thumbnail then carries a
// tenth of the bytes across the helper's socket and into the program, and
// the program's own smooth scaling has less to do.
void SetPixels(const uint8_t *data, int width, int height, int channels, ImageFit::TSides needed,
               std::shared_ptr<const void> owner, TRawResult &out)
{
    const int factor = ImageFit::IsEmpty(needed)
                           ? 1
                           : std::min(width / std::max(1, needed.Width), height / std::max(1, needed.Height));
    TRawFrameHeader &header = out.Header;
    header.Kind = TRawFrameKind::Pixels;
    header.Channels = channels;
    if (factor < 2) {
        header.PixelWidth = width;
        header.PixelHeight = height;
        out.Data = data;
        out.Owner = std::move(owner);
    } else {
        const int w = width / factor, h = height / factor;
        auto reduced = std::make_shared<std::vector<uint8_t>>(size_t(w) * size_t(h) * size_t(channels));
        const size_t rowBytes = size_t(width) * size_t(channels);
        const unsigned cells = unsigned(factor) * unsigned(factor);
        uint8_t *d = reduced->data();
        std::vector<unsigned> sums(size_t(w) * size_t(channels));
        for (int y = 0; y < h; ++y) {
            std::fill(sums.begin(), sums.end(), 0U);
            for (int dy = 0; dy < factor; ++dy) {
                const uint8_t *row = data + rowBytes * size_t(y * factor + dy);
                for (int x = 0; x < w; ++x)
                    for (int dx = 0; dx < factor; ++dx)
                        for (int c = 0; c < channels; ++c)
                            sums[size_t(x) * size_t(channels) + size_t(c)] +=
                                row[(size_t(x) * size_t(factor) + size_t(dx)) * size_t(channels) + size_t(c)];
            }
            for (const unsigned sum : sums)
                *d++ = uint8_t((sum + cells / 2) / cells);
        }
        header.PixelWidth = w;
        header.PixelHeight = h;
        out.Data = reduced->data();
        out.Owner = reduced;
    }
    header.PayloadSize = uint64_t(header.PixelWidth) * uint64_t(header.PixelHeight) * uint64_t(channels);
}

bool TryPreview(const std::shared_ptr<TGuardedLibRaw> &raw, ImageFit::TSides needed, TRawResult &out)
{
    if (raw->CheckThumbnail() != TGuardedLibRaw::TThumbnail::Plausible || raw->unpack_thumb() != LIBRAW_SUCCESS)
        return false;
    const libraw_thumbnail_t &thumb = raw->imgdata.thumbnail;
    if (!thumb.thumb || thumb.tlength == 0)
        return false;
    const auto *data = reinterpret_cast<const uint8_t *>(thumb.thumb);
    if (thumb.tformat == LIBRAW_THUMBNAIL_JPEG) {
        if (!JpegCovers(data, thumb.tlength, needed))
            return false;
        out.Header.Kind = TRawFrameKind::Jpeg;
        out.Header.PayloadSize = thumb.tlength;
        out.Data = data;
        out.Owner = raw;
        return true;
    }
    if (thumb.tformat != LIBRAW_THUMBNAIL_BITMAP)
        return false;
    const int width = thumb.twidth, height = thumb.theight;
    const int colors = thumb.tcolors == 1 ? 1 : 3;
    if (width < needed.Width || height < needed.Height || !IsSaneImageSize(width, height) ||
        size_t(thumb.tlength) < size_t(width) * size_t(height) * size_t(colors))
        return false;
    SetPixels(data, width, height, colors, needed, raw, out);
    return true;
}

bool Develop(TGuardedLibRaw &raw, ImageFit::TSides stored, ImageFit::TSides needed, TRawResult &out)
{
    libraw_output_params_t &params = raw.imgdata.params;
    params.output_bps = 8;
    params.use_camera_wb = 1;
    params.user_flip = 0; // turned upright by the program, like every other format
    params.half_size =
        !ImageFit::IsEmpty(needed) && stored.Width / 2 >= needed.Width && stored.Height / 2 >= needed.Height;
    if (raw.unpack() != LIBRAW_SUCCESS || raw.dcraw_process() != LIBRAW_SUCCESS)
        return false;
    int error = 0;
    std::shared_ptr<libraw_processed_image_t> image(raw.dcraw_make_mem_image(&error), &LibRaw::dcraw_clear_mem);
    if (!image || error != LIBRAW_SUCCESS || image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8 ||
        (image->colors != 3 && image->colors != 1) || !IsSaneImageSize(image->width, image->height) ||
        size_t(image->data_size) < size_t(image->width) * image->height * image->colors)
        return false;
    SetPixels(image->data, image->width, image->height, image->colors, needed, image, out);
    return true;
}

bool ReadOpened(const std::shared_ptr<TGuardedLibRaw> &raw, TRawRequest request, ImageFit::TSides box, TRawResult &out)
{
    const libraw_image_sizes_t &sizes = raw->imgdata.sizes;
    if (!IsSaneImageSize(sizes.width, sizes.height) || !IsSaneImageSize(sizes.raw_width, sizes.raw_height) ||
        raw->CheckThumbnail() == TGuardedLibRaw::TThumbnail::Refused)
        return false;
    const ImageFit::TSides stored{sizes.width, sizes.height};
    const int orientation = OrientationFromFlip(sizes.flip);
    TRawResult result;
    result.Header.StoredWidth = stored.Width;
    result.Header.StoredHeight = stored.Height;
    result.Header.Orientation = orientation;
    if (request != TRawRequest::Info) {
        const ImageFit::TSides needed =
            ImageFit::IsEmpty(box) ? ImageFit::TSides() : ImageFit::NeededStored(stored, orientation, box);
        const bool preview = request == TRawRequest::Decode && !ImageFit::IsEmpty(box);
        if (!(preview && TryPreview(raw, needed, result)) && !Develop(*raw, stored, needed, result))
            return false;
    }
    out = result;
    return true;
}

template <typename Open> bool Read(Open open, TRawRequest request, int boxWidth, int boxHeight, TRawResult &out)
{
    try {
        auto raw = std::make_shared<TGuardedLibRaw>();
        return open(*raw) == LIBRAW_SUCCESS && ReadOpened(raw, request, {boxWidth, boxHeight}, out);
    } catch (...) { // LibRaw's own data-stream errors, and memory running out
        return false;
    }
}

} // namespace

bool TLibRawReader::ReadFile(const char *path, TRawRequest request, int boxWidth, int boxHeight, TRawResult &out)
{
    if (!path)
        return false;
    return Read([path](LibRaw &raw) { return raw.open_file(path); }, request, boxWidth, boxHeight, out);
}

bool TLibRawReader::ReadBuffer(const uint8_t *data, size_t size, TRawRequest request, int boxWidth, int boxHeight,
                               TRawResult &out)
{
    if (!data || size == 0 || size > size_t(k_MaxImageFileSize))
        return false;
    return Read([data, size](LibRaw &raw) { return raw.open_buffer(const_cast<uint8_t *>(data), size); }, request,
                boxWidth, boxHeight, out);
}

} // namespace korvane
