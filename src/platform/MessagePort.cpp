#include "platform/MessagePort.h"

#include "platform/Log.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace korvane {

namespace {

// Wire format, little-endian. A request is a 32-byte header and the text:
//   magic "KVMP", kind, 3 reserved bytes, number (u32), wParam (i64),
//   lParam (i64), text length (u32), text (UTF-8).
// A sent message is answered by one i64; an identity query by the class and
// the title, each as a u32 length and UTF-8 bytes. A posted message gets no
// answer.
constexpr quint32 k_Magic = 0x504D564B; // "KVMP"
constexpr int k_HeaderSize = 32;
enum TKind : quint8 { kindPost = 0, kindSend = 1, kindIdentify = 2 };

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

bool MakeAddress(const QString &path, sockaddr_un &addr)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || static_cast<size_t>(native.size()) >= sizeof(addr.sun_path))
        return false;
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, native.constData(), static_cast<size_t>(native.size()));
    return true;
}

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

bool ReadExactly(int fd, char *out, size_t size, TClock::time_point deadline)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = recv(fd, out + done, size - done, MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(fd, POLLIN, deadline))
                return false;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false; // closed early or failed
        }
    }
    return true;
}

bool ReadText(int fd, QString &text, TClock::time_point deadline)
{
    char lengthBytes[4];
    if (!ReadExactly(fd, lengthBytes, 4, deadline))
        return false;
    const quint32 length = qFromLittleEndian<quint32>(lengthBytes);
    if (length > static_cast<quint32>(TMessagePort::k_MaxTextBytes))
        return false;
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    if (length > 0 && !ReadExactly(fd, bytes.data(), length, deadline))
        return false;
    text = QString::fromUtf8(bytes);
    return true;
}

void AppendText(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    char lengthBytes[4];
    qToLittleEndian<quint32>(static_cast<quint32>(utf8.size()), lengthBytes);
    out.append(lengthBytes, 4);
    out.append(utf8);
}

QByteArray EncodeRequest(TKind kind, quint32 number, qint64 wParam, qint64 lParam, const QByteArray &text)
{
    QByteArray out(k_HeaderSize, '\0');
    char *p = out.data();
    qToLittleEndian<quint32>(k_Magic, p);
    p[4] = static_cast<char>(kind);
    qToLittleEndian<quint32>(number, p + 8);
    qToLittleEndian<qint64>(wParam, p + 12);
    qToLittleEndian<qint64>(lParam, p + 20);
    qToLittleEndian<quint32>(static_cast<quint32>(text.size()), p + 28);
    out.append(text);
    return out;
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
        sockaddr_un addr{};
        if (!MakeAddress(address, addr))
            return false;
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return false;
        // A full backlog makes connect wait; bound that wait by the deadline.
        const int ms = std::max(1, RemainingMs(deadline));
        timeval tv{ms / 1000, (ms % 1000) * 1000};
        setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
        int r;
        do {
            r = connect(m_fd, reinterpret_cast<const sockaddr *>(&addr), sizeof(addr));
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
    : QObject(parent), m_className(className), m_title(title)
{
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
    static std::atomic<int> s_sequence{0};
    const QString stem =
        folder + QLatin1Char('/') + QString::number(getpid()) + QLatin1Char('-') + QString::number(++s_sequence);
    const QString address = stem + k_Suffix;
    const QString temporary = stem + QStringLiteral(".new");
    sockaddr_un addr{};
    if (!MakeAddress(address, addr) || !MakeAddress(temporary, addr)) {
        qCWarning(lcPort, "message port: path too long for a socket: %s", qPrintable(address));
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
    bool ok = bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof(addr)) == 0;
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
            return;
        }
        auto connection = std::make_unique<TConnection>();
        connection->Fd = fd;
        if (!PeerIsSameUser(fd, &connection->Pid)) {
            qCWarning(lcPort, "message port %s: refused a connection from another user", qPrintable(m_address));
            continue; // the connection closes with its object
        }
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

void TMessagePort::Drop(quint64 id)
{
    m_connections.erase(id);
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
            if (connection.Buffer.size() > k_HeaderSize + k_MaxTextBytes)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        ended = !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
        break;
    }
    const QByteArray &data = connection.Buffer;
    const bool whole =
        data.size() >= k_HeaderSize &&
        data.size() >= k_HeaderSize + static_cast<qsizetype>(qFromLittleEndian<quint32>(data.constData() + 28));
    if (!whole && ended) {
        Drop(id); // it will never be complete
        return;
    }
    if (data.size() < k_HeaderSize)
        return;
    const char *p = data.constData();
    const quint8 kind = static_cast<quint8>(p[4]);
    const quint32 textLength = qFromLittleEndian<quint32>(p + 28);
    if (qFromLittleEndian<quint32>(p) != k_Magic || kind > kindIdentify ||
        textLength > static_cast<quint32>(k_MaxTextBytes)) {
        qCWarning(lcPort, "message port %s: malformed request dropped", qPrintable(m_address));
        Drop(id);
        return;
    }
    if (data.size() < k_HeaderSize + static_cast<qsizetype>(textLength))
        return; // more to come

    // The connection leaves the table before the handler runs: the handler
    // may run a nested event loop, close the port or destroy it.
    std::unique_ptr<TConnection> owned = std::move(it->second);
    m_connections.erase(it);
    owned->Notifier.reset();
    owned->IdleTimer.reset();

    const auto deadline = TClock::now() + std::chrono::milliseconds(k_DefaultSendTimeoutMs);
    if (kind == kindIdentify) {
        QByteArray reply;
        AppendText(reply, m_className);
        AppendText(reply, Title());
        WriteAll(owned->Fd, reply, deadline);
        return;
    }
    TPortMessage message;
    message.Number = qFromLittleEndian<quint32>(p + 8);
    message.WParam = qFromLittleEndian<qint64>(p + 12);
    message.LParam = qFromLittleEndian<qint64>(p + 20);
    message.Text = QString::fromUtf8(p + k_HeaderSize, static_cast<qsizetype>(textLength));
    message.Posted = kind == kindPost;
    message.SenderPid = owned->Pid;
    if (message.Posted)
        owned.reset(); // the sender is not waiting
    const qint64 answer = Dispatch(message);
    if (owned) {
        char bytes[8];
        qToLittleEndian<qint64>(answer, bytes);
        WriteAll(owned->Fd, QByteArray(bytes, 8), deadline);
    }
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
        if (!WriteAll(client.Fd(), EncodeRequest(kindIdentify, 0, 0, 0, {}), deadline) ||
            !ReadText(client.Fd(), info.ClassName, deadline) || !ReadText(client.Fd(), info.Title, deadline))
            continue;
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
           WriteAll(client.Fd(), EncodeRequest(kindPost, number, wParam, lParam, utf8), deadline);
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
        !WriteAll(client.Fd(), EncodeRequest(kindSend, number, wParam, lParam, utf8), deadline))
        return std::nullopt;
    char bytes[8];
    if (!ReadExactly(client.Fd(), bytes, sizeof(bytes), deadline))
        return std::nullopt;
    return qFromLittleEndian<qint64>(bytes);
}

} // namespace korvane
