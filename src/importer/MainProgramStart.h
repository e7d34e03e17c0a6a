#pragma once

#include <QString>

#include <functional>

namespace korvane {

// Handing the pictures just copied over to the main program: it is started
// when it does not run, and asked to show the folder of the last import.
namespace MainProgramStart {

// Posted to the main program's window: open the folder of LastMediaPath.
inline constexpr quint32 k_ShowLastImportMessage = 0x3892;
// The main program's window title begins with this (letter case aside).
inline constexpr char k_MainProgramTitle[] = "Korvane Quillstead";

// True when a process runs the program file at this path. The kernel names
// each process's file with every link resolved, so the path is compared as
// given and resolved, both exactly. procRoot is "/proc" but for tests.
bool IsProcessRunning(const QString &path, const QString &procRoot = QStringLiteral("/proc"));

// Posts the show-last-import message to every port whose title begins with
// the main program's title, our own port left out. Answers how many took it.
int ActivateMainProgramWindow(const QString &ownAddress);

// The main program's file name beside the importer, as the build and the
// installation put them.
inline constexpr char k_MainProgramFile[] = "Quillstead";

// The main program to start: the path the settings name, else the main
// program in besideFolder (the importer's own folder).
QString MainProgramPath(const QString &besideFolder);

// True when the main program runs for this user: a message port of ours
// other than ownAddress carries its title. A process of the same file run
// by someone else has no port here and does not count.
bool IsMainProgramRunning(const QString &ownAddress);

// What RunMainProgram did, for the caller and for tests.
enum class TRunResult {
    NoProgram, // no path in the settings, or no file there
    Started,   // it did not run and was started
    Activated, // it ran already
    StartFailed
};

// Writes the last target folder as LastMediaPath, then starts the main
// program (MainProgramPath; program and no arguments, never a shell)
// unless it runs, and in any case posts it the show-last-import message.
// setWorkEnabled(false) is called before and (true) after, so the strip's
// loader leaves the catalogue alone meanwhile. besideFolder: the importer's
// folder unless given.
TRunResult RunMainProgram(const QString &lastTargetFolder, const QString &ownAddress,
                          const std::function<void(bool)> &setWorkEnabled, const QString &besideFolder = QString());

} // namespace MainProgramStart
} // namespace korvane
