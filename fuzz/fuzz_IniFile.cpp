// Ini files in the common folder are shared with other programs and may be
// edited by hand: reading and rewriting must survive any bytes.
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TIniFile::ParseLines(bytes);

    static QTemporaryDir folder;
    if (!folder.isValid())
        return 0;
    const QString path = folder.path() + QStringLiteral("/fuzz.ini");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    TIniFile ini(path);
    const QStringList sections = ini.ReadSections();
    for (const QString &section : sections.mid(0, 8)) {
        const QStringList keys = ini.ReadSection(section);
        ini.ReadSectionValues(section);
        for (const QString &key : keys.mid(0, 8)) {
            ini.ReadString(section, key);
            ini.ReadInteger(section, key, -1);
            ini.ReadBool(section, key, false);
        }
    }
    // Changes keep whatever else the file holds readable.
    const QString first = sections.value(0, QStringLiteral("Fuzz"));
    if (ini.WriteString(first, QStringLiteral("Added"), QStringLiteral("value")) &&
        ini.ReadString(first, QStringLiteral("Added")) != QStringLiteral("value"))
        __builtin_trap(); // a write that went through must read back
    ini.DeleteKey(first, QStringLiteral("Added"));
    ini.ReplaceSection(QStringLiteral("Items"), {{QStringLiteral("Item1"), QStringLiteral("a")}});
    ini.EraseSection(first);
    return 0;
}
