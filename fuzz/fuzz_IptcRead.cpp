// Reads the IPTC record of arbitrary bytes through the handler, every text,
// list, date and time, as the information lists and the editor do.
#include "platform/image/ImageMetadata.h"
#include "shared/IPTCHandler.h"

#include <cstddef>
#include <cstdint>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::unique_ptr<TExifData> exif;
    std::unique_ptr<TIptcData> iptc;
    if (!GetImageBufferMetadata(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)), exif,
                                iptc) ||
        !iptc)
        return 0;
    TIPTCHandler handler;
    handler.Lend(iptc.get());
    handler.AsString();
    handler.Caption_Abstract();
    handler.History();
    handler.Keyword();
    handler.ByLine();
    handler.ReferenceDate();
    handler.SubjectReference();
    handler.DateCreated();
    handler.TimeCreated();
    handler.ReleaseDate();
    handler.ExpirationTime();
    for (int f = 0; f <= static_cast<int>(TIptcField::ReleaseTime); ++f) {
        const auto field = static_cast<TIptcField>(f);
        QString text;
        qint16 count = 0;
        iptc->GetText(field, text);
        if (iptc->GetCount(field, count))
            for (int i = 0; i < count; ++i)
                iptc->GetItem(field, i, text);
    }
    // A change converts the record to UTF-8 whatever it held.
    handler.SetKeyword(handler.Keyword() << QStringLiteral("added"));
    handler.SetObjectName(QStringLiteral("changed"));
    return 0;
}
