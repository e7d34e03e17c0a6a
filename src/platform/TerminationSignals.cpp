/*
 * Carries a termination signal from the handler to the object's own thread through a socket pair:
 * the handler writes the number, the notifier wakes ReadPending, and that drains the pair and
 * emits Received. The writing end sits in one process-wide atomic, and claiming it decides which
 * object may install handlers. Uninstall undoes the setup and also serves a constructor that
 * failed halfway.
 */
#include "platform/TerminationSignals.h"

#include "platform/Log.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace korvane {

namespace {

constexpr int k_Signals[] = {SIGTERM, SIGINT, SIGHUP};

// The one thing the handler may touch: the writing end of the socket pair.
// A process has one set of signal handlers, so this is one value per process.
std::atomic<int> g_writeEnd{-1};

extern "C" void OnTerminationSignal(int signalNumber)
{
    // write may change errno, and the interrupted code may be about to read it.
    const int savedErrno = errno;
    const int fd = g_writeEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        // A full pair already holds a request to end: dropping this one loses nothing.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

TTerminationSignals::TTerminationSignals(QObject *parent) : QObject(parent)
{
    // Non-blocking at both ends: the handler must not hang on a full pair, and ReadPending stops
    // when the pair is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_fds) != 0) {
        qCWarning(lcPlatform, "no socket pair for the termination signals: %s", std::strerror(errno));
        m_fds[0] = m_fds[1] = -1;
        return;
    }
    int expected = -1;
    if (!g_writeEnd.compare_exchange_strong(expected, m_fds[1])) {
        qCWarning(lcPlatform, "the termination signals are handled elsewhere in this process already");
        Uninstall();
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_fds[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TTerminationSignals::ReadPending);
    struct sigaction action
    {
    };
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Set before the first handler goes in, so that a failure partway makes Uninstall restore
    // those already replaced.
    m_installed = true;
    for (size_t i = 0; i < std::size(k_Signals); ++i) {
        bool ok = ::sigaction(k_Signals[i], nullptr, &m_previous[i]) == 0;
        // A program started with nohup keeps ignoring the hang-up.
        if (ok && m_previous[i].sa_handler == SIG_IGN)
            continue;
        ok = ok && ::sigaction(k_Signals[i], &action, nullptr) == 0;
        if (!ok) {
            qCWarning(lcPlatform, "cannot handle signal %d: %s", k_Signals[i], std::strerror(errno));
            Uninstall();
            return;
        }
    }
}

TTerminationSignals::~TTerminationSignals()
{
    Uninstall();
}

void TTerminationSignals::Uninstall()
{
    // The handlers go back first, so that no new signal writes to a descriptor about to be closed.
    if (m_installed) {
        for (size_t i = 0; i < std::size(k_Signals); ++i)
            ::sigaction(k_Signals[i], &m_previous[i], nullptr);
        m_installed = false;
    }
    m_notifier.reset();
    int mine = m_fds[1];
    // Clears the slot only if it holds this object's descriptor; an object that lost the claim
    // leaves the owner's alone.
    g_writeEnd.compare_exchange_strong(mine, -1);
    for (int &fd : m_fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TTerminationSignals::ReadPending()
{
    // The last byte wins: 15 followed by 2 gives one Received(2).
    int last = 0;
    unsigned char buffer[64];
    for (;;) {
        const ssize_t n = ::read(m_fds[0], buffer, sizeof(buffer));
        if (n > 0) {
            last = buffer[n - 1];
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (last != 0) {
        qCInfo(lcPlatform, "signal %d: closing as File > Exit does", last);
        emit Received(last);
    }
}

} // namespace korvane
