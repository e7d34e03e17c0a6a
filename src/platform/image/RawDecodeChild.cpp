#include "platform/image/RawDecodeChild.h"

#include "platform/ExecArguments.h"
#include "platform/SpecialFolders.h"
#include "platform/image/Log.h"

#include <initializer_list>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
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

std::mutex &OptionsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The options, and how often they were set: a helper started under other
// options is not given another file.
struct TStoredOptions
{
    TRawHelperOptions Options;
    quint64 Generation = 0;
};

TStoredOptions &StoredOptions()
{
    static TStoredOptions stored;
    return stored;
}

TStoredOptions CurrentOptions()
{
    std::lock_guard<std::mutex> lock(OptionsMutex());
    return StoredOptions();
}

QString ProgramOf(const TRawHelperOptions &options)
{
    if (!options.Program.isEmpty())
        return options.Program;
    return SpecialFolders::ProgramFolder() + QStringLiteral("/kv_rawdecode");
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

void CloseAll(std::initializer_list<int> fds)
{
    for (int fd : fds)
        if (fd >= 0)
            close(fd);
}

// LibRaw develops with OpenMP. Worker threads that spin while they wait cost
// far more than the work itself when several helpers (and the program's own
// threads) share the processors, so they sleep instead, unless the user
// chose otherwise.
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

// Waits until fd is ready for events or the time is up: 1 ready, 0 timed
// out, -1 failed.
int PollFor(int fd, short events, int timeoutMs)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready < 0 ? -1 : ready;
    }
}

} // namespace

TRawDecodeChild::~TRawDecodeChild()
{
    Stop();
}

TRawDecodeChild &TRawDecodeChild::ForThisThread()
{
    // Ends and reaps the helper when the thread (or the program) ends.
    thread_local TRawDecodeChild helper;
    return helper;
}

void TRawDecodeChild::SetOptions(const TRawHelperOptions &options)
{
    std::lock_guard<std::mutex> lock(OptionsMutex());
    StoredOptions().Options = options;
    ++StoredOptions().Generation;
}

TRawHelperOptions TRawDecodeChild::Options()
{
    return CurrentOptions().Options;
}

QString TRawDecodeChild::HelperProgram()
{
    return ProgramOf(Options());
}

bool TRawDecodeChild::Send(const TRawRequestHeader &request, const QByteArray &payload, const QString &what)
{
    uint8_t header[k_RawRequestHeaderSize];
    WriteRawRequestHeader(request, header);
    TRawRequestHeader checked;
    // A request the helper would refuse (an overlong path) would cost it its life.
    if (!ReadRawRequestHeader(header, checked) || checked.PayloadSize != uint64_t(payload.size()))
        return false;
    const TStoredOptions stored = CurrentOptions();
    const TRawHelperOptions &options = stored.Options;
    m_reused = IsReusable(stored.Generation);
    m_received = 0;
    m_endedUnasked = false;
    if (!m_reused) {
        Stop();
        if (!Start(options))
            return false;
        m_generation = stored.Generation;
    }
    m_what = what;
    m_answerPending = true;
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, options.TimeoutMs));
    return WriteRequest(header, sizeof(header)) &&
           WriteRequest(reinterpret_cast<const uint8_t *>(payload.constData()), size_t(payload.size()));
}

bool TRawDecodeChild::IsReusable(quint64 generation)
{
    if (m_pid <= 0 || m_answerPending || m_generation != generation)
        return false;
    // Output nobody asked for, or a helper that has ended since its last
    // answer (its output closes with it), is not given another file.
    if (PollFor(m_output, POLLIN, 0) != 0)
        return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == 0)
        return true;
    m_pid = -1;
    return false;
}

