#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace korvane {

// Every text a window shows is a key looked up here. The object finds the
// ".lng" files of a folder, keeps the list of languages they offer, selects one
// (by name, by index or by the system's locale) and answers the text of a key.
// Each program has one, owned by its program context (global MultiLangObj); it is
// used from the main thread only.
class TMultiLangObj
{
public:
    // The name while no language is selected.
    static const QString k_NoLanguage;

    TMultiLangObj();
    ~TMultiLangObj();
    TMultiLangObj(const TMultiLangObj &) = delete;
    TMultiLangObj &operator=(const TMultiLangObj &) = delete;

    // Lists the ".lng" files of the folder (any case of the extension) whose
    // first 1024 bytes carry a "languageid"; the first one found becomes the
    // current name, without loading its file. Callers check LanguageCount().
    void LoadLanguages(const QString &folder);

    void SetLanguage(const QString &name);
    void SetLanguageIndex(int index);
    void SetSystemLanguage();

    // The value of the key as written after "="; the key itself when the
    // loaded texts lack it or its value is only blanks and control characters.
    QString GetTextW(const QString &key) const;
    // Text is UTF-8 throughout, so the 8-bit form carries the same characters.
    QString GetText(const QString &key) const;
    // GetTextW with its first character forced to lower (or upper) case, except
    // in German, where nouns keep their capitals.
    QString GetTextCased(const QString &key, bool lower) const;

    QString LanguageName() const { return m_languageName; }
    int LanguageIndex() const { return m_index; }
    QString FileName() const { return m_fileName; }
    // Lines "name=path", in the order of the file names.
    const QStringList &Languages() const { return m_languages; }
    int LanguageCount() const { return static_cast<int>(m_languages.size()); }
    QString LanguageNameAt(int index) const;
    QString LanguagePathAt(int index) const;
    // Lines "key=value" of the loaded file.
    const QStringList &Texts() const { return m_texts; }

    // Decodes a language file's bytes: UTF-8 (with or without its mark) or
    // UTF-16 with a byte-order mark. Lines end in LF, CR LF or CR.
    static QStringList DecodeLines(const QByteArray &bytes);
    // The value of the first line whose key matches without regard to case;
    // a null string when no line has the key.
    static QString ValueOf(const QStringList &lines, const QString &key);

    // The system's locale identifier as 4 lower-case hexadecimal digits
    // ("0407" for de_DE); empty for a locale the table does not know.
    static QString SystemLocaleId();
    static QString LocaleIdFromName(const QString &localeName);
    // The language of a locale identifier; "English" when no row lists it.
    static QString LanguageForLocaleId(const QString &localeId);

private:
    void LoadTexts(const QByteArray &bytes);
    void LoadSelectedFile(const QString &path);

    QStringList m_texts;
    QHash<QString, QString> m_lookup; // lower-cased key -> value of its first line
    QStringList m_languages;
    QString m_fileName;
    QString m_languageName;
    int m_index = -1;
};

// Fills a format text's placeholders ("%s", "%d", "%f", "%.1f", "%x", "%%")
// from the arguments in order. A translator's text whose placeholders do not
// match the arguments in number or kind gives false and leaves out empty, so
// a faulty language file cannot crash a window.
bool CheckedFormat(const QString &format, const QVariantList &args, QString &out);
// The language text of the key formatted with the arguments; when the text
// does not fit them, the key and the arguments ("KEY [a, b]") instead.
QString FormatLangText(const QString &key, const QVariantList &args);
// The text of the key in the current language; the key itself while no
// language object exists (tools and tests without languages).
QString LangText(const QString &key);
// The same for a key written in the code (keys are plain ASCII).
QString LangText(const char *key);

// The language folder beside the program: ".../library/Languages/".
QString DefaultLanguageFolder();

extern TMultiLangObj *MultiLangObj;

} // namespace korvane
