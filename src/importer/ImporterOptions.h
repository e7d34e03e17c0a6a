#pragma once

#include "platform/DateTime.h"

#include <QString>
#include <QStringList>

namespace korvane {

class TIniFile;

// List sections of "importer.ini": COUNT and VALUE0, VALUE1, ... Entries
// beyond COUNT from an earlier, longer list are left in the file and ignored.
// The list is cleared and filled with the non-empty, trimmed entries.
void ReadIniList(const TIniFile &ini, const QString &section, QStringList &list);
// Puts current (when not empty and not held, compared without regard to case)
// at the top of the list, then writes COUNT and every entry, trimmed. An entry
// that the file cannot hold (a line break) is dropped from the list first, so
// COUNT and the entries written always agree. False when anything was dropped
// or could not be written.
bool WriteIniList(TIniFile &ini, const QString &section, QStringList &list, const QString &current);

// The importer's settings as "importer.ini" keeps them, without any window:
// the options dialog and the main window fill their controls from here and
// hand their state back before it is saved. Owned by the importer's main
// window; read at its first activation, after Cancel and on reset, written on
// OK, before each scan and at the end.
class TImporterOptions
{
public:
    // [MAIN]
    bool Autorun = true;        // CB_AUTORUN: show the importer on new media
    bool SilentAutorun = false; // CB_SILENT_AUTORUN: be the card handler
    bool KeepFolders = true;    // CHECKBOX1
    bool LoadExif = false;      // CHECKBOX2
    int MinClusterCount = 5;    // read only: edits in the file persist
    int MinClustersCount = 10;
    int ClusterMul = 5;
    int ClusterAlgo = 4;
    bool SortUp = false;
    QString LastPath; // read only
    int Slider = 0;   // written only
    // [COPY]
    int TypeMark = 1; // read only
    bool DeleteAfterCopy = true;
    bool AutoCopyMess = true;
    bool RunSafe = true;
    // Lists; the first pattern of each is the current one.
    QStringList ImportFolders;  // IMPORT_FOLDERS, newest first
    QStringList FilePatterns;   // FILE_PATTERN
    QStringList FolderPatterns; // FOLDER_PATTERN
    QStringList SubFolders;     // IMPORT_SUBFOLDERS
    // The texts of the pattern boxes, written as the current entries.
    QString FilePattern;
    QString FolderPattern;

    // The patterns used when the file offers none.
    static const QString k_DefaultFilePattern;
    static const QString k_DefaultFolderPattern;
    // At most this many target folders are kept.
    static constexpr int k_MaxImportFolders = 10;

    // "importer.ini" in the common folder; made from the program folder's copy
    // (no overwrite) when missing, so a fresh user starts from the shipped
    // settings. Empty when there is no common folder.
    static QString CommonIniPath();
    // The shipped first-run settings beside the program, the source of reset.
    static QString ProgramIniPath();
    // The copy step of CommonIniPath for given paths; false when the common
    // file is still missing afterwards.
    static bool EnsureCopied(const QString &commonPath, const QString &programPath);

    // Reads every key; a missing key keeps the current value or its stated
    // default. Empty pattern lists get the built-in patterns.
    void Load(const TIniFile &ini);
    // Writes the keys the importer owns (the read-only numbers are not written
    // back). False when any value was refused or could not be written; every
    // other value is still written.
    bool Save(TIniFile &ini);

    // The sub-folder text offered when the settings are loaded: the current
    // folder pattern expanded for the given moment.
    QString SubFolderSuggestion(TDateTime now) const;
};

} // namespace korvane
