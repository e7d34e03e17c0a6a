// Translators write the format texts of the language files, so a text's
// placeholders may not match what the program passes: formatting must
// survive any text with a clear fallback, never read past its arguments.
#include "shared/MultiLang.h"

#include <QVariantList>

#include <cstddef>
#include <cstdint>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString format = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // The argument lists the windows pass.
    const QVariantList lists[] = {{},
                                  {12, QStringLiteral("/home/ann/Pictures")},
                                  {1.5, 7.25},
                                  {QStringLiteral("/media/card"), QStringLiteral("CARD"), 0.5, 8.0}};
    for (const QVariantList &args : lists) {
        QString out;
        if (!CheckedFormat(format, args, out) && !out.isEmpty())
            __builtin_trap(); // a refused text must give nothing
    }
    return 0;
}
