/*
 * Turns a BMP or GIF held in memory into a decoded image, checking the raw bytes before Qt sees
 * them. For a BMP the header's claims are compared with the buffer length; for a GIF the blocks
 * are walked to the end of the first picture. Both then go through one shared reader, which
 * refuses oversized files and pictures and fills the output only after a successful read.
 */
#include "platform/image/QtImageDecoder.h"

#include "platform/image/ImageLimits.h"

#include <QBuffer>
#include <QImageReader>

namespace korvane {

namespace {

uint32_t Le32(const uint8_t *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool ReadWithQt(const uint8_t *data, size_t size, const char *format, TDecodedImage &out)
{
    if (size > size_t(k_MaxImageFileSize))
        return false;
    // Wraps the caller's bytes without copying them, so data must stay valid until the read below
    // is done.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    // Qt takes this limit in megabytes, hence the division; 4 is the bytes per pixel.
    reader.setAllocationLimit(int(k_MaxImagePixels * 4 / (qint64{1024} * 1024)));
    const QSize size2 = reader.size();
    if (size2.isValid() && !IsSaneImageSize(size2.width(), size2.height()))
        return false;
    QImage image;
    // The size is checked again because reader.size() may have been invalid, which skips the check
    // above.
    if (!reader.read(&image) || image.isNull() || !IsSaneImageSize(image.width(), image.height()))
        return false;
    out.Image = image;
    out.StoredSize = image.size();
    out.Orientation = 1;
    return true;
}

// Walks the blocks up to the end of the first picture's data. Qt shows
// whatever part of a cut-off GIF it could read; that must count as a failure.
bool GifFirstFrameComplete(const uint8_t *data, size_t size)
{
    if (size < 13)
        return false;
    size_t pos = 13;
    // Flags of 0x87 give 3 << 8 = 768 bytes, so the blocks start at 781. A table running past the
    // end skips the loop below and fails.
    if (data[10] & 0x80)
        pos += size_t(3) << ((data[10] & 7) + 1);
    // Data sub-blocks: a length byte, that many bytes, until a zero length.
    auto skipBlocks = [&]() {
        while (pos < size) {
            const size_t length = data[pos++];
            if (length == 0)
                return true;
            // Comparing with what is left cannot overflow, as pos never exceeds size here.
            if (length > size - pos)
                return false;
            pos += length;
        }
        return false;
    };
    while (pos < size) {
        const uint8_t introducer = data[pos++];
        if (introducer == 0x21) { // extension: label, then sub-blocks
            if (pos >= size)
                return false;
            ++pos;
            if (!skipBlocks())
                return false;
        } else if (introducer == 0x2C) { // image descriptor
            if (size - pos < 9)
                return false;
            const uint8_t flags = data[pos + 8];
            pos += 9;
            if (flags & 0x80) {
                const size_t table = size_t(3) << ((flags & 7) + 1);
                if (table > size - pos)
                    return false;
                pos += table;
            }
            if (pos >= size)
                return false;
            ++pos; // minimum code size
            // The first picture decides the result; whatever follows it is not looked at.
            return skipBlocks();
        } else {
            return false;
        }
    }
    return false;
}

} // namespace

bool TQtImageDecoder::DecodeBmp(const uint8_t *data, size_t size, TDecodedImage &out)
{
    // File header (14 bytes) and the start of the info header.
    if (!data || size < 26 || data[0] != 'B' || data[1] != 'M')
        return false;
    const uint32_t pixelOffset = Le32(data + 10);
    const uint32_t headerSize = Le32(data + 14);
    if (pixelOffset >= size)
        return false;
    if (headerSize >= 40 && size >= 14 + 40) {
        const auto width = int32_t(Le32(data + 18));
        const auto height = int32_t(Le32(data + 22));
        const int bitCount = data[28] | (data[29] << 8);
        const uint32_t compression = Le32(data + 30);
        // Widened before qAbs, since the lowest 32-bit value has no positive counterpart; a
        // negative height marks rows stored top-down.
        const qint64 w = qAbs(qint64(width)), h = qAbs(qint64(height));
        if (!IsSaneImageSize(w, h))
            return false;
        // Uncompressed rows have a known length; packed ones are checked by Qt.
        if ((compression == 0 || compression == 3) && bitCount > 0 && bitCount <= 32) {
            // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
            // words, so 16 bytes.
            const qint64 row = ((w * bitCount + 31) / 32) * 4;
            if (qint64(pixelOffset) + row * h > qint64(size))
                return false;
        }
    }
    return ReadWithQt(data, size, "bmp", out);
}

bool TQtImageDecoder::DecodeGif(const uint8_t *data, size_t size, TDecodedImage &out)
{
    if (!data || !GifFirstFrameComplete(data, size))
        return false;
    return ReadWithQt(data, size, "gif", out);
}

} // namespace korvane
