#pragma once

#include "platform/MessagePort.h"
#include "platform/MountWatcher.h"
#include "platform/SingleInstanceLock.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace korvane {

// At once the name of the agent's lock, the class of its message port and the
// name of its logon autostart entry.
inline constexpr const char *AgentTitle = "Spindrel for KorvaneFrostvale version 0.1";

// The title of the agent's message port.
inline constexpr const char *AgentPortTitle = "Win_Min";

// The message that asks a window to close, as other programs send it.
inline constexpr quint32 k_AgentCloseMessage = 0x0010;

// The import agent: runs hidden from its copy in the common folder, keeps the
// logon autostart entry, and starts the importer on the mount point of every
// volume that is newly mounted. One instance per session (its lock); another
// start with "CLOSE" finds it by its message port and closes it.
//
// For tests the mount table and its poll interval come from KV_MOUNTINFO and
// KV_MOUNT_POLL_MS (see TMountWatcher), and every folder from the XDG variables.
class TAgent : public QObject
{
    Q_OBJECT
public:
    explicit TAgent(QObject *parent = nullptr);
    ~TAgent() override;

    // The program body; answers the exit code. Runs the event loop while the
    // agent stays, so it needs a QCoreApplication.
    int AgentMain(const QStringList &args);

    // Reads the importer's path and the enabled flag from the registry key
    // "ImporterPath" (created empty when missing).
    void ReadImporterPath();
    // Writes (on) or removes (off) the logon autostart entry. Failures are
    // only logged: the agent works without it.
    void SetAutoRun(bool on);
    static QString GetCommonFolder();

    // The volume notice: starts the importer on a newly mounted volume that
    // is neither a network volume nor a disc in a drive that was there. True
    // when the importer was started.
    bool AgentDeviceChange(const TMountChange &change);

    QString ImporterPath() const { return m_importerPath; }
    bool Enabled() const { return m_enabled; }

    // "$XDG_CONFIG_HOME/autostart/Spindrel.desktop".
    static QString AutoStartEntryPath();
    // The program the entry starts: the agent's copy in the common folder, by
    // its absolute path.
    static QString AutoStartProgram();
    // The entry that starts the given program at logon.
    static QByteArray AutoStartEntryText(const QString &program);
    // One argument of a desktop entry's Exec line, quoted so that no
    // character of a path is read as a field code, a separator or an escape.
    static QString QuoteExecArgument(const QString &argument);

private:
    bool HandOverToCommonCopy();
    qint64 PortMessage(const TPortMessage &message);

    QString m_importerPath;
    bool m_enabled = true;
    TSingleInstanceLock m_lock;
    std::unique_ptr<TMessagePort> m_port;
    std::unique_ptr<TMountWatcher> m_watcher;
};

} // namespace korvane
