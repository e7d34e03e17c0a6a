/*
 * Builds the "key=value" rows of file, EXIF and IPTC information for one image, along with the
 * small text formatters behind them. Load is the entry: it clears the results, has the platform
 * code read the file into one info structure and turns the parts of that into rows. ExifRows and
 * IptcRows are static and touch no members, so they also work on a block from elsewhere. EXIF
 * lines are split, given their user comment and put in order before they are joined again; IPTC
 * rows come from one table that fixes key, order and display form together.
 */
#include "shared/ExifIptsObj.h"

#include "platform/image/ImageFileInfo.h"
#include "shared/ExifUserComment.h"
#include "shared/IPTCHandler.h"

#include <QDate>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <vector>

namespace korvane {

namespace {

const QString k_ExifPrefix = QStringLiteral("EXIF_");
const QString k_CommentSize = QStringLiteral("User Comment Size");
const QString k_Comment = QStringLiteral("User Comment");

// Formats with a decimal point whatever the user's locale is, unlike the IPTC dates and times,
// which follow the system locale.
QString OneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

// How IptcValue turns a field's texts into one string. Lines and Comma join a list field; Text,
// Date and Time take the first text of a field that is no list; ReferenceDates asks the handler.
enum class TIptcShow { Text, Lines, Comma, ReferenceDates, Date, Time };

struct TIptcRow
{
    const char *Key;
    TIptcField Field;
    TIptcShow Show;
};

// The order here is the order of both IptcKeys and IptcRows, so moving a line moves the row on
// screen. Show has to fit the kind of the field: a list field shown as Text, or a single one shown
// as Comma, yields an empty value and so no row.
const TIptcRow k_IptcRows[] = {
    {"IPTC_ActionAdvised", TIptcField::ActionAdvised, TIptcShow::Text},
    {"IPTC_ByLine", TIptcField::ByLine, TIptcShow::Lines},
    {"IPTC_ByLineTitle", TIptcField::ByLineTitle, TIptcShow::Lines},
    {"IPTC_Caption_Abstract", TIptcField::Caption_Abstract, TIptcShow::Text},
    {"IPTC_Category", TIptcField::Category, TIptcShow::Text},
    {"IPTC_City", TIptcField::City, TIptcShow::Text},
    {"IPTC_Contact", TIptcField::Contact, TIptcShow::Lines},
    {"IPTC_CopyrightNotice", TIptcField::CopyrightNotice, TIptcShow::Text},
    {"IPTC_Country_Primary_LocationCode", TIptcField::Country_Primary_LocationCode, TIptcShow::Text},
    {"IPTC_Country_Primary_LocationName", TIptcField::Country_Primary_LocationName, TIptcShow::Text},
    {"IPTC_Credit", TIptcField::Credit, TIptcShow::Text},
    {"IPTC_DateCreated", TIptcField::DateCreated, TIptcShow::Date},
    {"IPTC_DigitalCreationDate", TIptcField::DigitalCreationDate, TIptcShow::Date},
    {"IPTC_DigitalCreationTime", TIptcField::DigitalCreationTime, TIptcShow::Time},
    {"IPTC_EditorialUpdate", TIptcField::EditorialUpdate, TIptcShow::Text},
    {"IPTC_EditStatus", TIptcField::EditStatus, TIptcShow::Text},
    {"IPTC_ExpirationDate", TIptcField::ExpirationDate, TIptcShow::Date},
    {"IPTC_ExpirationTime", TIptcField::ExpirationTime, TIptcShow::Time},
    {"IPTC_FixtureIdentifier", TIptcField::FixtureIdentifier, TIptcShow::Text},
    {"IPTC_Headline", TIptcField::Headline, TIptcShow::Text},
    {"IPTC_History", TIptcField::History, TIptcShow::Text},
    {"IPTC_ImageOrientation", TIptcField::ImageOrientation, TIptcShow::Text},
    {"IPTC_ImageType", TIptcField::ImageType, TIptcShow::Text},
    {"IPTC_Keywords", TIptcField::Keyword, TIptcShow::Comma},
    {"IPTC_LanguageIdentifier", TIptcField::LanguageIdentifier, TIptcShow::Text},
    {"IPTC_LocationCode", TIptcField::LocationCode, TIptcShow::Comma},
    {"IPTC_LocationName", TIptcField::LocationName, TIptcShow::Comma},
    {"IPTC_ObjectAttribute", TIptcField::ObjectAttribute, TIptcShow::Comma},
    {"IPTC_ObjectCycle", TIptcField::ObjectCycle, TIptcShow::Text},
    {"IPTC_ObjectName", TIptcField::ObjectName, TIptcShow::Text},
    {"IPTC_ObjectType", TIptcField::ObjectType, TIptcShow::Text},
    {"IPTC_OriginalTransmissionReference", TIptcField::OriginalTransmissionReference, TIptcShow::Text},
    {"IPTC_OriginatingProgram", TIptcField::OriginatingProgram, TIptcShow::Text},
    {"IPTC_ProgramVersion", TIptcField::ProgramVersion, TIptcShow::Text},
    {"IPTC_Province_State", TIptcField::Province_State, TIptcShow::Text},
    {"IPTC_ReferenceDate", TIptcField::ReferenceDate, TIptcShow::ReferenceDates},
    {"IPTC_ReferenceNumber", TIptcField::ReferenceNumber, TIptcShow::Comma},
    {"IPTC_ReferenceService", TIptcField::ReferenceService, TIptcShow::Comma},
    {"IPTC_ReleaseDate", TIptcField::ReleaseDate, TIptcShow::Date},
    {"IPTC_ReleaseTime", TIptcField::ReleaseTime, TIptcShow::Time},
    {"IPTC_Source", TIptcField::Source, TIptcShow::Text},
    {"IPTC_SpecialInstructions", TIptcField::SpecialInstructions, TIptcShow::Text},
    {"IPTC_SubjectReference", TIptcField::SubjectReference, TIptcShow::Comma},
    {"IPTC_SubLocation", TIptcField::SubLocation, TIptcShow::Text},
    {"IPTC_SupplementalCategory", TIptcField::SupplementalCategory, TIptcShow::Comma},
    {"IPTC_TimeCreated", TIptcField::TimeCreated, TIptcShow::Time},
    {"IPTC_Urgency", TIptcField::Urgency, TIptcShow::Text},
    {"IPTC_Writer_Editor", TIptcField::Writer_Editor, TIptcShow::Text},
    {"IPTC_Writer_Editor2", TIptcField::Writer_Editor2, TIptcShow::Comma},
};

// A date shows as the user's short date and a time of day alone, in the
// user's long form. The day before the calendar's day 1 and midnight are the
// date-time 0, which the list leaves out.
QString DateText(const QString &text, const QLocale &locale)
{
    QDate date;
    if (!TryIptcDate(text, date))
        return text; // damaged: shown as the file has it
    // An empty result makes IptcRows drop the row.
    return date == QDate(1899, 12, 30) ? QString() : locale.toString(date, QLocale::ShortFormat);
}

QString TimeText(const QString &text, const QLocale &locale)
{
    QTime time;
    if (!TryIptcTime(text, time))
        return text;
    return time == QTime(0, 0) ? QString() : locale.toString(time, QLocale::LongFormat).trimmed();
}

// The texts of a field (from TIptcData::AllTexts) as the list shows them.
QString IptcValue(const TIPTCHandler &handler, const TIptcRow &row, const QStringList &texts, const QLocale &locale)
{
    const bool list = TIptcData::KindOf(row.Field) == TIptcValueKind::List;
    // Left empty for a list field, which blanks the Text, Date and Time cases below without a test
    // in each of them.
    const QString first = texts.isEmpty() || list ? QString() : texts.first();
    switch (row.Show) {
    case TIptcShow::Text:
        return first;
    case TIptcShow::Lines:
        return list ? texts.join(QLatin1Char('\n')) : QString();
    case TIptcShow::Comma:
        return list ? CommaText(texts) : QString();
    case TIptcShow::ReferenceDates:
        // The texts only tell whether the field is present; what is shown comes from the handler.
        return texts.isEmpty() ? QString() : CommaText(handler.ReferenceDate());
    case TIptcShow::Date:
        return first.isEmpty() ? QString() : DateText(first, locale);
    case TIptcShow::Time:
        return first.isEmpty() ? QString() : TimeText(first, locale);
    }
    return QString();
}

// One EXIF row while the list is put together; the key is kept apart so that
// sorting and the user comment do not split the row again and again.
struct TExifRow
{
    QString Key;
    QString Value;
};

// The image library's "User Comment" row reads the bytes without their
// character set; the decoded comment replaces it.
void PutUserComment(std::vector<TExifRow> &rows, const TExifData *exif)
{
    QByteArray raw;
    bool bigEndian = false;
    // Without a raw comment the rows stay as the image library gave them, its own comment row
    // included.
    if (!exif || !exif->GetUserCommentRaw(raw, bigEndian))
        return;
    qsizetype sizeRow = -1;
    for (qsizetype i = static_cast<qsizetype>(rows.size()) - 1; i >= 0; --i) {
        const QString &key = rows[static_cast<size_t>(i)].Key;
        if (key == k_Comment)
            rows.erase(rows.begin() + i);
        else if (key == k_CommentSize)
            sizeRow = i;
    }
    if (sizeRow < 0)
        return;
    bool number = false;
    const int size = rows[static_cast<size_t>(sizeRow)].Value.toInt(&number);
    // A size that is no number stays as it is, without a comment after it.
    if (!number || size <= 0)
        return;
    // An empty comment adds no row, so the size row then stands alone.
    QString text = DecodeExifUserComment(raw, bigEndian);
    if (!text.isEmpty())
        rows.insert(rows.begin() + sizeRow + 1, TExifRow{k_Comment, std::move(text)});
}

// "key=value" split at the first "=", the line's first colon counting as
// one. A line without tabs is not copied.
TExifRow SplitExifLine(const QString &line)
{
    // Tabs go before the search, so both positions count in the cleaned text.
    const QString text = line.contains(QLatin1Char('\t')) ? QString(line).remove(QLatin1Char('\t')) : line;
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    // The earlier of the two separators wins, and one that is absent (-1) must not win the
    // minimum. "Exposure Time: 1/60" gives the key "Exposure Time" and the value "1/60"; a later
    // colon or "=" stays in the value.
    const qsizetype at = colon < 0 ? equals : equals < 0 ? colon : std::min(colon, equals);
    if (at < 0)
        return {text, QString()};
    // Only the value is trimmed. The key keeps its blanks, and ExifRows compares it exactly with
    // the preferred names.
    return {text.left(at), QStringView(text).mid(at + 1).trimmed().toString()};
}

// The key holds no "=", since SplitExifLine cuts at the first one, so RowKey and RowValue can take
// the finished row apart again.
QString ExifListRow(const TExifRow &row)
{
    QString text;
    text.reserve(k_ExifPrefix.size() + row.Key.size() + 1 + row.Value.size());
    text += k_ExifPrefix;
    text += row.Key;
    text += QLatin1Char('=');
    text += row.Value;
    return text;
}

} // namespace

// Load pairs these keys with its values by position, so a change here needs the same change in the
// list there.
const QStringList &TExifIptsObj::MainKeys()
{
    static const QStringList keys = {"ALS_FILE_NAME",   "ALS_PATH",        "ALS_FILE_TYPE",   "FILE_SIZE",
                                     "FILE_RESOLUTION", "FILE_PRINT_SIZE", "ALS_COLOR_DEPTH", "FILE_COLOR_PROFILE"};
    return keys;
}

// The position in this list is the row's rank. Names are matched whole, so "Flash" and "Flash
// Fired" are two separate entries.
const QStringList &TExifIptsObj::PreferredExifRows()
{
    static const QStringList rows = {"Make",
                                     "Model",
                                     "ISO Speed",
                                     "Flash",
                                     "Exposure Time",
                                     "F Number",
                                     "Focal Length 35mm",
                                     "Date Time",
                                     "Exposure Program",
                                     "Exposure Mode",
                                     "Metering Mode",
                                     "Saturation",
                                     "Sharpness",
                                     "Contrast",
                                     "White Balance",
                                     "Light Source",
                                     "Flash Fired",
                                     "Description",
                                     "Artist"};
    return rows;
}

const QStringList &TExifIptsObj::IptcKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const TIptcRow &row : k_IptcRows)
            list << QString::fromLatin1(row.Key);
        return list;
    }();
    return keys;
}

