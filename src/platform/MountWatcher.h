#pragma once

#include "platform/FileDescriptor.h"

#include "platform/MountTable.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace korvane {

// A volume that appeared in or left the mount table.
struct TMountChange
{
    enum TKind { Arrived, Removed };
    TKind Kind = Arrived;
    TMountEntry Entry; // carries the network and disc flags
};

// Watches the mount table and reports drives that arrive and leave; pseudo
// file systems are never reported. Used by the agent, the main window's
// folder watching and the importer (its source volume leaving).
//
// On /proc/<pid>/mountinfo the kernel flags every change with POLLPRI and
// POLLERR, so the watcher sleeps until then. Any other file (a test's mount
// table, see TMountTable::SystemPath) is polled by content; the interval is
// given, or taken from the environment variable KV_MOUNT_POLL_MS.
class TMountWatcher : public QObject
{
    Q_OBJECT
public:
    using TCallback = std::function<void(const TMountChange &)>;

    explicit TMountWatcher(QObject *parent = nullptr);
    TMountWatcher(const QString &path, int pollIntervalMs, QObject *parent = nullptr);
    ~TMountWatcher() override;

    // Reads the table as it stands (nothing is reported for it) and starts
    // watching. False when the table cannot be read.
    bool Start();
    void Stop();
    bool IsRunning() const { return m_running; }

    // Called for each change after the signals; one receiver is enough for
    // code without an object of its own.
    void SetCallback(TCallback callback) { m_callback = std::move(callback); }

    const TMountTable &Table() const { return m_table; }
    QString Path() const { return m_path; }

    // Re-reads the table now and reports what changed since the last read.
    void CheckNow();

    static int DefaultPollIntervalMs();

signals:
    void VolumeArrived(const korvane::TMountEntry &entry);
    void VolumeRemoved(const korvane::TMountEntry &entry);
    void Changed(const korvane::TMountChange &change);

private:
    void Report(const TMountChange &change);

    QString m_path;
    int m_pollIntervalMs;
    bool m_running = false;
    TMountTable m_table;
    QByteArray m_lastText;
    QTimer m_timer;
    TFileDescriptor m_fd;
    std::unique_ptr<QSocketNotifier> m_notifier;
    TCallback m_callback;
};

} // namespace korvane

Q_DECLARE_METATYPE(korvane::TMountEntry)
Q_DECLARE_METATYPE(korvane::TMountChange)
