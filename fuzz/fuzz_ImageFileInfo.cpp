// Reads the header facts (format, size, depth, pages) of arbitrary bytes under
// each extension that picks a different reader.
#include "platform/image/ImageFileInfo.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const char *extension : {"jpg", "ico", "pcx"}) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        TImageFileInfo info;
        ProbeImageHeader(buffer, QString::fromLatin1(extension), info);
    }
    return 0;
}