// Resets what Load produces. The file name and the show-all switch are its inputs and keep their
// values.
void TExifIptsObj::Clear()
{
    m_main.clear();
    m_exif.clear();
    m_iptc.clear();
    m_iptcWritable = false;
    m_fileType.clear();
    m_fileSize.clear();
    m_resolution.clear();
    m_printSize.clear();
    m_colorDepth.clear();
    m_colorProfile.clear();
}

void TExifIptsObj::Load()
{
    // Comes before the checks, so that an early return leaves empty lists and not the rows of the
    // previous file.
    Clear();
    const QFileInfo file(m_fileName);
    if (!file.isFile())
        return;
    TImageFileInfoEx info;
    if (!GetImageFileInfoEx(m_fileName, info))
        return;

    m_fileType = FileTypeText(info.Format, info.Compression);
    // Judged by the format alone; whether the file on disk may be written is not looked at.
    m_iptcWritable = IsIptcWritableFormat(info.Format);
    m_resolution = ResolutionText(info.Width, info.Height);
    m_printSize = PrintSizeText(info.Width, info.Height);
    m_colorDepth = ColorDepthText(info.BitsPerPixel);
    m_fileSize = FileSizeText(file.size());
    m_colorProfile = info.IccDescription.isEmpty() ? QStringLiteral("Not embedded") : info.IccDescription;
    // A root folder already ends in a slash, so one is added only where it is lacking.
    QString folder = file.absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Same order and number as MainKeys, because the loop below uses one index for both.
    const QStringList values = {file.fileName(), folder,      m_fileType,   m_fileSize,
                                m_resolution,    m_printSize, m_colorDepth, m_colorProfile};
    for (qsizetype i = 0; i < values.size(); ++i)
        m_main << MainKeys()[i] + QLatin1Char('=') + values[i];

    // The blocks are only lent for these two calls. The rows are plain strings and outlive info.
    m_exif = ExifRows(info.ExifText, info.Exif.get(), m_showAllExif);
    m_iptc = IptcRows(info.Iptc.get());
}

