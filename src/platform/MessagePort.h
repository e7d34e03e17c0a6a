#pragma once

#include "platform/MessageWire.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QSocketNotifier;
class QTimer;

namespace korvane {

// One message between programs: its number, two integers and an optional text.
struct TPortMessage
{
    quint32 Number = 0;
    qint64 WParam = 0;
    qint64 LParam = 0;
    QString Text;
    bool Posted = false;  // the sender does not wait for an answer
    qint64 SenderPid = 0; // as the kernel reports it for the connection
};

// A port found on the desktop: its address and what it says about itself.
struct TPortInfo
{
    QString Address; // the socket's path
    QString ClassName;
    QString Title;
    qint64 Pid = 0;
};

// The message port through which the programs of one user's session find and
// talk to each other, in place of window messages between top-level windows.
// Each main window (and the agent) owns one: a local socket in the runtime
// folder, named after the process, that answers with its class and title when
// asked, and hands every other message to its handler on the thread that owns
// the port. Finding the windows of a class or with a title is asking each
// port in the folder.
//
// Only processes of the same user are talked to: the runtime folder is 0700,
// and both ends check the other's uid on the connection, so a socket that
// someone else managed to put there is neither trusted nor answered.
class TMessagePort : public QObject
{
    Q_OBJECT
public:
    using THandler = std::function<qint64(const TPortMessage &)>;

    static constexpr int k_DefaultSendTimeoutMs = 5000;
    static constexpr int k_DefaultQueryTimeoutMs = 1000;
    // Longer texts are refused by both ends.
    static constexpr int k_MaxTextBytes = MessageWire::k_MaxTextBytes;
    // Beyond these the oldest open connection is dropped, so that peers that
    // connect and stall cannot hold every handle or any amount of memory.
    static constexpr int k_MaxConnections = 64;
    static constexpr qsizetype k_MaxBufferedBytes = 4 * qsizetype(MessageWire::k_MaxFrameBytes);
    // Out of file handles, accepting waits for a connection to end or this long.
    static constexpr int k_AcceptRetryMs = 250;

    explicit TMessagePort(const QString &className, const QString &title = QString(), QObject *parent = nullptr);
    ~TMessagePort() override;
    TMessagePort(const TMessagePort &) = delete;
    TMessagePort &operator=(const TMessagePort &) = delete;

    // Opens the socket. False (and logged) when the runtime folder or the
    // socket cannot be made.
    bool Listen();
    void Close();
    bool IsListening() const { return m_fd >= 0; }

    QString Address() const { return m_address; }
    QString ClassName() const { return m_className; }
    QString Title() const;
    void SetTitle(const QString &title);

    // Called for every message; its result answers a sent message. Without a
    // handler every message is answered 0.
    void SetHandler(THandler handler) { m_handler = std::move(handler); }

    // Every live port of this user, stale sockets of dead processes removed
    // on the way. A port that does not answer within the timeout is left out.
    static QList<TPortInfo> EnumeratePorts(int timeoutMs = k_DefaultQueryTimeoutMs);
    static QList<TPortInfo> FindByClass(const QString &className, int timeoutMs = k_DefaultQueryTimeoutMs);
    static QList<TPortInfo> FindByTitlePrefix(const QString &prefix, Qt::CaseSensitivity cs = Qt::CaseSensitive,
                                              int timeoutMs = k_DefaultQueryTimeoutMs);

    // Delivers a message without waiting for it to be handled. False when the
    // port cannot be reached.
    static bool Post(const QString &address, quint32 number, qint64 wParam = 0, qint64 lParam = 0,
                     const QString &text = QString());
    // Delivers a message and waits for its answer; empty when the port cannot
    // be reached or does not answer within the timeout. A port of the calling
    // thread is called directly, as a window procedure would be.
    static std::optional<qint64> Send(const QString &address, quint32 number, qint64 wParam = 0, qint64 lParam = 0,
                                      const QString &text = QString(), int timeoutMs = k_DefaultSendTimeoutMs);

private:
    struct TConnection;

    void AcceptPending();
    void PauseAccepting(int error);
    void ResumeAccepting();
    void ReadFrom(quint64 id);
    void Drop(quint64 id);
    void DropOldest(const char *reason);
    qsizetype BufferedBytes() const;
    qint64 Dispatch(const TPortMessage &message);

    QString m_className;
    QString m_title;
    QString m_address;
    int m_fd = -1;
    quint64 m_inode = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::map<quint64, std::unique_ptr<TConnection>> m_connections;
    quint64 m_nextConnection = 0;
    std::unique_ptr<QTimer> m_acceptRetry;
    bool m_outOfHandles = false; // logged once until a connection is accepted again
    THandler m_handler;
};

} // namespace korvane
