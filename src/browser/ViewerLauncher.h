#pragma once

#include "browser/LauncherCatalogue.h"
#include "safes/EncRec.h"
#include "safes/WorkingCopy.h"
#include "safes/WorkingCopyKeeper.h"
#include "shared/ReadablePicture.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

// The values of the hand-over file's "Owner" section and its language file.
struct TViewerSessionOwner
{
    QString Version;
    QString Date;        // the program file's last-write date, in the short date format
    int ColorScheme = 2; // 0 classic, 1 blue, 2 silver, 3 olive
    QString LangData;    // the current language file beside the program

    // The running program's values with the given colour scheme.
    static TViewerSessionOwner Current(int colorScheme);
};

// Hands pictures over to the sibling viewer and opens them in the filter
// product. The viewer reads the hand-over file "safe.ini" and is started with
// the single argument "Safe.mutex"; programs are always started with an
// argument list, never through a shell.
//
// A safe file of an open safe is handed over as a working copy in the private
// runtime folder. The copy stays while the viewer runs and is removed when it
// ends (the keeper watches it); when the viewer cannot be started, the copy
// goes at once. Without a viewer program, plain files open in the desktop's
// default viewer and safe files are not handed over at all.
class TViewerLauncher
{
public:
    static constexpr const char *k_SessionFileName = "safe.ini";
    static constexpr const char *k_ViewerArgument = "Safe.mutex";

    TViewerLauncher(TLauncherCatalogue &catalogue, TWorkingCopyKeeper &keeper);

    // The values written to the "Owner" section; unless set, the running
    // program's values at the time of writing with the scheme below.
    void SetSessionOwner(const TViewerSessionOwner &owner) { m_owner = owner; }
    // The colour scheme the program shows now, which the viewer takes over.
    void SetColorScheme(int scheme) { m_colorScheme = scheme; }
    // The viewer program; the setting "ViewerPath" (default "KorvaneViewer"
    // beside the program) unless set.
    void SetViewerProgram(const QString &program) { m_viewerProgram = program; }
    QString ViewerProgram() const;
    // True when the viewer program is an executable file.
    bool ViewerExists() const;
    // The setting "ViewerPath" below the program's settings key.
    static QString ViewerPathSetting();

    // "QRTW_sessions" in the common folder, created when missing; no trailing "/".
    static QString GetViewerSessionFolder();
    static QString SessionFileName();

    // Writes the hand-over file: with a file list its "FileList" section,
    // otherwise the folder as "CurrentDir"; `file` is shown first when given.
    // False when any value holds a line break (nothing is written then) or the
    // file cannot be written.
    bool WriteViewerSession(const QStringList &files, const QString &folder, const QString &file);

    // Starts the viewer without waiting; its process id, or none when it
    // could not be started.
    std::optional<qint64> StartViewer();

    // For a safe file of an open safe: decrypts it into `copy`, replaces the
    // path by the copy's and fills `trailer` (when given) with the safe file's
    // trailer. In every other case the path stays as it was and the answer is
    // false.
    bool DecryptForViewer(QString &path, TWorkingCopy &copy, TEncRec *trailer = nullptr);

    // Writes an edited working copy back into the safe file it was decrypted
    // from, by the trailer's method and with the trailer's item id for the
    // catalogue. The old safe file is replaced in one atomic rename, only once
    // the new one is complete on disk; on any failure it stays as it was and
    // no temporary file is left. False when anything failed, and when `copy`
    // holds no decrypted picture.
    bool ReencryptViewedFile(const TWorkingCopy &copy, const TEncRec &trailer);

    // The browser panel's full view of one file: the hand-over file for the
    // file's folder and the file, then the viewer.
    bool ViewImages(const QString &file);
    // The thumbnail view's full view of several files, `current` first.
    bool ViewFiles(const QStringList &files, const QString &current);

    // How the quick view reads a safe file's picture: from memory where it
    // can, for the open safes of the catalogue.
    TSafePictureOpener SafePictureOpener() const;

    // Opens the picture in the filter product, when that is set up.
    bool StartFilterProduct(const QString &file);

    // Values that would break a line of the hand-over file or a program's
    // argument list are refused.
    static bool HasLineBreak(const QString &value);

private:
    bool HandOver(const QStringList &files, const QString &folder, const QString &current,
                  std::vector<TWorkingCopy> &copies);
    bool OpenWithoutViewer(const QString &file);

    TLauncherCatalogue &m_catalogue;
    TWorkingCopyKeeper &m_keeper;
    std::optional<TViewerSessionOwner> m_owner;
    int m_colorScheme = 2;
    QString m_viewerProgram;
};

} // namespace korvane
