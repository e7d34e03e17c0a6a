// A drop brings bytes from any program: they must read as some list of
// entries, each a drag text of ours or a plain name, and a list of our own
// texts must read back as written.
#include "browser/DragPayload.h"

#include <cstddef>
#include <cstdint>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList texts = DecodeDragPayload(bytes);
    const TDropEntries entries = ParseDropEntries(texts);
    if (entries.size() > texts.size())
        __builtin_trap();
    for (const TDropEntry &entry : entries) {
        if (!entry.Decoded && (entry.Item.Id != -1 || entry.Item.FullPath.contains(QChar(0))))
            __builtin_trap();
    }
    if (DecodeDragPayload(EncodeDragPayload(texts)) != texts)
        __builtin_trap();
    return 0;
}
