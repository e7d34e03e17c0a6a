#include "platform/image/RawDecodeChild.h"

#include "platform/ExecArguments.h"
#include "platform/SpecialFolders.h"
#include "platform/image/Log.h"

#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_ADDRESS_SANITIZER 1
#endif
#endif

extern char **environ;

namespace korvane {

namespace {

constexpr int k_ExitNotDecodable = 1;

std::mutex &OptionsMutex()
{
    static std::mutex mutex;
    return mutex;
}

TRawHelperOptions &StoredOptions()
{
    static TRawHelperOptions options;
    return options;
}

// The sanitizer's shadow memory needs far more address space than any limit
// that means something, so a sanitizer build runs the helper without one.
constexpr bool k_CanLimitAddressSpace =
#ifdef KV_ADDRESS_SANITIZER
    false;
#else
    true;
#endif

// A descriptor that cannot be one of the standard three, so that moving the
// helper's input and output into place never overwrites the other (a
// program started with its standard streams closed gets them back as new
// descriptors).
int AboveStandardStreams(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}

int OpenInput(const QByteArray *input)
{
    if (!input)
        return AboveStandardStreams(open("/dev/null", O_RDONLY | O_CLOEXEC));
    // An anonymous in-memory file: the helper reads it at its own pace, and
    // no pipe can fill up or break while the helper has not started reading.
    const int fd = AboveStandardStreams(memfd_create("kv-rawdecode-input", MFD_CLOEXEC));
    if (fd < 0)
        return -1;
    const char *data = input->constData();
    qint64 left = input->size();
    while (left > 0) {
        const ssize_t n = write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            return -1;
        }
        data += n;
        left -= n;
    }
    if (lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// LibRaw develops with OpenMP. Worker threads that spin while they wait cost
// a fresh helper far more than the work itself when several helpers (and the
// program's own threads) share the processors, so they sleep instead, unless
// the user chose otherwise.
std::vector<char *> HelperEnvironment()
{
    static char k_Passive[] = "OMP_WAIT_POLICY=PASSIVE";
    std::vector<char *> envp;
    bool chosen = false;
    for (char **entry = environ; entry && *entry; ++entry) {
        chosen = chosen || std::strncmp(*entry, "OMP_WAIT_POLICY=", 16) == 0;
        envp.push_back(*entry);
    }
    if (!chosen)
        envp.push_back(k_Passive);
    envp.push_back(nullptr);
    return envp;
}

QString Describe(int status)
{
    if (WIFSIGNALED(status))
        return QStringLiteral("ended by signal %1").arg(WTERMSIG(status));
    if (WIFEXITED(status))
        return QStringLiteral("ended with exit code %1").arg(WEXITSTATUS(status));
    return QStringLiteral("ended");
}

} // namespace

TRawDecodeChild::~TRawDecodeChild()
{
    Kill();
}

void TRawDecodeChild::SetOptions(const TRawHelperOptions &options)
{
    std::lock_guard<std::mutex> lock(OptionsMutex());
    StoredOptions() = options;
}

TRawHelperOptions TRawDecodeChild::Options()
{
    std::lock_guard<std::mutex> lock(OptionsMutex());
    return StoredOptions();
}

QString TRawDecodeChild::HelperProgram()
{
    const TRawHelperOptions options = Options();
    if (!options.Program.isEmpty())
        return options.Program;
    return SpecialFolders::ProgramFolder() + QStringLiteral("/kv_rawdecode");
}

bool TRawDecodeChild::Start(const QStringList &args, const QByteArray *input)
{
    Kill();
    const TRawHelperOptions options = Options();
    m_program = HelperProgram();
    m_args = args;
    m_received = 0;

    // Everything the child needs is made before fork: between fork and exec
    // it may only make system calls.
    const TExecArguments argv(m_program, args);
    std::vector<char *> envp = HelperEnvironment();
    const bool limitMemory = k_CanLimitAddressSpace && options.MemoryLimit > 0;
    const rlimit memory{rlim_t(options.MemoryLimit), rlim_t(options.MemoryLimit)};
    const rlimit noCore{0, 0};

    const int inputFd = OpenInput(input);
    if (inputFd < 0)
        return false;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        close(inputFd);
        return false;
    }
    pipeFds[0] = AboveStandardStreams(pipeFds[0]);
    pipeFds[1] = AboveStandardStreams(pipeFds[1]);
    if (pipeFds[0] < 0 || pipeFds[1] < 0) {
        close(inputFd);
        close(pipeFds[0]);
        close(pipeFds[1]);
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // dup2 leaves the new descriptors open across exec; everything else
        // the program holds (catalogue, sockets, other helpers' pipes) is closed.
        if (dup2(inputFd, STDIN_FILENO) < 0 || dup2(pipeFds[1], STDOUT_FILENO) < 0)
            _exit(127);
        close_range(3, ~0U, 0);
        if (limitMemory)
            setrlimit(RLIMIT_AS, &memory);
        // A crash costs one file; it must not also leave a core file behind.
        setrlimit(RLIMIT_CORE, &noCore);
        execve(argv.Program(), argv.Argv(), envp.data());
        _exit(127);
    }
    close(inputFd);
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return false;
    }
    // A larger pipe lets a picture through in far fewer turns between the
    // helper and us; the system's ceiling for it may be lower, which is fine.
    fcntl(pipeFds[0], F_SETPIPE_SZ, 1 << 20);
    m_pid = pid;
    m_output = pipeFds[0];
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, options.TimeoutMs));
    return true;
}

