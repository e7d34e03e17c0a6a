/*
 * Decodes a JPEG 2000 picture held in memory into a 32-bit QImage. The signature picks the codec,
 * then OpenJPEG pulls bytes through three callbacks that share one TMemoryStream. The order of
 * calls matters: the header gives the size and component count, these decide which components and
 * how many resolution levels to decode, and both choices must be set before the pixels are
 * decoded. The decoded components are then checked against each other, brought to 8 bits and
 * packed pixel by pixel. The output is written only once everything has succeeded.
 */
#include "platform/image/Jpeg2000Decoder.h"

#include "platform/image/ImageLimits.h"

#include <openjpeg.h>

#include <cstring>
#include <memory>

namespace korvane {

namespace {

// The callbacks keep Position at or below Size, so Size - Position cannot wrap below zero.
struct TMemoryStream
{
    const uint8_t *Data = nullptr;
    OPJ_UINT64 Size = 0;
    OPJ_UINT64 Position = 0;
};

OPJ_SIZE_T StreamRead(void *buffer, OPJ_SIZE_T count, void *user)
{
    auto *s = static_cast<TMemoryStream *>(user);
    // OpenJPEG takes a read result of -1 as the end of the stream; 0 would not say that.
    if (s->Position >= s->Size)
        return OPJ_SIZE_T(-1);
    // A request past the end is cut to what is left: with 100 bytes remaining, a read of 65536
    // copies and returns 100.
    const OPJ_UINT64 n = qMin<OPJ_UINT64>(count, s->Size - s->Position);
    std::memcpy(buffer, s->Data + s->Position, size_t(n));
    s->Position += n;
    return OPJ_SIZE_T(n);
}

OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void *user)
{
    auto *s = static_cast<TMemoryStream *>(user);
    // A backward move stops at the start and reports the distance really covered: -10 from
    // position 4 moves to 0 and returns -4.
    if (count < 0) {
        const OPJ_UINT64 back = qMin<OPJ_UINT64>(OPJ_UINT64(-count), s->Position);
        s->Position -= back;
        return -OPJ_OFF_T(back);
    }
    const OPJ_UINT64 n = qMin<OPJ_UINT64>(OPJ_UINT64(count), s->Size - s->Position);
    s->Position += n;
    return OPJ_OFF_T(n);
}

OPJ_BOOL StreamSeek(OPJ_OFF_T position, void *user)
{
    auto *s = static_cast<TMemoryStream *>(user);
    // A position equal to Size is accepted; the next read then reports the end of the stream.
    if (position < 0 || OPJ_UINT64(position) > s->Size)
        return OPJ_FALSE;
    s->Position = OPJ_UINT64(position);
    return OPJ_TRUE;
}

// Swallows the library's messages, so a failure shows only in the return values that Decode
// checks.
void Quiet(const char *, void *) {}

struct TCodecDeleter
{
    void operator()(opj_codec_t *codec) const { opj_destroy_codec(codec); }
};
struct TStreamDeleter
{
    void operator()(opj_stream_t *stream) const { opj_stream_destroy(stream); }
};
struct TImageDeleter
{
    void operator()(opj_image_t *image) const { opj_image_destroy(image); }
};

constexpr uint8_t k_Jp2Signature[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
constexpr uint8_t k_CodestreamSignature[4] = {0xFF, 0x4F, 0xFF, 0x51};

// A component value brought to 8 bits.
inline int To8Bit(const opj_image_comp_t &comp, OPJ_INT32 sample)
{
    // Signed samples are shifted up by half the range first, so a signed 8-bit -128 becomes 0 and
    // 127 becomes 255. The sum is 64-bit to keep the shift from overflowing, and the clamp catches
    // samples outside the declared precision. Deeper samples lose their low bits (12-bit 4095 >> 4
    // = 255), shallower ones are stretched (4-bit 7 gives 7 * 255 / 15 = 119). The precision must
    // be 1 to 16, which Decode checks before calling.
    qint64 value = sample;
    if (comp.sgnd)
        value += qint64(1) << (comp.prec - 1);
    const qint64 max = (qint64(1) << comp.prec) - 1;
    value = qBound<qint64>(0, value, max);
    return int(comp.prec == 8 ? value : (comp.prec > 8 ? value >> (comp.prec - 8) : value * 255 / max));
}

} // namespace

bool TJpeg2000Decoder::Decode(const uint8_t *data, size_t size, const QSize &box, TDecodedImage &out)
{
    // The 12 bytes are the length of the longer signature, so both comparisons below stay inside
    // the buffer.
    if (!data || size < 12 || size > size_t(k_MaxImageFileSize))
        return false;
    OPJ_CODEC_FORMAT format;
    if (std::memcmp(data, k_Jp2Signature, sizeof k_Jp2Signature) == 0)
        format = OPJ_CODEC_JP2;
    else if (std::memcmp(data, k_CodestreamSignature, sizeof k_CodestreamSignature) == 0)
        format = OPJ_CODEC_J2K;
    else
        return false;

    // Declared before the stream, so it outlives the stream that points to it. It is a local,
    // hence the null free function below.
    TMemoryStream memory{data, OPJ_UINT64(size), 0};
    std::unique_ptr<opj_stream_t, TStreamDeleter> stream(opj_stream_create(OPJ_SIZE_T{64} * 1024, OPJ_TRUE));
    if (!stream)
        return false;
    opj_stream_set_user_data(stream.get(), &memory, nullptr);
    opj_stream_set_user_data_length(stream.get(), memory.Size);
    opj_stream_set_read_function(stream.get(), StreamRead);
    opj_stream_set_skip_function(stream.get(), StreamSkip);
    opj_stream_set_seek_function(stream.get(), StreamSeek);

    std::unique_ptr<opj_codec_t, TCodecDeleter> codec(opj_create_decompress(format));
    if (!codec)
        return false;
    opj_set_info_handler(codec.get(), Quiet, nullptr);
    opj_set_warning_handler(codec.get(), Quiet, nullptr);
    opj_set_error_handler(codec.get(), Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters) || !opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE))
        return false;

    // OpenJPEG allocates the image and hands it back through a raw pointer; the unique_ptr below
    // takes ownership.
    opj_image_t *header = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &header))
        return false;
    std::unique_ptr<opj_image_t, TImageDeleter> image(header);
    // The picture is an area on a reference grid that need not start at 0, so its size is a
    // difference of corners. The corners are unsigned 32-bit values, hence the 64-bit arithmetic.
    const qint64 width = qint64(image->x1) - image->x0, height = qint64(image->y1) - image->y0;
    if (!IsSaneImageSize(width, height) || image->numcomps == 0)
        return false;
    const QSize stored{int(width), int(height)};

    // Only the first components are shown (grey, grey + alpha, RGB, RGBA);
    // decoding the others would only cost memory.
    const OPJ_UINT32 used = image->numcomps >= 3 ? qMin<OPJ_UINT32>(image->numcomps, 4) : image->numcomps;
    if (used < image->numcomps) {
        OPJ_UINT32 indices[4] = {0, 1, 2, 3};
        if (!opj_set_decoded_components(codec.get(), used, indices, OPJ_FALSE))
            return false;
    }

    if (!box.isEmpty()) {
        opj_codestream_info_v2_t *info = opj_get_cstr_info(codec.get());
        int levels = 0;
        // The number of resolutions includes full size, so one less is the number of times the
        // picture can be halved.
        if (info && info->m_default_tile_info.tccp_info)
            levels = int(info->m_default_tile_info.tccp_info[0].numresolutions) - 1;
        if (info)
            opj_destroy_cstr_info(&info);
        // Orientation 1, because this decoder reports its pictures as upright.
        const QSize needed = NeededStoredSize(stored, 1, box);
        int reduce = 0;
        // Each step halves both sides, and the loop stops before either falls below the needed
        // size. For 4000 x 3000 with 800 x 600 needed, 1000 x 750 still covers it and 500 x 375
        // does not, so reduce ends at 2.
        while (reduce < levels && (width >> (reduce + 1)) >= needed.width() &&
               (height >> (reduce + 1)) >= needed.height())
            ++reduce;
        if (reduce > 0 && !opj_set_decoded_resolution_factor(codec.get(), OPJ_UINT32(reduce)))
            return false;
    }

    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return false;

    // With a reduced resolution the components are smaller than the header's size, so the result
    // takes its size from them while StoredSize keeps the full one.
    const opj_image_comp_t &first = image->comps[0];
    const int w = int(first.w), h = int(first.h);
    if (!IsSaneImageSize(w, h))
        return false;
    for (OPJ_UINT32 c = 0; c < used; ++c) {
        const opj_image_comp_t &comp = image->comps[c];
        // Subsampled components (rare outside of codestreams made for video)
        // are not handled; a broken precision would make the shifts undefined.
        if (!comp.data || int(comp.w) != w || int(comp.h) != h || comp.prec < 1 || comp.prec > 16)
            return false;
    }

    // Two components mean grey and alpha, four mean RGB and alpha; one and three have no alpha.
    const bool colour = used >= 3;
    const bool alpha = used == 2 || used == 4;
    QImage result(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (result.isNull())
        return false;
    // Only pictures marked as sYCC are converted; others are taken as RGB directly.
    const bool ycc = colour && image->color_space == OPJ_CLRSPC_SYCC;
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        const size_t row = size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            const size_t i = row + size_t(x);
            int r, g, b, a = 255;
            if (colour) {
                r = To8Bit(image->comps[0], image->comps[0].data[i]);
                g = To8Bit(image->comps[1], image->comps[1].data[i]);
                b = To8Bit(image->comps[2], image->comps[2].data[i]);
                if (ycc) {
                    // The chroma values are centred on 128, so 128 in both leaves r, g and b equal
                    // to the luma. The results can leave the 8-bit range and are clamped.
                    const int cb = g - 128, cr = b - 128, luma = r;
                    r = qBound(0, luma + int(1.402 * cr), 255);
                    g = qBound(0, luma - int(0.344136 * cb + 0.714136 * cr), 255);
                    b = qBound(0, luma + int(1.772 * cb), 255);
                }
                if (alpha)
                    a = To8Bit(image->comps[3], image->comps[3].data[i]);
            } else {
                r = g = b = To8Bit(image->comps[0], image->comps[0].data[i]);
                if (alpha)
                    a = To8Bit(image->comps[1], image->comps[1].data[i]);
            }
            line[x] = qRgba(r, g, b, a);
        }
    }
    out.Image = result;
    out.StoredSize = stored;
    out.Orientation = 1;
    return true;
}

} // namespace korvane
