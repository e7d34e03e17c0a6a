#pragma once

#include <QString>
#include <QStringList>

namespace korvane {

// The "Owner" values of the importer's hand-over file.
struct TViewerHandOverOwner
{
    QString Application; // the importer's file name without folder
    QString Version;     // the main window's caption
    QString Date;        // the program file's last-write date, short date format
    int ColorScheme = 0;
    QString LangData; // the current language file in the program's language folder
};

// The importer's hand-over to the viewer program: the file "kviewer.ini" in
// the common folder that tells the viewer which picture to show, and where
// the viewer program is.
class TViewerHandOver
{
public:
    static constexpr const char *k_FileName = "kviewer.ini";

    // "kviewer.ini" in the common folder; the folder is created when missing.
    static QString SessionFileName();
    // The setting "ViewerPath" (default "KorvaneViewer" beside the program).
    static QString ViewerProgram();

    // Writes the hand-over file: with a file list its "FileList" section,
    // otherwise the folder and the current file in "Files". False when the
    // file cannot be written, and when any value holds a line break: such a
    // value would end its line early and the rest would read as keys of an
    // outsider's choosing, so nothing is written then.
    static bool Write(const QString &iniPath, const TViewerHandOverOwner &owner, const QStringList &files,
                      const QString &folder, const QString &current);

    static bool HasLineBreak(const QString &value);
};

} // namespace korvane
