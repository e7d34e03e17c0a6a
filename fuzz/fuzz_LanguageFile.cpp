// Language files are text that ships beside the program but may be edited or
// replaced by users: listing, selecting and looking up must survive any bytes.
#include "shared/MultiLang.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    // The decoder and the look-up on the lines alone.
    const QStringList lines = TMultiLangObj::DecodeLines(bytes);
    TMultiLangObj::ValueOf(lines, QStringLiteral("languageid"));
    TMultiLangObj::LanguageForLocaleId(TMultiLangObj::LocaleIdFromName(QString::fromUtf8(bytes.left(64))));

    // The whole road through a folder with the file in it.
    static QTemporaryDir folder;
    if (!folder.isValid())
        return 0;
    const QString path = folder.path() + QStringLiteral("/fuzz.lng");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    TMultiLangObj lang;
    lang.LoadLanguages(folder.path());
    for (int i = 0; i < lang.LanguageCount(); ++i) {
        lang.SetLanguageIndex(i);
        lang.SetLanguage(lang.LanguageNameAt(i));
    }
    for (const QString &line : lines.mid(0, 32)) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        lang.GetTextW(key);
        lang.GetTextCased(key, true);
        lang.GetTextCased(key, false);
    }
    return 0;
}
