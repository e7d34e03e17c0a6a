/*
 * Lists the language files of a folder, loads the one chosen by name, index or system locale, and
 * looks texts up in it, with the key itself as the fallback. LoadLanguages has to run before a
 * language is chosen, because SetLanguage and SetLanguageIndex search the list it builds.
 * LoadTexts replaces the raw lines and the look-up map together, so the two stay in step. LangText
 * and FormatLangText reach the texts through the global object, and CheckedFormat fills
 * placeholders after checking them against the arguments.
 */
#include "shared/MultiLang.h"

#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

namespace korvane {

// May be null: LangText then returns the key unchanged.
TMultiLangObj *MultiLangObj = nullptr;

// Stands as the language name until a language is found, and again after a choice that matches
// none.
const QString TMultiLangObj::k_NoLanguage = QStringLiteral("-3uT");

namespace {

// Only the head of a file is read while languages are listed, so a folder of
// large files is listed quickly; the name must stand within it.
constexpr qint64 k_HeaderBytes = 1024;

struct TLocaleEntry
{
    const char *Language;
    const char *Ids; // blank-separated
};

// Which locale identifiers select which language, in the order they are tried.
const TLocaleEntry k_LocaleTable[] = {
    {"English", "2809 1009 2409 4009 1809 2009 4409 1409 3409 4809 1c09 2c09 0809 0409 3009"},
    {"French", "080c 0c0c 040c 140c 180c 100c"},
    {"German", "0c07 0407 1407 1007 0807"},
    {"Italian", "0410 0810"},
    {"Spanish", "2c0a 400a 340a 240a 140a 1c0a 300a 440a 100a 480a 080a 4c0a 180a 3c0a 280a 500a 0c0a "
                "040a 540a 380a 200a"},
    {"Dutch", "0413 0813"},
    {"Polish", "0415"},
    {"Russian", "0419"},
};

struct TLocaleName
{
    const char *Name; // language_TERRITORY, or a bare language for its default territory
    const char *Id;
};

// POSIX locale names and the identifiers Windows gives the same locales.
const TLocaleName k_LocaleNames[] = {
    {"en_BZ", "2809"}, {"en_CA", "1009"}, {"en_029", "2409"}, {"en_IN", "4009"}, {"en_IE", "1809"}, {"en_JM", "2009"},
    {"en_MY", "4409"}, {"en_NZ", "1409"}, {"en_PH", "3409"},  {"en_SG", "4809"}, {"en_ZA", "1c09"}, {"en_TT", "2c09"},
    {"en_GB", "0809"}, {"en_US", "0409"}, {"en_ZW", "3009"},  {"en_AU", "0c09"}, {"en", "0409"},    {"fr_BE", "080c"},
    {"fr_CA", "0c0c"}, {"fr_FR", "040c"}, {"fr_LU", "140c"},  {"fr_MC", "180c"}, {"fr_CH", "100c"}, {"fr", "040c"},
    {"de_AT", "0c07"}, {"de_DE", "0407"}, {"de_LI", "1407"},  {"de_LU", "1007"}, {"de_CH", "0807"}, {"de", "0407"},
    {"it_IT", "0410"}, {"it_CH", "0810"}, {"it", "0410"},     {"es_AR", "2c0a"}, {"es_BO", "400a"}, {"es_CL", "340a"},
    {"es_CO", "240a"}, {"es_CR", "140a"}, {"es_DO", "1c0a"},  {"es_EC", "300a"}, {"es_SV", "440a"}, {"es_GT", "100a"},
    {"es_HN", "480a"}, {"es_MX", "080a"}, {"es_NI", "4c0a"},  {"es_PA", "180a"}, {"es_PY", "3c0a"}, {"es_PE", "280a"},
    {"es_PR", "500a"}, {"es_ES", "0c0a"}, {"es_US", "540a"},  {"es_UY", "380a"}, {"es_VE", "200a"}, {"es", "0c0a"},
    {"nl_NL", "0413"}, {"nl_BE", "0813"}, {"nl", "0413"},     {"pl_PL", "0415"}, {"pl", "0415"},    {"ru_RU", "0419"},
    {"ru", "0419"},    {"pt_BR", "0416"}, {"pt_PT", "0816"},  {"pt", "0816"},    {"sv_SE", "041d"}, {"da_DK", "0406"},
    {"fi_FI", "040b"}, {"nb_NO", "0414"}, {"cs_CZ", "0405"},  {"hu_HU", "040e"}, {"tr_TR", "041f"}, {"uk_UA", "0422"},
    {"ja_JP", "0411"}, {"zh_CN", "0804"}, {"zh_TW", "0404"},  {"ko_KR", "0412"},
};

// Control characters count as blank too, and so does an empty text.
bool IsBlank(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() > 32)
            return false;
    return true;
}

QString KeyOf(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq);
}

} // namespace

