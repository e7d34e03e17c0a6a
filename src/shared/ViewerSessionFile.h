#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace korvane {

// What a program tells the sibling viewer in its hand-over file.
struct TViewerSession
{
    // The "Owner" section: who hands over.
    QString Application;
    QString Version;
    QString Date; // the program file's last-write date, short date format
    int ColorScheme = 0;
    // The language file the viewer speaks.
    QString LangData;
    // The "Params" section: each program's own settings for the viewer.
    QList<QPair<QString, int>> Params;
};

// The hand-over file to the sibling viewer, one layout for both programs
// ("safe.ini" of the browser, "kviewer.ini" of the importer).
class TViewerSessionFile
{
public:
    // Writes the file: with a file list its "FileList" section, otherwise the
    // folder as "CurrentDir"; `current` is shown first when given. The lists
    // of an earlier hand-over are replaced whole, so they never mix with this
    // one. False when the file cannot be written, and when any value holds a
    // line break: such a value would end its line early and the rest would
    // read as keys of an outsider's choosing, so nothing is written then.
    static bool Write(const QString &iniPath, const TViewerSession &session, const QStringList &files,
                      const QString &folder, const QString &current);

    static bool HasLineBreak(const QString &value);
};

} // namespace korvane
