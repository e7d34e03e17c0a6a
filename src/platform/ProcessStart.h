#pragma once

#include <QString>
#include <QStringList>

namespace korvane {

// Starting other programs: always a program and its argument list, never a
// command line handed to a shell, so no file name can turn into a command.
namespace ProcessStart {

// The exit code answered for a program that is still running when the wait ends.
constexpr int k_StillActive = 259;

struct TProcessResult
{
    bool Started = false;  // the program was found and executed
    bool Finished = false; // it ended within the wait
    int ExitCode = -1;     // its exit code; k_StillActive while running; -1 when killed by a signal
    qint64 Pid = 0;
};

// Starts the program and does not wait; it outlives the caller. A program
// without "/" is looked up in PATH. An empty working folder keeps ours.
bool StartDetached(const QString &program, const QStringList &args, const QString &workingFolder = QString(),
                   qint64 *pid = nullptr);

// Starts the program and waits up to timeoutMs for it to end (a negative
// timeout waits without limit). A program that is still running afterwards
// keeps running; it is reaped when it ends.
TProcessResult StartAndWait(const QString &program, const QStringList &args, const QString &workingFolder,
                            int timeoutMs);

// Opens a file or folder with the desktop's default application. False when
// the path does not exist or no opener could be started.
bool OpenDocument(const QString &path);

// The program that opens documents outside a graphical session ("xdg-open");
// tests point it at a stand-in.
void SetDocumentOpenerProgram(const QString &program);

} // namespace ProcessStart
} // namespace korvane
