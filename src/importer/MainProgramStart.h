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

// What RunMainProgram did, for the caller and for tests.
enum class TRunResult {
    NoProgram, // no path in the settings, or no file there
    Started,   // it did not run and was started
    Activated, // it ran already
    StartFailed
};

// Writes the last target folder as LastMediaPath, then starts the main
// program named by the settings (program and no arguments, never a shell)
// unless it runs, and in any case posts it the show-last-import message.
// setWorkEnabled(false) is called before and (true) after, so the strip's
// loader leaves the catalogue alone meanwhile.
TRunResult RunMainProgram(const QString &lastTargetFolder, const QString &ownAddress,
                          const std::function<void(bool)> &setWorkEnabled);

} // namespace MainProgramStart
} // namespace korvane
