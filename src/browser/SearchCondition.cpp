/*
 * Turns the search form's criteria into one bound SELECT on ARCHIV. Build goes through the
 * criteria in turn, and each one that is switched on and usable adds a term and its parameters to
 * a TConditionBuilder, which joins the terms with a single "and" or "or". Typed text reaches the
 * SQL only as bound values, with LIKE wildcards escaped first.
 */
#include "browser/SearchCondition.h"

#include <limits>

namespace korvane {

namespace {

// The escape character of every LIKE the search builds.
constexpr QChar k_LikeEscape = QLatin1Char('\\');

// Collects terms and their values side by side. Add does not bracket a term, so one with an inner
// "and" or "or" must bring its own parentheses or the joiner would regroup it.
class TConditionBuilder
{
public:
    explicit TConditionBuilder(bool orJoin) : m_joiner(orJoin ? " or " : " and ") {}

    void Add(const std::string &term)
    {
        if (!m_condition.empty())
            m_condition += m_joiner;
        m_condition += term;
    }
    void Bind(const char *name, TDbValue value) { m_params.push_back({name, std::move(value)}); }

    TDbStatement Statement() const
    {
        TDbStatement statement;
        // Without any term the SQL stays empty, so a blank search does not select the whole
        // catalogue.
        if (!m_condition.empty()) {
            statement.Sql = "SELECT * FROM ARCHIV WHERE " + m_condition;
            statement.Params = m_params;
        }
        return statement;
    }

private:
    std::string m_joiner;
    std::string m_condition;
    TDbParams m_params;
};

std::string ContainsTerm(const char *column, const char *parameter)
{
    // The SQL receives a single backslash as its escape character, which must stay the same as
    // k_LikeEscape used by ContainsPattern.
    return std::string("(UPPER(") + column + ") like UPPER(" + parameter + ") ESCAPE '\\')";
}

} // namespace

const std::vector<TFileFormatEntry> &TSearchCondition::FileFormats()
{
    // Built once, on first use. Build handles entries with one or two extensions; a longer list
    // would add no term until Build is extended.
    static const std::vector<TFileFormatEntry> formats = {
        {"Bitmaps (bmp)", {QStringLiteral(".BMP")}},
        {"JPEG (jpg; jpeg)", {QStringLiteral(".JPG"), QStringLiteral(".JPEG")}},
        {"JPEG 2000 (jp2)", {QStringLiteral(".JP2")}},
        {"TIFF (tiff; tif)", {QStringLiteral(".TIF"), QStringLiteral(".TIFF")}},
        {"Graphics Interchange Format (gif)", {QStringLiteral(".GIF")}},
        {"Adobe Photoshop (psd)", {QStringLiteral(".PSD")}},
        {"Digital NeGative (dng)", {QStringLiteral(".DNG")}},
        {"Foveon X3F (x3f)", {QStringLiteral(".X3F")}},
        {"FujiFilm RAF (raf)", {QStringLiteral(".RAF")}},
        {"Canon Raw (crw; cr2)", {QStringLiteral(".CRW"), QStringLiteral(".CR2")}},
        {"Kodak PDC formats(dcr)", {QStringLiteral(".DCR")}},
        {"Leica Digilux 2 RAW (raw)", {QStringLiteral(".RAW")}},
        {"Minolta Raw (mrw)", {QStringLiteral(".MRW")}},
        {"Nikon NEF (nef)", {QStringLiteral(".NEF")}},
        {"Olympus Raw (orf)", {QStringLiteral(".ORF")}},
        {"Pentax *ist D PEF (pef)", {QStringLiteral(".PEF")}},
        {"Sony Raw (srf)", {QStringLiteral(".SRF")}},
        {"Sony PMP (pmp)", {QStringLiteral(".PMP")}},
    };
    return formats;
}

QStringList TSearchCondition::ExtensionsOf(const QString &caption)
{
    const QString wanted = caption.trimmed();
    // The caption must match exactly, including case. An unknown one gives an empty list, and
    // Build then leaves the format out.
    for (const TFileFormatEntry &entry : FileFormats())
        if (wanted == QLatin1String(entry.Caption))
            return entry.Extensions;
    return {};
}

qint64 TSearchCondition::SizeInBytes(const QString &kilobytes)
{
    bool ok = false;
    const qint64 value = kilobytes.trimmed().toLongLong(&ok);
    // Dividing the limit by 1000 beforehand keeps the multiplication below from overflowing.
    // Unusable input gives 0, which Build reads as no limit, just like a typed "0"; "12" gives
    // 12000.
    if (!ok || value < 0 || value > std::numeric_limits<qint64>::max() / 1000)
        return 0;
    return value * 1000;
}

QString TSearchCondition::ContainsPattern(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += QLatin1Char('%');
    for (const QChar c : text) {
        // The escape character is escaped as well, or a typed backslash would act on the character
        // after it. The text 50%_a becomes %50\%\_a%.
        if (c == k_LikeEscape || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += k_LikeEscape;
        escaped += c;
    }
    escaped += QLatin1Char('%');
    return escaped;
}

TDbStatement TSearchCondition::Build(const TSearchCriteria &c)
{
    TConditionBuilder b(c.OrJoin);
    const QString fileName = c.FileName.trimmed();
    if (c.UseFileName && !fileName.isEmpty()) {
        b.Add(ContainsTerm("ARCHIV.FILENAME", ":FILENAME"));
        b.Bind(":FILENAME", ContainsPattern(fileName));
    }
    if (c.UseFileDate) {
        // BETWEEN includes both ends.
        b.Add("(ARCHIV.DATETIME BETWEEN :DATEBEG and :DATEEND)");
        b.Bind(":DATEBEG", c.FileDateBeg);
        b.Bind(":DATEEND", c.FileDateEnd);
    }
    if (c.UseFileSize) {
        const qint64 low = SizeInBytes(c.MinSize);
        const qint64 high = SizeInBytes(c.MaxSize);
        std::string size;
        if (low != 0) {
            size = "(ARCHIV.FILESIZE >= :MINSIZE)";
            b.Bind(":MINSIZE", static_cast<long long>(low));
        }
        if (high != 0) {
            // The two limits are always joined by "and", even when the criteria are joined by
            // "or", since together they describe one range. A single limit stands alone without
            // the "and".
            size += std::string(size.empty() ? "" : " and ") + "(ARCHIV.FILESIZE <= :MAXSIZE)";
            b.Bind(":MAXSIZE", static_cast<long long>(high));
        }
        // The outer parentheses keep the range together as one term; with neither limit set, no
        // term is added.
        if (!size.empty())
            b.Add("(" + size + ")");
    }
    if (c.UseFileFormat) {
        const QStringList extensions = ExtensionsOf(c.FileFormat);
        if (extensions.size() == 1) {
            b.Add("ARCHIV.FILEEXT = :FILEEXT");
            b.Bind(":FILEEXT", extensions[0]);
        } else if (extensions.size() == 2) {
            b.Add("(ARCHIV.FILEEXT = :FILEEXT or ARCHIV.FILEEXT = :FILEEXT2)");
            b.Bind(":FILEEXT", extensions[0]);
            b.Bind(":FILEEXT2", extensions[1]);
        }
    }
    if (c.UseExifDate) {
        b.Add("(ARCHIV.EXIFDATETIME BETWEEN :EXIFDATEBEG and :EXIFDATEEND)");
        b.Bind(":EXIFDATEBEG", c.ExifDateBeg);
        b.Bind(":EXIFDATEEND", c.ExifDateEnd);
    }
    // Unlike the file name, keywords and camera are not trimmed, so spaces around the text are
    // part of what must match.
    if (c.UseKeywords && !c.Keywords.isEmpty()) {
        b.Add(ContainsTerm("ARCHIV.KEYWORDS", ":KEYWORDS"));
        b.Bind(":KEYWORDS", ContainsPattern(c.Keywords));
    }
    if (c.UseCamera && !c.Camera.isEmpty()) {
        b.Add(ContainsTerm("ARCHIV.CAMERA", ":CAMERA"));
        b.Bind(":CAMERA", ContainsPattern(c.Camera));
    }
    return b.Statement();
}

} // namespace korvane
