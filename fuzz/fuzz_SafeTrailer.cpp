// Feeds arbitrary bytes, as the whole of a file, to the safe trailer reader.
// A trailer that reads must encode back to the same bytes and name a plain
// file inside its folder.
#include "safes/SafeTrailer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto fileSize = static_cast<int64_t>(size);
    const TReadAt readAt = [&](int64_t offset, char *buffer, int64_t count) {
        if (offset < 0 || count < 0 || count > fileSize - offset)
            std::abort(); // the reader must never ask outside the file
        if (count > 0)
            std::memcpy(buffer, data + offset, static_cast<size_t>(count));
        return true;
    };
    TEncRec rec;
    if (!ParseTrailer(readAt, fileSize, rec))
        return 0;
    if (rec.TrailerSize < k_TrailerMinSize || rec.TrailerSize > fileSize)
        std::abort();
    const QString name = PlainNameFromTrailer(rec);
    if (name.contains(QLatin1Char('/')) || name == QLatin1String("..") || name == QLatin1String("."))
        std::abort();
    QByteArray again;
    if (EncodeTrailer(rec, again)) {
        TEncRec back;
        const TReadAt readBack = [&](int64_t offset, char *buffer, int64_t count) {
            if (offset < 0 || count < 0 || count > again.size() - offset)
                return false;
            std::memcpy(buffer, again.constData() + offset, static_cast<size_t>(count));
            return true;
        };
        if (!ParseTrailer(readBack, again.size(), back) || back.PasswordHash != rec.PasswordHash ||
            back.Fingerprint != rec.Fingerprint || back.Method != rec.Method)
            std::abort();
    }
    return 0;
}
