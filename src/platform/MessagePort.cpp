#include "platform/MessagePort.h"

#include "platform/Log.h"
#include "platform/MessageWire.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace korvane {

namespace {

using namespace MessageWire;

const QString k_Suffix = QStringLiteral(".port");

// A peer that connects and then says nothing is dropped after this long.
constexpr int k_IdleConnectionMs = 10000;

using TClock = std::chrono::steady_clock;

// The ports of this process, so that a send to a port of the calling thread
// is a direct call and enumeration does not ask this process over a socket.
QMutex g_portsMutex;
std::vector<TMessagePort *> g_ports;

bool PeerIsSameUser(int fd, qint64 *pid = nullptr)
{
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred))
        return false;
    if (pid)
        *pid = cred.pid;
    return cred.uid == geteuid();
}

// A socket address names at most 107 bytes. A port in a deeper runtime folder
// is reached through a handle on its folder, "/proc/self/fd/N/name", which the
// kernel resolves as it would the long path.
class TSocketAddress
{
public:
    explicit TSocketAddress(const QString &path)
    {
        const QByteArray native = QFile::encodeName(path);
        if (native.isEmpty())
            return;
        if (Fill(native))
            return;
        const int slash = native.lastIndexOf('/');
        if (slash < 0)
            return;
        const QByteArray folder = slash == 0 ? QByteArray("/") : native.left(slash);
        m_folderFd = open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (m_folderFd >= 0)
            Fill("/proc/self/fd/" + QByteArray::number(m_folderFd) + native.mid(slash));
    }
    ~TSocketAddress()
    {
        if (m_folderFd >= 0)
            close(m_folderFd);
    }
    TSocketAddress(const TSocketAddress &) = delete;
    TSocketAddress &operator=(const TSocketAddress &) = delete;

    bool IsValid() const { return m_valid; }
    const sockaddr *Get() const { return reinterpret_cast<const sockaddr *>(&m_addr); }
    socklen_t Size() const { return sizeof(m_addr); }

private:
    bool Fill(const QByteArray &native)
    {
        if (static_cast<size_t>(native.size()) >= sizeof(m_addr.sun_path))
            return false;
        std::memset(&m_addr, 0, sizeof(m_addr));
        m_addr.sun_family = AF_UNIX;
        std::memcpy(m_addr.sun_path, native.constData(), static_cast<size_t>(native.size()));
        m_valid = true;
        return true;
    }

    sockaddr_un m_addr{};
    int m_folderFd = -1;
    bool m_valid = false;
};

int RemainingMs(TClock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool WaitFor(int fd, short events, TClock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = poll(&p, 1, RemainingMs(deadline));
        if (r > 0)
            return (p.revents & events) != 0 || (p.revents & (POLLHUP | POLLERR)) != 0;
        if (r == 0 || errno != EINTR)
            return false;
    }
}

bool WriteAll(int fd, const QByteArray &data, TClock::time_point deadline)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n =
            send(fd, data.constData() + done, static_cast<size_t>(data.size() - done), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(fd, POLLOUT, deadline))
                return false;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

// Reads a blocking client's answer until `decode` makes something of it or
// the peer ends, fails or runs out of time.
template <typename Decode>
auto ReadReply(int fd, Decode decode, TClock::time_point deadline) -> decltype(decode(QByteArrayView()).Value)
{
    QByteArray received;
    for (;;) {
        const auto decoded = decode(QByteArrayView(received));
        if (!decoded.NeedsMore())
            return decoded.Value;
        char buffer[8192];
        const ssize_t n = recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n > 0) {
            received.append(buffer, n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(fd, POLLIN, deadline))
                return std::nullopt;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return std::nullopt; // closed early or failed
        }
    }
}

QByteArray EncodeRequest(TKind kind, quint32 number, qint64 wParam, qint64 lParam, const QByteArray &text)
{
    return EncodeMessage({kind, number, wParam, lParam, text});
}

// A blocking connection to a port, closed on scope exit.
class TClientSocket
{
public:
    ~TClientSocket()
    {
        if (m_fd >= 0)
            close(m_fd);
    }

    // ECONNREFUSED from connect means a socket file without a listener: the
    // process that made it has died. The file is removed so that it does not
    // cost every later search a connect.
    bool Connect(const QString &address, TClock::time_point deadline, bool removeStale)
    {
        const TSocketAddress addr(address);
        if (!addr.IsValid())
            return false;
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return false;
        // A full backlog makes connect wait; bound that wait by the deadline.
        const int ms = std::max(1, RemainingMs(deadline));
        timeval tv{ms / 1000, static_cast<suseconds_t>(ms % 1000) * 1000};
        setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
        int r;
        do {
            r = connect(m_fd, addr.Get(), addr.Size());
        } while (r != 0 && errno == EINTR);
        if (r != 0) {
            if (errno == ECONNREFUSED && removeStale)
                RemoveStale(address);
            return false;
        }
        if (!PeerIsSameUser(m_fd, &m_pid)) {
            qCWarning(lcPort, "message port %s belongs to another user; not used", qPrintable(address));
            return false;
        }
        return true;
    }

