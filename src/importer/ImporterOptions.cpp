/*
 * Moves the importer's settings between TImporterOptions and an ini file. CommonIniPath supplies
 * the path and makes the user's file from the shipped one when it is missing. Load then fills the
 * fields and sees to it that both pattern lists have an entry; Save writes values back, carries on
 * after a failed one and returns one combined result. Lists go through ReadIniList and
 * WriteIniList, which share the same key layout.
 */
#include "importer/ImporterOptions.h"

#include "importer/NamePatterns.h"
#include "platform/IniFile.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korvane {

namespace {

const QString k_Main = QStringLiteral("MAIN");
const QString k_Copy = QStringLiteral("COPY");
const QString k_Count = QStringLiteral("COUNT");

QString ValueKey(int index)
{
    // Indexes start at 0, so a list with COUNT 3 occupies VALUE0 to VALUE2.
    return QStringLiteral("VALUE") + QString::number(index);
}

bool HoldsLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

const QString TImporterOptions::k_DefaultFilePattern = QStringLiteral("[YEAR4]-[MONTH]-[DAY]_[####]");
const QString TImporterOptions::k_DefaultFolderPattern = QStringLiteral("[date]");

void ReadIniList(const TIniFile &ini, const QString &section, QStringList &list)
{
    list.clear();
    // A missing COUNT reads as 0 and gives an empty list. A blank entry is skipped and does not
    // end the list: COUNT 3 with a blank VALUE1 gives two entries, from VALUE0 and VALUE2.
    const int count = ini.ReadInteger(section, k_Count, 0);
    for (int i = 0; i < count; ++i) {
        const QString value = ini.ReadString(section, ValueKey(i)).trimmed();
        if (!value.isEmpty())
            list.append(value);
    }
}

// Changes the caller's own list: current is inserted and refused entries are removed, so Save can
// alter the lists held in the options.
bool WriteIniList(TIniFile &ini, const QString &section, QStringList &list, const QString &current)
{
    if (!current.isEmpty() && !list.contains(current, Qt::CaseInsensitive))
        list.insert(0, current);
    // The ini file refuses a value with a line break; writing the others
    // under their old indexes would leave a stale entry inside COUNT.
    const qsizetype before = list.size();
    list.removeIf([](const QString &entry) { return HoldsLineBreak(entry); });
    bool ok = list.size() == before;
    // The write stands to the left of && so that it runs even after an earlier failure; with ok
    // first, one failure would skip the writes that follow. Save keeps the same order.
    ok = ini.WriteInteger(section, k_Count, static_cast<int>(list.size())) && ok;
    for (int i = 0; i < list.size(); ++i)
        ok = ini.WriteString(section, ValueKey(i), list.at(i).trimmed()) && ok;
    return ok;
}

QString TImporterOptions::ProgramIniPath()
{
    return SpecialFolders::ProgramFolder() + QStringLiteral("/importer.ini");
}

QString TImporterOptions::CommonIniPath()
{
    const QString common = SpecialFolders::CommonFolder();
    if (common.isEmpty())
        return QString();
    QString path = common + QStringLiteral("/importer.ini");
    // The result is not checked: the path is returned even when no file could be made, and Load
    // then works from its defaults.
    EnsureCopied(path, ProgramIniPath());
    return path;
}

bool TImporterOptions::EnsureCopied(const QString &commonPath, const QString &programPath)
{
    if (QFileInfo::exists(commonPath))
        return true;
    QDir().mkpath(QFileInfo(commonPath).path());
    // QFile::copy never overwrites: a file made meanwhile by another
    // importer or the agent wins.
    QFile::copy(programPath, commonPath);
    // Tests for the file instead of using the result of copy, which is also false when another
    // process made the file first.
    return QFileInfo::exists(commonPath);
}

void TImporterOptions::Load(const TIniFile &ini)
{
    ReadIniList(ini, QStringLiteral("IMPORT_FOLDERS"), ImportFolders);
    // The newest folders stand first, so the surplus is cut from the end: of 12 entries the last
    // two go.
    while (ImportFolders.size() > k_MaxImportFolders)
        ImportFolders.removeLast();
    Autorun = ini.ReadBool(k_Main, QStringLiteral("CB_AUTORUN"), true);
    KeepFolders = ini.ReadBool(k_Main, QStringLiteral("CHECKBOX1"), true);
    LoadExif = ini.ReadBool(k_Main, QStringLiteral("CHECKBOX2"), false);
    SilentAutorun = ini.ReadBool(k_Main, QStringLiteral("CB_SILENT_AUTORUN"), false);
    // These four numbers pass their present value as the default, so a missing key leaves them
    // unchanged on a reload. A missing flag such as CB_AUTORUN goes back to its fixed default
    // instead.
    MinClusterCount = ini.ReadInteger(k_Main, QStringLiteral("MIN_CLUSTER_COUNT"), MinClusterCount);
    MinClustersCount = ini.ReadInteger(k_Main, QStringLiteral("MIN_CLUSTERS_COUNT"), MinClustersCount);
    ClusterMul = ini.ReadInteger(k_Main, QStringLiteral("CLUSTER_MUL"), ClusterMul);
    ClusterAlgo = ini.ReadInteger(k_Main, QStringLiteral("CLUSTER_ALGO"), ClusterAlgo);

    // The dialog needs a current pattern of each kind; a file without one
    // (a failed first-run copy) gets the built-in ones.
    ReadIniList(ini, QStringLiteral("FILE_PATTERN"), FilePatterns);
    if (FilePatterns.isEmpty())
        FilePatterns.append(k_DefaultFilePattern);
    // first() needs a non-empty list, which the built-in pattern guarantees here.
    FilePattern = FilePatterns.first();
    ReadIniList(ini, QStringLiteral("FOLDER_PATTERN"), FolderPatterns);
    if (FolderPatterns.isEmpty())
        FolderPatterns.append(k_DefaultFolderPattern);
    FolderPattern = FolderPatterns.first();
    ReadIniList(ini, QStringLiteral("IMPORT_SUBFOLDERS"), SubFolders);

    SortUp = ini.ReadBool(k_Main, QStringLiteral("SORT_UP"), false);
    LastPath = ini.ReadString(k_Main, QStringLiteral("LAST_PATH"), LastPath);
    TypeMark = ini.ReadInteger(k_Copy, QStringLiteral("TYPEMARK"), 1);
    DeleteAfterCopy = ini.ReadBool(k_Copy, QStringLiteral("DeleteAfterCopy"), true);
    AutoCopyMess = ini.ReadBool(k_Copy, QStringLiteral("AutoCopyMess"), true);
    RunSafe = ini.ReadBool(k_Copy, QStringLiteral("RunSafe"), true);
}

bool TImporterOptions::Save(TIniFile &ini)
{
    bool ok = WriteIniList(ini, QStringLiteral("IMPORT_FOLDERS"), ImportFolders, QString());
    ok = ini.WriteBool(k_Main, QStringLiteral("CB_AUTORUN"), Autorun) && ok;
    ok = ini.WriteBool(k_Main, QStringLiteral("CB_SILENT_AUTORUN"), SilentAutorun) && ok;
    // The box text is trimmed because ReadIniList trims the entries it loads; without that, a
    // trailing space would make a held pattern look new and add it again.
    ok = WriteIniList(ini, QStringLiteral("FILE_PATTERN"), FilePatterns, FilePattern.trimmed()) && ok;
    ok = WriteIniList(ini, QStringLiteral("FOLDER_PATTERN"), FolderPatterns, FolderPattern.trimmed()) && ok;
    ok = ini.WriteBool(k_Main, QStringLiteral("CHECKBOX1"), KeepFolders) && ok;
    ok = ini.WriteBool(k_Main, QStringLiteral("CHECKBOX2"), LoadExif) && ok;
    ok = ini.WriteBool(k_Main, QStringLiteral("SORT_UP"), SortUp) && ok;
    ok = ini.WriteInteger(k_Main, QStringLiteral("Slider"), Slider) && ok;
    ok = ini.WriteBool(k_Copy, QStringLiteral("DeleteAfterCopy"), DeleteAfterCopy) && ok;
    ok = ini.WriteBool(k_Copy, QStringLiteral("AutoCopyMess"), AutoCopyMess) && ok;
    ok = ini.WriteBool(k_Copy, QStringLiteral("RunSafe"), RunSafe) && ok;
    return ok;
}

QString TImporterOptions::SubFolderSuggestion(TDateTime now) const
{
    // Before Load the list is empty and FolderPattern is used; directly after Load the list has at
    // least one entry.
    const QString pattern = FolderPatterns.isEmpty() ? FolderPattern : FolderPatterns.first();
    return PreviewPattern(pattern, QString(), true, now, true);
}

} // namespace korvane