QStringList TExifIptsObj::ExifRows(const QStringList &lines, const TExifData *exif, bool showAll)
{
    std::vector<TExifRow> rows;
    // One more than the lines, for the user comment that may be put in.
    rows.reserve(static_cast<size_t>(lines.size()) + 1);
    for (const QString &line : lines)
        rows.push_back(SplitExifLine(line));
    // Must run before the ranking: what follows stores indices into rows, and a row put in or
    // erased later would shift them.
    PutUserComment(rows, exif);

    // The preferred rows come first, each as the first row of its name.
    static const QHash<QString, qsizetype> rank = [] {
        // Maps a preferred name to its position, built once at the first call, so each row costs
        // one lookup instead of a walk through the names.
        QHash<QString, qsizetype> ranks;
        for (qsizetype i = 0; i < PreferredExifRows().size(); ++i)
            ranks.insert(PreferredExifRows()[i], i);
        return ranks;
    }();
    // One slot per preferred name, holding the index of its row, or -1 while none has been found.
    std::vector<qsizetype> preferred(static_cast<size_t>(PreferredExifRows().size()), -1);
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto found = rank.constFind(rows[i].Key);
        // With "Make" in rows 0 and 5, the slot keeps 0. Row 5 is then an ordinary row, listed
        // further down when showAll is set.
        if (found != rank.constEnd() && preferred[static_cast<size_t>(*found)] < 0)
            preferred[static_cast<size_t>(*found)] = static_cast<qsizetype>(i);
    }
    QStringList ordered;
    ordered.reserve(static_cast<qsizetype>(rows.size()));
    // Marks the rows already listed, so that none appears twice.
    std::vector<bool> taken(rows.size(), false);
    for (const qsizetype row : preferred) {
        if (row >= 0) {
            ordered << ExifListRow(rows[static_cast<size_t>(row)]);
            taken[static_cast<size_t>(row)] = true;
        }
    }
    // The other rows follow in their original order. Without showAll they are left out, and the
    // user comment with them, as its name is not among the preferred ones.
    if (showAll)
        for (size_t i = 0; i < rows.size(); ++i)
            if (!taken[i])
                ordered << ExifListRow(rows[i]);
    return ordered;
}