bool TRawDecodeChild::Start(const TRawHelperOptions &options)
{
    m_program = ProgramOf(options);

    // Everything the child needs is made before fork: between fork and exec
    // it may only make system calls.
    const TExecArguments argv(m_program, {QString::number(std::max(1, options.IdleMs))});
    std::vector<char *> envp = HelperEnvironment();
    const bool limitMemory = k_CanLimitAddressSpace && options.MemoryLimit > 0;
    const rlimit memory{rlim_t(options.MemoryLimit), rlim_t(options.MemoryLimit)};
    const rlimit noCore{0, 0};

    // Requests go over a socket so that writing to a helper that has just
    // died fails with an error instead of a signal that would end the program.
    int requestFds[2] = {-1, -1};
    int answerFds[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, requestFds) != 0)
        return false;
    if (pipe2(answerFds, O_CLOEXEC) != 0) {
        CloseAll({requestFds[0], requestFds[1]});
        return false;
    }
    for (int *fd : {&requestFds[0], &requestFds[1], &answerFds[0], &answerFds[1]})
        *fd = AboveStandardStreams(*fd);
    if (requestFds[0] < 0 || requestFds[1] < 0 || answerFds[0] < 0 || answerFds[1] < 0 ||
        fcntl(requestFds[0], F_SETFL, O_NONBLOCK) != 0) {
        CloseAll({requestFds[0], requestFds[1], answerFds[0], answerFds[1]});
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // dup2 leaves the new descriptors open across exec; everything else
        // the program holds (catalogue, sockets, other helpers' channels) is closed.
        if (dup2(requestFds[1], STDIN_FILENO) < 0 || dup2(answerFds[1], STDOUT_FILENO) < 0)
            _exit(127);
        close_range(3, ~0U, 0);
        if (limitMemory)
            setrlimit(RLIMIT_AS, &memory);
        // A crash costs one file; it must not also leave a core file behind.
        setrlimit(RLIMIT_CORE, &noCore);
        execve(argv.Program(), argv.Argv(), envp.data());
        _exit(127);
    }
    CloseAll({requestFds[1], answerFds[1]});
    if (pid < 0) {
        CloseAll({requestFds[0], answerFds[0]});
        return false;
    }
    // A larger pipe lets a picture through in far fewer turns between the
    // helper and us; the system's ceiling for it may be lower, which is fine.
    fcntl(answerFds[0], F_SETPIPE_SZ, 1 << 20);
    m_pid = pid;
    m_input = requestFds[0];
    m_output = answerFds[0];
    m_answerPending = false;
    return true;
}

bool TRawDecodeChild::WriteRequest(const uint8_t *data, size_t size)
{
    while (size > 0) {
        if (m_input < 0)
            return false;
        const ssize_t n = send(m_input, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A helper that stops reading its request is stopped at the deadline.
            const int ready = PollFor(m_input, POLLOUT, RemainingMs());
            if (ready > 0)
                continue;
            Fail(ready == 0 ? TFault::Timeout : TFault::Refused);
            return false;
        }
        Fail(TFault::Refused);
        return false;
    }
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
        const int left = RemainingMs();
        const int ready = left == 0 ? 0 : PollFor(m_output, POLLIN, left);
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
    if (m_output < 0)
        return false;
    // Whatever is there already beyond the answer would be read as the next
    // file's; a helper that has only ended since leaves its answer standing.
    if (PollFor(m_output, POLLIN, 0) > 0) {
        uint8_t extra = 0;
        ssize_t n = 0;
        do
            n = read(m_output, &extra, 1);
        while (n < 0 && errno == EINTR);
        if (n != 0) {
            Fail(TFault::Long);
            return false;
        }
    }
    m_answerPending = false;
    return true;
}

int TRawDecodeChild::Reap()
{
    CloseAll({m_input, m_output});
    m_input = m_output = -1;
    m_answerPending = false;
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
    m_endedUnasked = m_reused && m_received == 0 && (fault == TFault::Short || fault == TFault::Refused);
    Report(fault, Reap());
}

void TRawDecodeChild::Report(TFault fault, int status)
{
    static const char *const k_Faults[] = {"took too long", "answered too little", "answered too much",
                                           "answered a malformed frame", "did not take the request"};
    qCWarning(lcImage).noquote() << "raw decoding helper" << k_Faults[int(fault)]
                                 << "(" + Describe(status) + "):" << m_program << m_what;
}

void TRawDecodeChild::Stop()
{
    CloseAll({m_input, m_output});
    m_input = m_output = -1;
    m_answerPending = false;
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

} // namespace korvane
