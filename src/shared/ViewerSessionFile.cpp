/*
 * Writes the settings file that hands a list of files, or a folder, to another program. Write
 * first collects the text values in memory, then tests them all for line breaks, and only then
 * opens the TIniFile, so a refused value leaves an earlier file as it was. The writes are chained,
 * and the first failure stops the rest.
 */
#include "shared/ViewerSessionFile.h"

#include "platform/IniFile.h"
#include "shared/ZQFileUtils.h"

#include <initializer_list>

namespace korvane {

namespace {

using TKeyValues = QList<QPair<QString, QString>>;

// Takes pointers because an initializer_list holds its elements by value and would copy the lists.
bool AnyLineBreak(std::initializer_list<const TKeyValues *> sections)
{
    for (const TKeyValues *values : sections)
        for (const auto &value : *values)
            if (TViewerSessionFile::HasLineBreak(value.second))
                return true;
    return false;
}

} // namespace

bool TViewerSessionFile::HasLineBreak(const QString &value)
{
    return value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'));
}

bool TViewerSessionFile::Write(const QString &iniPath, const TViewerSession &session, const QStringList &files,
                               const QString &folder, const QString &current)
{
    const TKeyValues ownerValues = {{QStringLiteral("Application"), session.Application},
                                    {QStringLiteral("Version"), session.Version},
                                    {QStringLiteral("Date"), session.Date},
                                    {QStringLiteral("ColorScheme"), QString::number(session.ColorScheme)}};
    TKeyValues fileList;
    TKeyValues fileValues;
    if (!files.isEmpty()) {
        fileList.append({QStringLiteral("FileCount"), QString::number(files.size())});
        // Keys count from 1: two files give FileCount=2, File1 and File2.
        for (int i = 0; i < files.size(); ++i)
            fileList.append({QStringLiteral("File%1").arg(i + 1), files[i]});
    } else {
        fileValues.append({QStringLiteral("CurrentDir"), IncludeTrailingSlash(folder)});
        fileValues.append({QStringLiteral("AllowFileChanging"), QStringLiteral("1")});
    }
    fileValues.append({QStringLiteral("LangData"), session.LangData});
    if (!current.isEmpty())
        fileValues.append({QStringLiteral("CurrentFile"), current});
    if (AnyLineBreak({&ownerValues, &fileList, &fileValues}))
        return false;

    // The lists are replaced whole: a file of an earlier, longer list must not
    // show up in this one.
    TIniFile ini(iniPath);
    bool ok = true;
    for (const auto &value : ownerValues)
        ok = ok && ini.WriteString(QStringLiteral("Owner"), value.first, value.second);
    ok = ok && ini.ReplaceSection(QStringLiteral("FileList"), fileList) &&
         ini.ReplaceSection(QStringLiteral("Files"), fileValues) && ini.EraseSection(QStringLiteral("ChangedFiles"));
    // Written key by key, not as a replaced section like the lists above; the values are integers,
    // so they need no line-break test.
    for (const auto &param : session.Params)
        ok = ok && ini.WriteInteger(QStringLiteral("Params"), param.first, param.second);
    // Runs only when everything before it was written, because && skips the call once ok is false.
    return ok && ini.WriteInteger(QStringLiteral("AppData"), QStringLiteral("Closed"), 0);
}

} // namespace korvane