QStringList TExifIptsObj::IptcRows(const TIptcData *iptc)
{
    QStringList rows;
    if (!iptc)
        return rows;
    TIPTCHandler handler;
    // The handler only reads the block; it stays the caller's.
    handler.Lend(const_cast<TIptcData *>(iptc));
    const QLocale locale = QLocale::system(); // asking the system is slow
    // Fetched once for all rows and indexed by the field's enum value without a range check, so
    // the result needs an entry for every field in the table.
    const std::vector<QStringList> texts = iptc->AllTexts();
    for (const TIptcRow &row : k_IptcRows) {
        const QString value = IptcValue(handler, row, texts[static_cast<size_t>(row.Field)], locale).trimmed();
        // An empty value or a bare "0" counts as not set. The list can therefore be shorter than
        // IptcKeys, and rows must be found by key, not by position.
        if (!value.isEmpty() && value != QLatin1String("0"))
            rows << QString::fromLatin1(row.Key) + QLatin1Char('=') + value;
    }
    // The loan ends after the last read through the handler and before the handler is destroyed.
    handler.Lend(nullptr);
    return rows;
}

// ---- texts

QString FileSizeText(qint64 size)
{
    if (size < 1000)
        return QString::number(size) + QStringLiteral("b");
    if (size < 1000000)
        return OneDecimal(static_cast<double>(size) / 1000) + QStringLiteral("Kb");
    return OneDecimal(static_cast<double>(size) / 1000000) + QStringLiteral("Mb");
}

