/*
 * Decodes the merged picture of an 8-bit greyscale, RGB or CMYK Photoshop file. A bounds-checked
 * reader walks the header, skips three length-prefixed sections and arrives at the picture data,
 * which is stored one whole channel after another. The channels needed are first gathered into
 * separate planes, either copied or unpacked row by row, and then merged into pixels.
 */
#include "platform/image/PsdDecoder.h"

#include "platform/image/ImageLimits.h"

#include <cstring>
#include <vector>

namespace korvane {

namespace {

enum : uint16_t { k_ModeGreyscale = 1, k_ModeRgb = 3, k_ModeCmyk = 4 };
enum : uint16_t { k_CompressionRaw = 0, k_CompressionRle = 1 };

// A big-endian cursor over the caller's buffer, which it does not own. m_pos never passes m_size,
// so the subtraction in Has cannot wrap, and a failed Skip, U16 or U32 leaves the position where
// it was.
class TReader
{
public:
    TReader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    bool Has(size_t count) const { return count <= m_size - m_pos; }
    size_t Position() const { return m_pos; }
    const uint8_t *Here() const { return m_data + m_pos; }

    bool Skip(size_t count)
    {
        if (!Has(count))
            return false;
        m_pos += count;
        return true;
    }
    bool U16(uint16_t &value)
    {
        if (!Has(2))
            return false;
        value = uint16_t((m_data[m_pos] << 8) | m_data[m_pos + 1]);
        m_pos += 2;
        return true;
    }
    bool U32(uint32_t &value)
    {
        if (!Has(4))
            return false;
        const uint8_t *p = m_data + m_pos;
        value = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        m_pos += 4;
        return true;
    }
    bool SkipBlock() // a section given by its 32-bit length
    {
        // If the length reads but the block does not fit, the four length bytes stay consumed;
        // Decode gives up in that case.
        uint32_t length = 0;
        return U32(length) && Skip(length);
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// One row of PackBits data into exactly `width` bytes; false when the row is
// short, overlong or runs past its input.
bool UnpackRow(const uint8_t *in, size_t inSize, uint8_t *out, size_t width)
{
    size_t i = 0, o = 0;
    while (o < width) {
        if (i >= inSize)
            return false;
        // The run header is a two's-complement byte.
        const int header = in[i++];
        // Values from 0 up announce n + 1 literal bytes, negative ones repeat the next byte 1 - n
        // times. So 2 copies three bytes, and 254 becomes -2 and repeats one byte three times.
        // -128 does nothing and the loop moves on to the next header.
        const int n = header < 128 ? header : header - 256;
        if (n >= 0) {
            const size_t count = size_t(n) + 1;
            // Both sides are checked before copying: the input must hold the run and the row must
            // have room for it.
            if (count > inSize - i || count > width - o)
                return false;
            std::memcpy(out + o, in + i, count);
            i += count;
            o += count;
        } else if (n != -128) {
            const size_t count = size_t(1 - n);
            if (i >= inSize || count > width - o)
                return false;
            std::memset(out + o, in[i++], count);
            o += count;
        }
    }
    return true;
}

} // namespace

bool TPsdDecoder::Decode(const uint8_t *data, size_t size, TDecodedImage &out)
{
    if (!data || size < 26 || std::memcmp(data, "8BPS", 4) != 0)
        return false;
    TReader reader(data, size);
    uint16_t version = 0, channels = 0, depth = 0, mode = 0;
    uint32_t height = 0, width = 0;
    reader.Skip(4);
    // The six bytes skipped are reserved. Height comes before width in this header.
    if (!reader.U16(version) || version != 1 || !reader.Skip(6) || !reader.U16(channels) || !reader.U32(height) ||
        !reader.U32(width) || !reader.U16(depth) || !reader.U16(mode))
        return false;
    if (depth != 8 || channels < 1 || channels > 56 || !IsSaneImageSize(width, height))
        return false;
    int used = 0;
    switch (mode) {
    case k_ModeGreyscale:
        used = 1;
        break;
    case k_ModeRgb:
        used = 3;
        break;
    case k_ModeCmyk:
        used = 4;
        break;
    default:
        return false;
    }
    // Extra channels, such as alpha, are allowed and ignored; too few for the mode is an error.
    if (channels < used)
        return false;
    // Colour mode data, image resources, layers and masks: none is needed for
    // the merged picture.
    uint16_t compression = 0;
    if (!reader.SkipBlock() || !reader.SkipBlock() || !reader.SkipBlock() || !reader.U16(compression))
        return false;

    // Bytes in one channel, at one byte per sample.
    const size_t plane = size_t(width) * size_t(height);
    std::vector<std::vector<uint8_t>> planes(static_cast<size_t>(used));
    if (compression == k_CompressionRaw) {
        // Checked once for all planes, so the copies and skips below stay inside the buffer.
        if (!reader.Has(plane * size_t(used)))
            return false;
        for (int c = 0; c < used; ++c) {
            planes[size_t(c)].assign(reader.Here(), reader.Here() + plane);
            reader.Skip(plane);
        }
    } else if (compression == k_CompressionRle) {
        // The byte counts of every row of every channel come first, then the rows.
        const size_t rows = size_t(channels) * height;
        // The table covers unused channels too, and all of it must be passed to reach the first
        // row: 4 channels of 100 rows make 400 counts, or 800 bytes. Checking this first also
        // keeps a short file from causing a large allocation.
        if (!reader.Has(rows * 2))
            return false;
        std::vector<uint16_t> counts(rows);
        for (size_t r = 0; r < rows; ++r)
            reader.U16(counts[r]);
        for (int c = 0; c < used; ++c) {
            planes[size_t(c)].resize(plane);
            for (uint32_t y = 0; y < height; ++y) {
                // The counts run channel by channel: with a height of 100, row 5 of channel 1 is
                // entry 105.
                const size_t count = counts[size_t(c) * height + y];
                if (!reader.Has(count) ||
                    !UnpackRow(reader.Here(), count, planes[size_t(c)].data() + size_t(y) * width, width))
                    return false;
                // Moves on by the count from the table, not by what UnpackRow used, so the next
                // row starts in the right place even if this one had bytes to spare.
                reader.Skip(count);
            }
        }
    } else {
        return false; // zip-compressed merged data is written by no common program
    }

    QImage image(int(width), int(height), QImage::Format_RGB32);
    if (image.isNull())
        return false;
    for (uint32_t y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
        const size_t row = size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            const size_t i = row + x;
            if (mode == k_ModeGreyscale) {
                const int v = planes[0][i];
                line[x] = qRgb(v, v, v);
            } else if (mode == k_ModeRgb) {
                line[x] = qRgb(planes[0][i], planes[1][i], planes[2][i]);
            } else {
                // Stored inverted: 255 is no ink.
                const int k = planes[3][i];
                // Scaling by k darkens each colour: 200 with k = 51 gives 200 * 51 / 255 = 40.
                line[x] = qRgb(planes[0][i] * k / 255, planes[1][i] * k / 255, planes[2][i] * k / 255);
            }
        }
    }
    out.Image = image;
    out.StoredSize = image.size();
    out.Orientation = 1;
    return true;
}

} // namespace korvane