TMultiLangObj::TMultiLangObj() : m_languageName(k_NoLanguage) {}

TMultiLangObj::~TMultiLangObj() = default;

QStringList TMultiLangObj::DecodeLines(const QByteArray &bytes)
{
    QString text;
    // The byte order mark selects the encoding and is cut off before decoding; without one the
    // bytes are read as UTF-8.
    if (bytes.startsWith("\xFF\xFE")) {
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        text = QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        text = QString::fromUtf8(bytes);
    }
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // CR, LF and CR LF each end one line, and empty lines are kept: "a\r\nb\n\nc" gives "a",
        // "b", "" and "c".
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // A text that ends with a line break gets no extra empty line.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// Scans the given lines for the first one with this key, ignoring case. The value is everything
// after the first "=", so it may hold further ones; a missing key gives a null string.
QString TMultiLangObj::ValueOf(const QStringList &lines, const QString &key)
{
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(line).left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

void TMultiLangObj::LoadTexts(const QByteArray &bytes)
{
    m_texts = DecodeLines(bytes);
    m_lookup.clear();
    m_lookup.reserve(m_texts.size());
    for (const QString &line : std::as_const(m_texts)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // Keys are stored in lower case and GetTextW lowers the key it is asked for, which makes
        // look-ups ignore case.
        const QString key = line.left(eq).toLower();
        if (!m_lookup.contains(key)) // the first line of a key wins
            m_lookup.insert(key, line.mid(eq + 1));
    }
}

void TMultiLangObj::LoadLanguages(const QString &folder)
{
    m_languages.clear();
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    // Name order keeps the list (and which of two files of one language wins) stable.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        if (!name.toLower().endsWith(QLatin1String(".lng")))
            continue;
        const QString path = base + name;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // This replaces the texts in use with the head of the file, so a language has to be chosen
        // after listing to have its full texts loaded.
        LoadTexts(file.read(k_HeaderBytes));
        const QString id = m_lookup.value(QStringLiteral("languageid"));
        // The path may contain "=", since LanguagePathAt cuts at the first one.
        if (!id.isEmpty())
            m_languages.append(id + QLatin1Char('=') + path);
    }
    if (!m_languages.isEmpty())
        m_languageName = LanguageNameAt(0);
}

QString TMultiLangObj::LanguageNameAt(int index) const
{
    // The empty name for an index out of range is what SetLanguageIndex takes as "no such
    // language".
    if (index < 0 || index >= m_languages.size())
        return QString();
    return KeyOf(m_languages.at(index));
}

QString TMultiLangObj::LanguagePathAt(int index) const
{
    if (index < 0 || index >= m_languages.size())
        return QString();
    const QString &line = m_languages.at(index);
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

void TMultiLangObj::LoadSelectedFile(const QString &path)
{
    QFile file(path);
    if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly)) {
        m_fileName = path;
        LoadTexts(file.readAll());
    } else {
        // The texts already loaded stay in use; a missing file is no reason to go blank.
        m_fileName.clear();
    }
}