// Compares the longer side divided by the shorter with three known ratios. 4000x2992 gives 1.337,
// which is within 0.0067 of 1.333 and so "4:3"; 1920x1200 gives 1.6, which is near none of them.
// The three ranges do not overlap, so their order does not matter.
QString AspectText(quint32 width, quint32 height)
{
    // Guards the division below against a zero side.
    if (width == 0 || height == 0)
        return QString();
    // Dividing long by short makes portrait and landscape the same; the cast keeps it from being
    // an integer division.
    const double ratio = static_cast<double>(std::max(width, height)) / std::min(width, height);
    struct TAspect
    {
        double Ratio;
        const char *Text;
    };
    // Within half a percent, so that sensors cropped by a few pixels still count.
    for (const TAspect aspect : {TAspect{4.0 / 3, "4:3"}, TAspect{3.0 / 2, "3:2"}, TAspect{16.0 / 9, "16:9"}})
        if (std::abs(ratio - aspect.Ratio) <= aspect.Ratio * 0.005)
            return QString::fromLatin1(aspect.Text);
    return QString();
}

QString ResolutionText(quint32 width, quint32 height)
{
    // Multiplied as doubles, since the product of two 32-bit sides can overflow 32 bits.
    const double pixels = static_cast<double>(width) * height;
    // Rounds to tenths before formatting: 1920x1080 is 2 073 600 pixels, 20.736 rounds to 21 and
    // shows as "2.1Mp".
    const double megapixels = std::round(pixels / 100000) / 10;
    const QString aspect = AspectText(width, height);
    return QString::number(width) + QLatin1Char('x') + QString::number(height) + QStringLiteral(" (") +
           OneDecimal(megapixels) + QStringLiteral("Mp") +
           (aspect.isEmpty() ? QString() : QStringLiteral(", ") + aspect) + QLatin1Char(')');
}