    int Fd() const { return m_fd; }
    qint64 Pid() const { return m_pid; }

private:
    static void RemoveStale(const QString &address)
    {
        const QByteArray native = QFile::encodeName(address);
        struct stat st
        {
        };
        if (lstat(native.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == geteuid())
            unlink(native.constData());
    }

    int m_fd = -1;
    qint64 m_pid = 0;
};

bool IsOwnSocket(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st
    {
    };
    return lstat(native.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == geteuid();
}

// Sockets that a killed process left in the folder: a port that refuses a
// connection has no listener, and a half-made one (".new") belongs to a
// process that is gone. Only our own sockets are touched.
void RemoveStalePorts(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*") + k_Suffix}, QDir::System | QDir::Files)) {
        const QString address = dir.filePath(name);
        if (!IsOwnSocket(address))
            continue;
        TClientSocket probe;
        probe.Connect(address, TClock::now() + std::chrono::milliseconds(200), true);
    }
    for (const QString &name : dir.entryList({QStringLiteral("*.new")}, QDir::System | QDir::Files)) {
        bool ok = false;
        const pid_t pid = static_cast<pid_t>(name.section(QLatin1Char('-'), 0, 0).toLongLong(&ok));
        const QString address = dir.filePath(name);
        if (ok && pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH && IsOwnSocket(address))
            ::unlink(QFile::encodeName(address).constData());
    }
}

TMessagePort *OwnPortOfThisThread(const QString &address)
{
    QMutexLocker lock(&g_portsMutex);
    for (TMessagePort *port : g_ports)
        if (port->Address() == address && port->thread() == QThread::currentThread())
            return port;
    return nullptr;
}

} // namespace

struct TMessagePort::TConnection
{
    int Fd = -1;
    qint64 Pid = 0;
    QByteArray Buffer;
    std::unique_ptr<QSocketNotifier> Notifier;
    std::unique_ptr<QTimer> IdleTimer;

    ~TConnection()
    {
        Notifier.reset();
        if (Fd >= 0)
            close(Fd);
    }
};

TMessagePort::TMessagePort(const QString &className, const QString &title, QObject *parent)
    : QObject(parent), m_className(className), m_title(title), m_acceptRetry(std::make_unique<QTimer>())
{
    m_acceptRetry->setSingleShot(true);
    connect(m_acceptRetry.get(), &QTimer::timeout, this, &TMessagePort::ResumeAccepting);
}

TMessagePort::~TMessagePort()
{
    Close();
}

QString TMessagePort::Title() const
{
    QMutexLocker lock(&g_portsMutex);
    return m_title;
}

void TMessagePort::SetTitle(const QString &title)
{
    QMutexLocker lock(&g_portsMutex);
    m_title = title;
}

bool TMessagePort::Listen()
{
    if (IsListening())
        return true;
    const QString folder = SpecialFolders::RuntimeFolder();
    if (folder.isEmpty()) {
        qCWarning(lcPort, "message port: no runtime folder");
        return false;
    }
    RemoveStalePorts(folder);
    static std::atomic<int> s_sequence{0};
    const QString stem =
        folder + QLatin1Char('/') + QString::number(getpid()) + QLatin1Char('-') + QString::number(++s_sequence);
    const QString address = stem + k_Suffix;
    const QString temporary = stem + QStringLiteral(".new");
    const TSocketAddress addr(temporary);
    if (!addr.IsValid()) {
        qCWarning(lcPort, "message port: no socket address for %s", qPrintable(address));
        return false;
    }
    const QByteArray nativeTemporary = QFile::encodeName(temporary);
    const QByteArray nativeAddress = QFile::encodeName(address);
    unlink(nativeTemporary.constData());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // The socket is bound and listening under a temporary name and only then
    // renamed, so that a port file that refuses a connection is always stale.
    bool ok = bind(fd, addr.Get(), addr.Size()) == 0;
    ok = ok && chmod(nativeTemporary.constData(), 0600) == 0;
    ok = ok && listen(fd, 64) == 0;
    ok = ok && rename(nativeTemporary.constData(), nativeAddress.constData()) == 0;
    struct stat st
    {
    };
    ok = ok && lstat(nativeAddress.constData(), &st) == 0;
    if (!ok) {
        qCWarning(lcPort, "message port %s: %s", nativeAddress.constData(), strerror(errno));
        close(fd);
        unlink(nativeTemporary.constData());
        return false;
    }
    m_fd = fd;
    m_inode = st.st_ino;
    m_address = address;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TMessagePort::AcceptPending);
    QMutexLocker lock(&g_portsMutex);
    g_ports.push_back(this);
    return true;
}

