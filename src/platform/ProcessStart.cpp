#include "platform/ProcessStart.h"

#include "platform/ExecArguments.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

#include <chrono>
#include <mutex>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace korvane::ProcessStart {

namespace {

std::mutex g_openerMutex;
QString g_openerProgram = QStringLiteral("xdg-open");

QString OpenerProgram()
{
    std::lock_guard<std::mutex> lock(g_openerMutex);
    return g_openerProgram;
}

// A child that outlives the wait still has to be collected when it ends, or
// it would stay behind as a zombie for the rest of our run.
void ReapLater(pid_t pid)
{
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

} // namespace

bool StartDetached(const QString &program, const QStringList &args, const QString &workingFolder, qint64 *pid)
{
    if (program.isEmpty())
        return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached(pid);
}

TProcessResult StartAndWait(const QString &program, const QStringList &args, const QString &workingFolder,
                            int timeoutMs)
{
    TProcessResult result;
    if (program.isEmpty())
        return result;
    const TExecArguments argv(program, args);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray folder = QFile::encodeName(workingFolder);
    if (!workingFolder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv.Program(), &actions, nullptr, argv.Argv(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return result;
    result.Started = true;
    result.Pid = pid;
    result.ExitCode = k_StillActive;

    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(std::max(0, timeoutMs));
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            result.Finished = true;
            result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return result;
        }
        if (r < 0 && errno != EINTR)
            return result; // someone else collected it; we cannot know its code
        const auto now = std::chrono::steady_clock::now();
        if (timeoutMs >= 0 && now >= deadline)
            break;
        // Short pauses first, so quick programs answer quickly; long waits poll gently.
        const bool early = now - start < std::chrono::milliseconds(200);
        std::this_thread::sleep_for(std::chrono::milliseconds(early ? 2 : 20));
    }
    ReapLater(pid);
    return result;
}

bool OpenDocument(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return false;
    const QString absolute = info.absoluteFilePath();
    // The desktop services need a graphical session; without one the opener
    // program does the same job.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && OpenerProgram() == QLatin1String("xdg-open"))
        return QDesktopServices::openUrl(QUrl::fromLocalFile(absolute));
    // An absolute path never starts with "-", so the opener cannot read it as an option.
    return StartDetached(OpenerProgram(), {absolute});
}

void SetDocumentOpenerProgram(const QString &program)
{
    std::lock_guard<std::mutex> lock(g_openerMutex);
    g_openerProgram = program;
}

} // namespace korvane::ProcessStart
