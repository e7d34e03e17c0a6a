#include "importer/NamePatterns.h"

#include "importer/DateFormat.h"
#include "shared/ZQFileUtils.h"

#include <QDir>
#include <QSet>

namespace korvane {

namespace {

// A value from the source as one path component: a separator inside it
// would open a folder level of its own, "." and ".." would leave the level.
QString Component(const QString &text)
{
    QString value = text;
    value.replace(QLatin1Char('/'), QLatin1Char('_'));
    value.replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (value == QLatin1String(".") || value == QLatin1String(".."))
        return QString();
    return value;
}

// A relative folder from the source as folder levels with a trailing "/":
// each level a component, empty, "." and ".." levels dropped.
QString FolderLevels(const QString &relative)
{
    QString out;
    for (const QString &level : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString component = Component(level);
        if (!component.isEmpty())
            out += component + QLatin1Char('/');
    }
    return out;
}

QString FileNameOf(const QString &path)
{
    return WideExtractFileName(path);
}

// The extension with its dot, as written; empty when the name has no dot.
QString ExtensionOf(const QString &path)
{
    const QString name = FileNameOf(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QString BaseNameOf(const QString &path)
{
    const QString name = FileNameOf(path);
    return name.left(name.size() - ExtensionOf(path).size());
}

// The folder of the item relative to the scan's root, with a trailing "/".
QString RelativeFolderOf(const QString &path, const QString &root)
{
    QString folder = IncludeTrailingSlash(WideExtractDir(path));
    const QString base = IncludeTrailingSlash(root);
    if (!root.isEmpty() && folder.startsWith(base))
        return folder.mid(base.size());
    return folder;
}

// The name of the item's own folder; empty when the item lies in a volume's root.
QString ImmediateFolderOf(const QString &path)
{
    const QString folder = WideExtractDir(path);
    if (folder.isEmpty() || IsDriveRoot(folder))
        return QString();
    return FileNameOf(folder);
}

// What the variables of one expansion stand for. The folder values are
// asked for only when a pattern holds them (the immediate folder needs the
// file system to tell a volume's root).
struct TValues
{
    QString Name;
    int Counter = 0;
    std::function<QString()> SourceFolder;
    std::function<QString()> Folder;
    TDateTime Date = 0;
};

QString FormatOrEmpty(const char *format, TDateTime date)
{
    return Component(DateFormat::Format(QLatin1String(format), date).value_or(QString()));
}

// A variable counts as a counter when it is at most three characters long or
// when its characters from the second to the third-to-last are all "#"; the
// last one before "]" is not looked at, so "[##x]" counts as well.
bool IsCounter(const QString &variable)
{
    if (variable.size() <= 3)
        return true;
    for (qsizetype i = 1; i <= variable.size() - 3; ++i) {
        if (variable.at(i) != QLatin1Char('#'))
            return false;
    }
    return true;
}

QString Replacement(const QString &variable, const TValues &values)
{
    const QString key = variable.toUpper();
    if (key == QLatin1String("[SOURCE FILE NAME]") || key == QLatin1String("[NAME]"))
        return Component(values.Name);
    if (key == QLatin1String("[COUNTER]"))
        return QString::number(static_cast<qint64>(values.Counter) + 1);
    if (key == QLatin1String("[SOURCE FOLDER NAME]"))
        return FolderLevels(values.SourceFolder());
    if (key == QLatin1String("[FOLDER]"))
        return values.Folder();
    if (key == QLatin1String("[YEAR4]"))
        return FormatOrEmpty("yyyy", values.Date);
    if (key == QLatin1String("[YEAR2]"))
        return FormatOrEmpty("yy", values.Date);
    if (key == QLatin1String("[MONTH]"))
        return FormatOrEmpty("mm", values.Date);
    if (key == QLatin1String("[DAY]"))
        return FormatOrEmpty("dd", values.Date);
    if (key == QLatin1String("[HOURS]"))
        return FormatOrEmpty("hh", values.Date);
    if (key == QLatin1String("[MINUTES]"))
        return FormatOrEmpty("nn", values.Date);
    if (key == QLatin1String("[SECONDS]"))
        return FormatOrEmpty("ss", values.Date);
    if (key == QLatin1String("[DATE]"))
        return FormatOrEmpty("yyyy.mm.dd", values.Date);
    if (key == QLatin1String("[LONG DATE]"))
        return Component(DateFormat::LongDate(values.Date));
    if (key == QLatin1String("[LONG TIME]"))
        return Component(DateFormat::LongTime(values.Date));
    if (key == QLatin1String("[TIME]"))
        return Component(DateFormat::ShortTime(values.Date));
    const QString inner = key.mid(1, key.size() - 2);
    if (IsCounter(variable)) {
        const int width = static_cast<int>(variable.size() - 2);
        return QStringLiteral("%1").arg(static_cast<qint64>(values.Counter) + 1, width, 10, QLatin1Char('0'));
    }
    const std::optional<QString> formatted = DateFormat::Format(inner, values.Date);
    return formatted ? Component(*formatted) : variable.left(variable.size() - 2);
}

// One pass from left to right. A variable runs from a "[" to the first "]"
// after it; where no "[" comes before the next "]", the rest stays as it is.
// Text that a variable inserts is never scanned again, so a file named
// "a[name]" or a folder named "[folder]" cannot make the name grow or loop.
QString Expand(const QString &pattern, const TValues &values)
{
    QString out;
    qsizetype pos = 0;
    while (pos < pattern.size()) {
        const qsizetype open = pattern.indexOf(QLatin1Char('['), pos);
        const qsizetype close = pattern.indexOf(QLatin1Char(']'), pos);
        if (open < 0 || close < 0 || close < open)
            break;
        out += QStringView(pattern).mid(pos, open - pos);
        out += Replacement(pattern.mid(open, close - open + 1), values);
        pos = close + 1;
    }
    out += QStringView(pattern).mid(pos);
    return out;
}

// Control characters and the characters of SanitizePathText become "_".
QString SanitizeExpansion(const QString &text, bool pathMode)
{
    QString out = SanitizePathText(text, pathMode);
    for (QChar &c : out) {
        if (c.unicode() < 32)
            c = QLatin1Char('_');
    }
    return out;
}

} // namespace

QString SanitizePathText(const QString &text, bool pathMode)
{
    static const QString k_Replaced = QStringLiteral(";:*?|'<>\"\\");
    QString out = text;
    for (QChar &c : out) {
        if (k_Replaced.contains(c) || (c == QLatin1Char('/') && !pathMode))
            c = QLatin1Char('_');
    }
    return out;
}

QString ExpandPattern(const QString &pattern, const TPatternItem &item, int counter, bool pathMode, bool sanitize,
                      const QString &root)
{
    TValues values;
    values.Name = BaseNameOf(item.Path);
    values.Counter = counter;
    values.SourceFolder = [&] { return RelativeFolderOf(item.Path, root); };
    values.Folder = [&] { return Component(ImmediateFolderOf(item.Path)); };
    values.Date = item.Date;
    QString name = Expand(pattern, values);
    if (sanitize)
        name = SanitizeExpansion(name, pathMode);
    return name.toLower();
}

QString PreviewPattern(const QString &pattern, const QString &folderSample, bool sanitize, TDateTime date,
                       bool pathMode)
{
    TValues values;
    values.Name = QStringLiteral("test");
    values.Counter = 0;
    values.SourceFolder = [&] { return folderSample; };
    // The sample stands for both folder variables, levels and all.
    values.Folder = [&] { return FolderLevels(folderSample); };
    values.Date = date;
    const QString text = Expand(pattern, values);
    return sanitize ? SanitizeExpansion(text, pathMode) : text;
}

TGroupNames RenameGroup(const QList<TPatternItem> &items, const TGroupNaming &naming)
{
    TGroupNames result;
    const qsizetype count = items.size();
    const qsizetype step = count / 100;
    const bool report = step > 1 && naming.Progress;
    if (report)
        naming.Progress(0, 0);

    // Names are unique within the group whatever their case: two sources
    // "a.JPG" and "a.jpg" would land on one file of a card's file system.
    QSet<QString> taken;
    result.ItemNames.reserve(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        if (report && i % step == 0)
            naming.Progress(1, static_cast<int>(i * 100 / count));
        const TPatternItem &item = items.at(i);
        const int counter = static_cast<int>(naming.Ascending ? i : count - 1 - i);
        const QString name = ExpandPattern(naming.FilePattern, item, counter, false, true, naming.Root);
        if (name.isEmpty()) {
            result.ItemNames.emplace_back(std::nullopt);
            continue;
        }
        const QString extension = ExtensionOf(item.Path);
        QString candidate = name + extension;
        for (int n = 1; taken.contains(candidate.toCaseFolded()); ++n)
            candidate = name + QLatin1Char('(') + QString::number(n) + QLatin1Char(')') + extension;
        taken.insert(candidate.toCaseFolded());
        result.ItemNames.emplace_back(candidate);
    }

    if (count > 0) {
        const TPatternItem &item = naming.Ascending ? items.first() : items.last();
        const int counter = naming.Ascending ? naming.GroupIndex : naming.GroupCount - 1 - naming.GroupIndex;
        const QString caption = ExpandPattern(naming.GroupPattern, item, counter, true, true, naming.Root);
        // Captions are target folders and compare exactly, as paths do.
        int n = 0;
        auto candidate = [&] {
            return n == 0 ? caption : caption + QLatin1Char('(') + QString::number(n) + QLatin1Char(')');
        };
        while (naming.OtherCaptions.contains(candidate()))
            ++n;
        result.Caption = candidate();
    }
    if (report)
        naming.Progress(2, 100);
    return result;
}

std::optional<QString> GetTargetFileName(const QString &groupCaption, const QString &destinationName)
{
    const QString name = SanitizePathText(destinationName, false);
    QString relative = name;
    if (!groupCaption.isEmpty())
        relative = IncludeTrailingSlash(groupCaption) + name;
    relative = SanitizePathText(relative, true);
    if (name.isEmpty() || relative.startsWith(QLatin1Char('/')))
        return std::nullopt;
    for (const QString &level : relative.split(QLatin1Char('/'))) {
        if (level == QLatin1String(".") || level == QLatin1String(".."))
            return std::nullopt;
    }
    return relative;
}

std::optional<QString> GetTargetPath(const QString &targetFolder, const QString &subFolderText,
                                     const QString &relativeName)
{
    if (!targetFolder.startsWith(QLatin1Char('/')) || relativeName.isEmpty())
        return std::nullopt;
    const QString folder = QDir::cleanPath(targetFolder);
    const QString base = IncludeTrailingSlash(IncludeTrailingSlash(folder) + SanitizePathText(subFolderText, true));
    const QString path = QDir::cleanPath(base + relativeName);
    // The clean path resolves every ".." that the sub-folder text or a name
    // might hold; what is left must still be below the target folder.
    if (!path.startsWith(IncludeTrailingSlash(folder)) || path.size() <= IncludeTrailingSlash(folder).size())
        return std::nullopt;
    return path;
}

} // namespace korvane