QString PrintSizeText(quint32 width, quint32 height)
{
    // Centimetres are worked out from the pixels, not from the rounded inches: 4000 pixels give
    // 33.9, where 13.3 times 2.54 would give 33.8.
    const double w = width, h = height;
    return OneDecimal(w / 300) + QLatin1Char('x') + OneDecimal(h / 300) + QStringLiteral("in / ") +
           OneDecimal(w * 2.54 / 300) + QLatin1Char('x') + OneDecimal(h * 2.54 / 300);
}

QString ColorDepthText(int bitsPerPixel)
{
    // An integer division by three: 48 gives "48/16".
    return QString::number(bitsPerPixel) + QLatin1Char('/') + QString::number(bitsPerPixel / 3);
}

QString FileTypeText(int formatCode, const QString &compression)
{
    // Tabs and line breaks are taken out to keep the row on one line. If nothing is left, the name
    // stands without brackets.
    QString extra = compression;
    extra.remove(QLatin1Char('\t'));
    extra.remove(QLatin1Char('\n'));
    extra.remove(QLatin1Char('\r'));
    const QString name = ImageFormatName(formatCode);
    return extra.isEmpty() ? name : name + QStringLiteral(" (") + extra + QLatin1Char(')');
}

bool IsIptcWritableFormat(int formatCode)
{
    // The range test relies on the TIFF codes between the two ends being contiguous, so a format
    // code added between them becomes writable too. ZIP is tested by itself.
    return formatCode == ifJPG || formatCode == ifJPG_Progressive ||
           (formatCode >= ifTIFF_Uncompressed && formatCode <= ifTIFF_THUNDERSCAN) || formatCode == ifTIFF_ZIP ||
           formatCode == ifJP2;
}

QString CommaText(const QStringList &items)
{
    QStringList parts;
    for (const QString &item : items) {
        // An empty item is quoted as well, so it stays visible: the items a, an empty one and b c
        // become a,"","b c". A list with one empty item thus differs from an empty list, which
        // gives an empty text.
        bool quote = item.isEmpty();
        for (const QChar c : item)
            quote = quote || c <= QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('"');
        if (!quote) {
            parts << item;
            continue;
        }
        QString quoted = item;
        // Quotes are doubled before the outer pair is added, so that only inner ones double: say
        // "hi" becomes "say ""hi""".
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        parts << QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    return parts.join(QLatin1Char(','));
}

QString RowKey(const QString &row)
{
    const qsizetype at = row.indexOf(QLatin1Char('='));
    // A row without "=" is all key, and RowValue then returns an empty text.
    return at < 0 ? row : row.left(at);
}

QString RowValue(const QString &row)
{
    const qsizetype at = row.indexOf(QLatin1Char('='));
    // Later equals signs belong to the value: "EXIF_Artist=a=b" gives "a=b".
    return at < 0 ? QString() : row.mid(at + 1);
}

} // namespace korvane
