/*
 * Starts the test program again as a child process that runs one registered function, and waits
 * for its exit code. The parent passes a marker, the function's name and the arguments on the
 * command line; the child's main recognises them through RunAsChildIfAsked.
 */
#include "support/ChildProcess.h"

#include <QFile>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace korvane::test {

namespace {

std::map<std::string, ChildFunction> &Children()
{
    // A local static exists from its first use, so registrations made during static initialisation
    // in other source files find a constructed map.
    static std::map<std::string, ChildFunction> children;
    return children;
}

std::string SelfPath()
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    // readlink adds no terminating zero, so the length comes from its result.
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

} // namespace

bool RegisterChild(const char *name, ChildFunction function)
{
    Children()[name] = std::move(function);
    return true;
}

bool RunAsChildIfAsked(int argc, char **argv, int &exitCode)
{
    if (argc < 3 || std::string(argv[1]) != "--kv-child")
        return false;
    const auto it = Children().find(argv[2]);
    if (it == Children().end()) {
        // Still answers true, so a child with an unknown name exits instead of running the tests.
        exitCode = 127;
        return true;
    }
    QStringList args;
    for (int i = 3; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    exitCode = it->second(args);
    return true;
}

qint64 StartChild(const QString &name, const QStringList &args)
{
    const std::string self = SelfPath();
    std::vector<std::string> words = {self, "--kv-child", name.toStdString()};
    for (const QString &a : args)
        words.push_back(QFile::encodeName(a).toStdString());
    std::vector<char *> argv;
    // Pointers are taken only once the list is complete, because growing the vector can move the
    // strings.
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

int WaitChild(qint64 pid, int timeoutMs)
{
    // Also catches StartChild's -1, which waitpid and kill would take to mean more than one
    // process.
    if (pid <= 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
        if (r == pid)
            break;
        if (r < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(static_cast<pid_t>(pid), SIGKILL);
            // Collects the killed child so that no zombie remains.
            waitpid(static_cast<pid_t>(pid), &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunChild(const QString &name, const QStringList &args, int timeoutMs)
{
    return WaitChild(StartChild(name, args), timeoutMs);
}

} // namespace korvane::test