void TMultiLangObj::SetLanguage(const QString &name)
{
    // The state is reset before the search, so a name that is not listed leaves no language
    // selected.
    m_languageName = k_NoLanguage;
    m_index = -1;
    const QString wanted = name.toLower();
    for (int i = 0; i < LanguageCount(); ++i) {
        if (LanguageNameAt(i).toLower() == wanted) {
            m_index = i;
            // The name is taken from the list, so it has the file's spelling whatever case the
            // caller used.
            m_languageName = LanguageNameAt(i);
            break;
        }
    }
    // Only the file name is cleared; texts loaded earlier remain available to GetTextW.
    if (m_index < 0) {
        m_fileName.clear();
        return;
    }
    LoadSelectedFile(LanguagePathAt(m_index));
}

void TMultiLangObj::SetLanguageIndex(int index)
{
    const QString name = LanguageNameAt(index);
    if (name.isEmpty()) {
        m_languageName = k_NoLanguage;
        m_index = -1;
        return;
    }
    m_languageName = name;
    m_index = index;
    LoadSelectedFile(LanguagePathAt(index));
}

QString TMultiLangObj::LocaleIdFromName(const QString &localeName)
{
    // "de_DE.UTF-8@euro" -> "de_DE"; QLocale spells the same with a hyphen.
    QString name = localeName;
    const qsizetype cut = name.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    if (cut >= 0)
        name.truncate(cut);
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    // These names carry no language; the empty result ends up as English in LanguageForLocaleId.
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return QString();
    const QString language = name.section(QLatin1Char('_'), 0, 0);
    // The full name is tried over the whole table before the bare language, so "fr_CA" gives
    // "0c0c" and not the "040c" of "fr". An unlisted territory such as "de_XX" falls through to
    // the second loop and gets "0407" from "de".
    for (const TLocaleName &entry : k_LocaleNames)
        if (name.compare(QLatin1String(entry.Name), Qt::CaseInsensitive) == 0)
            return QLatin1String(entry.Id);
    for (const TLocaleName &entry : k_LocaleNames)
        if (language.compare(QLatin1String(entry.Name), Qt::CaseInsensitive) == 0)
            return QLatin1String(entry.Id);
    return QString();
}

QString TMultiLangObj::SystemLocaleId()
{
    // The variables in the order POSIX gives them precedence for messages.
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        // The first variable that is set decides, even when its name is unknown: LC_ALL=C gives an
        // empty id and QLocale is not asked.
        if (!value.isEmpty())
            return LocaleIdFromName(value);
    }
    return LocaleIdFromName(QLocale::system().name());
}

// Some ids that LocaleIdFromName can return have no row in the language table; "sv_SE" gives
// "041d", which ends up as English.
QString TMultiLangObj::LanguageForLocaleId(const QString &localeId)
{
    const QString id = localeId.toLower();
    if (id.size() != 4)
        return QStringLiteral("English");
    for (const TLocaleEntry &row : k_LocaleTable)
        if (QString::fromLatin1(row.Ids).split(QLatin1Char(' ')).contains(id))
            return QLatin1String(row.Language);
    return QStringLiteral("English");
}

void TMultiLangObj::SetSystemLanguage()
{
    // If no listed file has that language name, SetLanguage leaves no language selected.
    SetLanguage(LanguageForLocaleId(SystemLocaleId()));
}

QString TMultiLangObj::GetTextW(const QString &key) const
{
    const QString value = m_lookup.value(key.toLower());
    // A missing key and a blank value look the same here, and both return the key in the caller's
    // own spelling, so the screen shows something readable.
    return IsBlank(value) ? key : value;
}

QString TMultiLangObj::GetText(const QString &key) const
{
    return GetTextW(key);
}

QString TMultiLangObj::GetTextCased(const QString &key, bool lower) const
{
    QString text = GetTextW(key);
    // German writes nouns with a capital, so changing the first letter could misspell the word.
    // The test for an empty text also guards the access to text[0].
    if (text.isEmpty() || m_languageName == QLatin1String("German"))
        return text;
    text[0] = lower ? text.at(0).toLower() : text.at(0).toUpper();
    return text;
}