void TMessagePort::Close()
{
    {
        QMutexLocker lock(&g_portsMutex);
        g_ports.erase(std::remove(g_ports.begin(), g_ports.end(), this), g_ports.end());
    }
    m_connections.clear();
    m_notifier.reset();
    m_acceptRetry->stop();
    m_outOfHandles = false;
    if (m_fd < 0)
        return;
    // Remove the name before closing, so that no one finds it refusing and
    // takes it for stale while it is still ours; and only our own socket,
    // never a file that has since replaced it.
    const QByteArray native = QFile::encodeName(m_address);
    struct stat st
    {
    };
    if (lstat(native.constData(), &st) == 0 && st.st_ino == m_inode)
        unlink(native.constData());
    close(m_fd);
    m_fd = -1;
}

void TMessagePort::AcceptPending()
{
    for (;;) {
        const int fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // The peer stays in the backlog and the socket stays readable:
            // going on at once would spin until a handle frees up.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                PauseAccepting(errno);
            return;
        }
        m_outOfHandles = false;
        auto connection = std::make_unique<TConnection>();
        connection->Fd = fd;
        if (!PeerIsSameUser(fd, &connection->Pid)) {
            qCWarning(lcPort, "message port %s: refused a connection from another user", qPrintable(m_address));
            continue; // the connection closes with its object
        }
        if (m_connections.size() >= static_cast<size_t>(k_MaxConnections))
            DropOldest("too many open connections");
        connection->Notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        // Connections are known by a serial number, never by their
        // descriptor, which the next connection may reuse.
        const quint64 id = ++m_nextConnection;
        connect(connection->Notifier.get(), &QSocketNotifier::activated, this, [this, id] { ReadFrom(id); });
        connection->IdleTimer = std::make_unique<QTimer>();
        connection->IdleTimer->setSingleShot(true);
        // Dropped from the event loop, not from inside the timer's own signal.
        connect(
            connection->IdleTimer.get(), &QTimer::timeout, this, [this, id] { Drop(id); }, Qt::QueuedConnection);
        connection->IdleTimer->start(k_IdleConnectionMs);
        m_connections[id] = std::move(connection);
    }
}

void TMessagePort::PauseAccepting(int error)
{
    if (!m_outOfHandles)
        qCWarning(lcPort, "message port %s: cannot accept a connection (%s); waiting for a handle to free up",
                  qPrintable(m_address), strerror(error));
    m_outOfHandles = true;
    m_notifier->setEnabled(false);
    m_acceptRetry->start(k_AcceptRetryMs);
}

void TMessagePort::ResumeAccepting()
{
    if (!m_notifier || m_notifier->isEnabled())
        return;
    m_acceptRetry->stop();
    m_notifier->setEnabled(true);
}

void TMessagePort::Drop(quint64 id)
{
    if (m_connections.erase(id) > 0)
        ResumeAccepting(); // a handle is free again
}

void TMessagePort::DropOldest(const char *reason)
{
    // Serial numbers only grow, so the first connection is the oldest.
    qCWarning(lcPort, "message port %s: %s; the oldest connection is dropped", qPrintable(m_address), reason);
    Drop(m_connections.begin()->first);
}

qsizetype TMessagePort::BufferedBytes() const
{
    qsizetype total = 0;
    for (const auto &entry : m_connections)
        total += entry.second->Buffer.size();
    return total;
}