int TRawDecodeChild::RemainingMs() const
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
    return int(std::max<qint64>(0, left.count()));
}

bool TRawDecodeChild::ReadHeader(TRawFrameHeader &header)
{
    uint8_t bytes[k_RawFrameHeaderSize];
    if (!Read(bytes, sizeof(bytes)))
        return false;
    if (ReadRawFrameHeader(bytes, header))
        return true;
    Fail(TFault::Malformed);
    return false;
}

bool TRawDecodeChild::Read(void *buffer, size_t size)
{
    auto *p = static_cast<uint8_t *>(buffer);
    while (size > 0) {
        if (m_output < 0)
            return false;
        // A helper that keeps writing slowly is stopped at the deadline too.
        if (RemainingMs() == 0) {
            Fail(TFault::Timeout);
            return false;
        }
        pollfd fd{m_output, POLLIN, 0};
        const int ready = poll(&fd, 1, RemainingMs());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            Fail(TFault::Timeout);
            return false;
        }
        const ssize_t n = ready < 0 ? -1 : read(m_output, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Fail(TFault::Short);
            return false;
        }
        p += n;
        size -= size_t(n);
        m_received += quint64(n);
    }
    return true;
}

bool TRawDecodeChild::Finish()
{
    uint8_t extra = 0;
    for (;;) {
        if (m_output < 0)
            return false;
        // A helper that keeps writing slowly is stopped at the deadline too.
        if (RemainingMs() == 0) {
            Fail(TFault::Timeout);
            return false;
        }
        pollfd fd{m_output, POLLIN, 0};
        const int ready = poll(&fd, 1, RemainingMs());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            Fail(TFault::Timeout);
            return false;
        }
        const ssize_t n = ready < 0 ? -1 : read(m_output, &extra, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != 0) {
            Fail(TFault::Long);
            return false;
        }
        break;
    }
    const int status = Reap();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    Report(TFault::ExitCode, status);
    return false;
}

int TRawDecodeChild::Reap()
{
    if (m_output >= 0) {
        close(m_output);
        m_output = -1;
    }
    if (m_pid <= 0)
        return 0;
    int status = 0;
    // The helper has closed its output or broken its frame; give it until the
    // deadline to end on its own before it is killed.
    for (int pause = 1;; pause = std::min(pause * 2, 20)) {
        const pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid || (r < 0 && errno != EINTR))
            break;
        if (r == 0 && RemainingMs() == 0) {
            kill(m_pid, SIGKILL);
            while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        if (r == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
    m_pid = -1;
    return status;
}

void TRawDecodeChild::Fail(TFault fault)
{
    // A helper that has only closed its output is ending: it may still say
    // why with its exit code. Any other fault is not waited for.
    if (fault != TFault::Short && m_pid > 0)
        kill(m_pid, SIGKILL);
    Report(fault, Reap());
}

void TRawDecodeChild::Report(TFault fault, int status)
{
    // "Cannot decode this file" is an ordinary answer, not a fault.
    if (fault == TFault::Short && m_received == 0 && WIFEXITED(status) && WEXITSTATUS(status) == k_ExitNotDecodable)
        return;
    static const char *const k_Faults[] = {"took too long", "answered too little", "answered too much",
                                           "answered a malformed frame", "failed"};
    qCWarning(lcImage).noquote() << "raw decoding helper" << k_Faults[int(fault)]
                                 << "(" + Describe(status) + "):" << m_program << m_args.join(QLatin1Char(' '));
}

void TRawDecodeChild::Kill()
{
    if (m_output >= 0) {
        close(m_output);
        m_output = -1;
    }
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

} // namespace korvane