namespace {

// One placeholder's conversion of its argument; false when the argument is
// of another kind than the placeholder asks for.
bool ConvertArgument(QChar kind, int precision, const QVariant &arg, QString &text)
{
    const auto type = arg.typeId();
    const bool isInteger = type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong ||
                           type == QMetaType::ULongLong || type == QMetaType::Long || type == QMetaType::ULong;
    const bool isNumber = isInteger || type == QMetaType::Double || type == QMetaType::Float;
    switch (kind.unicode()) {
    case 's':
        // Numbers convert to text as well, so "%s" accepts them; the numeric kinds below do not
        // accept a string that holds digits.
        if (!arg.canConvert<QString>())
            return false;
        text = arg.toString();
        return true;
    case 'd':
    case 'u':
        if (!isInteger)
            return false;
        text = QString::number(arg.toLongLong());
        return true;
    case 'x':
        if (!isInteger)
            return false;
        text = QString::number(arg.toULongLong(), 16).toUpper();
        return true;
    case 'f':
    case 'n':
    case 'g':
        if (!isNumber)
            return false;
        // Without a precision, "g" uses 15 significant digits and the others two decimals, so 2.5
        // under "%f" gives "2.50".
        text = kind == QLatin1Char('g') ? QString::number(arg.toDouble(), 'g', precision < 0 ? 15 : precision)
                                        : QString::number(arg.toDouble(), 'f', precision < 0 ? 2 : precision);
        return true;
    default:
        return false;
    }
}

} // namespace

// Succeeds only if the placeholders and arguments match in number and kind; otherwise it returns
// false with out empty, never half filled. This matters because formats can come from language
// files. "%5.1f" with 2.5 reads width 5 and precision 1 and gives "2.5" with two blanks before it.
bool CheckedFormat(const QString &format, const QVariantList &args, QString &out)
{
    out.clear();
    QString result;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != QLatin1Char('%')) {
            result += format[i];
            continue;
        }
        // A single "%" at the very end has no kind and fails the whole format.
        if (++i >= format.size())
            return false;
        if (format[i] == QLatin1Char('%')) {
            result += QLatin1Char('%');
            continue;
        }
        const bool leftAlign = format[i] == QLatin1Char('-');
        if (leftAlign)
            ++i;
        int width = 0;
        // Reading stops once the width reaches 1000, which keeps it from overflowing. A further
        // digit is then taken as the placeholder's kind and the format fails.
        while (i < format.size() && format[i].isDigit() && width < 1000)
            width = width * 10 + format[i++].digitValue();
        // -1 means that no precision was written, while a point without digits means 0.
        int precision = -1;
        if (i < format.size() && format[i] == QLatin1Char('.')) {
            precision = 0;
            while (++i < format.size() && format[i].isDigit() && precision < 100)
                precision = precision * 10 + format[i].digitValue();
        }
        if (i >= format.size() || next >= args.size())
            return false;
        QString text;
        if (!ConvertArgument(format[i], precision, args[next++], text))
            return false;
        // Padding never shortens: a text longer than the width goes in whole.
        result += leftAlign ? text.leftJustified(width) : text.rightJustified(width);
    }
    // Arguments left over are a mismatch too, as when a translation has lost a placeholder.
    if (next != args.size())
        return false;
    out = result;
    return true;
}

QString LangText(const QString &key)
{
    return MultiLangObj ? MultiLangObj->GetTextW(key) : key;
}

QString LangText(const char *key)
{
    return LangText(QString::fromLatin1(key));
}

QString FormatLangText(const QString &key, const QVariantList &args)
{
    const QString format = LangText(key);
    QString text;
    if (CheckedFormat(format, args, text))
        return text;
    QStringList shown;
    for (const QVariant &arg : args)
        shown << arg.toString();
    // The translated format is unusable at this point, so the key and the plain values are shown:
    // key "Copied" with 3 and "a.jpg" gives "Copied [3, a.jpg]".
    return key + QStringLiteral(" [") + shown.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString DefaultLanguageFolder()
{
    return SpecialFolders::ProgramFolder() + QStringLiteral("/library/Languages/");
}

} // namespace korvane