void TMessagePort::ReadFrom(quint64 id)
{
    const auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    TConnection &connection = *it->second;
    const int fd = connection.Fd;
    char buffer[8192];
    bool ended = false; // the peer closed its end (or the connection failed)
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n > 0) {
            connection.Buffer.append(buffer, n);
            if (connection.Buffer.size() > k_MaxFrameBytes)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        ended = !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
        break;
    }
    const TDecoded<TMessageFrame> decoded = DecodeMessage(QByteArrayView(connection.Buffer));
    if (decoded.NeedsMore()) {
        if (ended) {
            Drop(id); // it will never be complete
            return;
        }
        // Many peers each half way through a long text could otherwise hold
        // any amount of memory.
        while (BufferedBytes() > k_MaxBufferedBytes) {
            const bool self = m_connections.begin()->first == id;
            DropOldest("too many bytes waiting on open connections");
            if (self)
                return;
        }
        return; // more to come
    }
    if (!decoded.Value) {
        qCWarning(lcPort, "message port %s: malformed request dropped (%s)", qPrintable(m_address),
                  ErrorText(decoded.Error));
        Drop(id);
        return;
    }
    const TMessageFrame &frame = *decoded.Value;

    // The connection leaves the table before the handler runs: the handler
    // may run a nested event loop, close the port or destroy it.
    std::unique_ptr<TConnection> owned = std::move(it->second);
    m_connections.erase(it);
    owned->Notifier.reset();
    owned->IdleTimer.reset();
    owned->Buffer.clear();
    ResumeAccepting();

    const auto deadline = TClock::now() + std::chrono::milliseconds(k_DefaultSendTimeoutMs);
    if (frame.Kind == TKind::Identify) {
        WriteAll(owned->Fd, EncodeIdentity(m_className, Title()), deadline);
        return;
    }
    TPortMessage message;
    message.Number = frame.Number;
    message.WParam = frame.WParam;
    message.LParam = frame.LParam;
    message.Text = QString::fromUtf8(frame.Text);
    message.Posted = frame.Kind == TKind::Post;
    message.SenderPid = owned->Pid;
    if (message.Posted)
        owned.reset(); // the sender is not waiting
    const qint64 answer = Dispatch(message);
    if (owned)
        WriteAll(owned->Fd, EncodeAnswer(answer), deadline);
}

qint64 TMessagePort::Dispatch(const TPortMessage &message)
{
    // Hold a copy: the handler may replace itself or destroy the port.
    const THandler handler = m_handler;
    return handler ? handler(message) : 0;
}

QList<TPortInfo> TMessagePort::EnumeratePorts(int timeoutMs)
{
    QList<TPortInfo> ports;
    const QString folder = SpecialFolders::RuntimeFolder();
    if (folder.isEmpty())
        return ports;
    const QStringList names =
        QDir(folder).entryList({QStringLiteral("*") + k_Suffix}, QDir::System | QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QString address = folder + QLatin1Char('/') + name;
        {
            QMutexLocker lock(&g_portsMutex);
            const auto own = std::find_if(g_ports.begin(), g_ports.end(),
                                          [&](const TMessagePort *p) { return p->m_address == address; });
            if (own != g_ports.end()) {
                ports.append({address, (*own)->m_className, (*own)->m_title, getpid()});
                continue;
            }
        }
        if (!IsOwnSocket(address))
            continue;
        const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
        TClientSocket client;
        if (!client.Connect(address, deadline, true))
            continue;
        TPortInfo info;
        info.Address = address;
        info.Pid = client.Pid();
        if (!WriteAll(client.Fd(), EncodeRequest(TKind::Identify, 0, 0, 0, {}), deadline))
            continue;
        const std::optional<TIdentity> identity = ReadReply(client.Fd(), DecodeIdentity, deadline);
        if (!identity)
            continue;
        info.ClassName = identity->ClassName;
        info.Title = identity->Title;
        ports.append(info);
    }
    return ports;
}

QList<TPortInfo> TMessagePort::FindByClass(const QString &className, int timeoutMs)
{
    QList<TPortInfo> found;
    for (const TPortInfo &info : EnumeratePorts(timeoutMs))
        if (info.ClassName == className)
            found.append(info);
    return found;
}

QList<TPortInfo> TMessagePort::FindByTitlePrefix(const QString &prefix, Qt::CaseSensitivity cs, int timeoutMs)
{
    QList<TPortInfo> found;
    for (const TPortInfo &info : EnumeratePorts(timeoutMs))
        if (info.Title.startsWith(prefix, cs))
            found.append(info);
    return found;
}

bool TMessagePort::Post(const QString &address, quint32 number, qint64 wParam, qint64 lParam, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() > k_MaxTextBytes)
        return false;
    const auto deadline = TClock::now() + std::chrono::milliseconds(k_DefaultSendTimeoutMs);
    TClientSocket client;
    return client.Connect(address, deadline, true) &&
           WriteAll(client.Fd(), EncodeRequest(TKind::Post, number, wParam, lParam, utf8), deadline);
}

std::optional<qint64> TMessagePort::Send(const QString &address, quint32 number, qint64 wParam, qint64 lParam,
                                         const QString &text, int timeoutMs)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() > k_MaxTextBytes)
        return std::nullopt;
    if (TMessagePort *own = OwnPortOfThisThread(address)) {
        TPortMessage message{number, wParam, lParam, text, false, getpid()};
        return own->Dispatch(message);
    }
    const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    TClientSocket client;
    if (!client.Connect(address, deadline, true) ||
        !WriteAll(client.Fd(), EncodeRequest(TKind::Send, number, wParam, lParam, utf8), deadline))
        return std::nullopt;
    return ReadReply(client.Fd(), DecodeAnswer, deadline);
}

} // namespace korvane
