// Feeds arbitrary bytes to the mount table parser: a table read from a file
// that the environment names must never crash the programs that watch it.
#include "platform/MountTable.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    korvane::TMountTable table;
    table.Parse(text);
    for (const korvane::TMountEntry &entry : table.Entries()) {
        if (entry.MountPoint.isEmpty() || !entry.MountPoint.startsWith(QLatin1Char('/')))
            __builtin_trap();
        if (entry.IsNetwork && !entry.IsDrive)
            __builtin_trap();
        table.Find(entry.MountPoint);
    }
    const QList<korvane::TMountEntry> drives = table.Drives();
    if (drives.isEmpty() || drives.first().MountPoint != QLatin1String("/"))
        __builtin_trap();
    korvane::TMountTable::DecodeEscapes(text);
    return 0;
}
