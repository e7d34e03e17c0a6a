// Reads the header facts (format, size, depth, pages) of arbitrary bytes under
// each extension that picks a different reader, and the whole information of
// the bytes as a file (a JPEG's head is read in steps from the file).
#include "platform/image/ImageFileInfo.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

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
    // A folder of this process's own: the file is read through a mapping,
    // and another run writing the same name would pull it away underneath.
    static QTemporaryDir folder;
    if (!folder.isValid())
        return 0;
    const QString path = folder.path() + QStringLiteral("/fuzz-image-file-info.jpg");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()) {
        file.close();
        TImageFileInfoEx info;
        GetImageFileInfoEx(path, info);
    }
    return 0;
}
