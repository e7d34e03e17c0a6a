#include "importer/ViewerHandOver.h"

#include "platform/IniFile.h"
#include "platform/RegistryStore.h"
#include "platform/SpecialFolders.h"
#include "shared/IniRegistry.h"

#include <QDir>

#include <exception>

namespace korvane {

namespace {

using TKeyValues = QList<QPair<QString, QString>>;

bool AnyLineBreak(const TKeyValues &values)
{
    for (const auto &value : values)
        if (TViewerHandOver::HasLineBreak(value.second))
            return true;
    return false;
}

} // namespace

QString TViewerHandOver::SessionFileName()
{
    const QString folder = SpecialFolders::CommonFolder();
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + QLatin1String(k_FileName);
}

QString TViewerHandOver::ViewerProgram()
{
    return TRegestrySettings::GetViewerPath();
}

bool TViewerHandOver::HasLineBreak(const QString &value)
{
    return value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'));
}

bool TViewerHandOver::Write(const QString &iniPath, const TViewerHandOverOwner &owner, const QStringList &files,
                            const QString &folder, const QString &current)
{
    const TKeyValues ownerValues = {{QStringLiteral("Application"), owner.Application},
                                    {QStringLiteral("Version"), owner.Version},
                                    {QStringLiteral("Date"), owner.Date},
                                    {QStringLiteral("ColorScheme"), QString::number(owner.ColorScheme)}};
    TKeyValues fileList;
    TKeyValues fileValues;
    if (!files.isEmpty()) {
        fileList.append({QStringLiteral("FileCount"), QString::number(files.size())});
        for (int i = 0; i < files.size(); ++i)
            fileList.append({QStringLiteral("File%1").arg(i + 1), files[i]});
    } else {
        const QString dir = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        fileValues.append({QStringLiteral("CurrentDir"), dir});
        fileValues.append({QStringLiteral("CurrentFile"), current});
        fileValues.append({QStringLiteral("AllowFileChanging"), QStringLiteral("1")});
    }
    fileValues.append({QStringLiteral("LangData"), owner.LangData});
    if (AnyLineBreak(ownerValues) || AnyLineBreak(fileList) || AnyLineBreak(fileValues))
        return false;

    // Sections are replaced whole, so a list of an earlier hand-over never
    // mixes with this one.
    TIniFile ini(iniPath);
    bool ok = true;
    for (const auto &value : ownerValues)
        ok = ok && ini.WriteString(QStringLiteral("Owner"), value.first, value.second);
    return ok && ini.ReplaceSection(QStringLiteral("FileList"), fileList) &&
           ini.ReplaceSection(QStringLiteral("Files"), fileValues) &&
           ini.EraseSection(QStringLiteral("ChangedFiles")) &&
           ini.WriteInteger(QStringLiteral("Params"), QStringLiteral("LensBrightness"), 0) &&
           ini.WriteInteger(QStringLiteral("AppData"), QStringLiteral("Closed"), 0);
}

} // namespace korvane
