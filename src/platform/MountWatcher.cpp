/*
 * Compares successive readings of a mount table and reports the drives that differ. Start takes
 * the first reading as a silent baseline, then arms either a notifier on the kernel's file or a
 * polling timer, and both lead to CheckNow. CheckNow skips unchanged text, works out removals and
 * arrivals against m_table, stores the new table and passes each change to Report. Both triggers
 * need a running Qt event loop.
 */
#include "platform/MountWatcher.h"

#include "platform/Log.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace korvane {

namespace {

constexpr int k_DefaultPollMs = 2000;

bool IsKernelMountInfo(const QString &path)
{
    return path.startsWith(QStringLiteral("/proc/")) && path.endsWith(QStringLiteral("/mountinfo"));
}

// The descriptor stays open between readings, so each one must seek back to the start. A failed
// seek gives empty text, which CheckNow ignores.
QByteArray ReadFromStart(int fd)
{
    QByteArray text;
    if (lseek(fd, 0, SEEK_SET) < 0)
        return text;
    char buffer[16384];
    // One read may return only part of the table, so reading goes on until it returns 0.
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, n);
    }
    return text;
}

QByteArray ReadFile(const QString &path, bool &ok)
{
    QFile file(path);
    ok = file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return ok ? file.readAll() : QByteArray();
}

} // namespace

int TMountWatcher::DefaultPollIntervalMs()
{
    bool ok = false;
    const int injected = qEnvironmentVariableIntValue("KV_MOUNT_POLL_MS", &ok);
    // A value of 500 is used as given; 0, -5 or "abc" falls back to 2000.
    return ok && injected > 0 ? injected : k_DefaultPollMs;
}

TMountWatcher::TMountWatcher(QObject *parent)
    : TMountWatcher(TMountTable::SystemPath(), DefaultPollIntervalMs(), parent)
{
}

TMountWatcher::TMountWatcher(const QString &path, int pollIntervalMs, QObject *parent)
    : QObject(parent), m_path(path), m_pollIntervalMs(pollIntervalMs > 0 ? pollIntervalMs : k_DefaultPollMs)
{
    // Registered so that the signals can also carry these types over queued connections.
    qRegisterMetaType<TMountEntry>();
    qRegisterMetaType<TMountChange>();
    m_timer.setInterval(m_pollIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &TMountWatcher::CheckNow);
}

TMountWatcher::~TMountWatcher()
{
    Stop();
}

bool TMountWatcher::Start()
{
    // Drops any earlier notifier, descriptor and timer, so calling Start again takes a fresh
    // baseline.
    Stop();
    bool ok = false;
    if (IsKernelMountInfo(m_path)) {
        const QByteArray native = QFile::encodeName(m_path);
        m_fd.Reset(open(native.constData(), O_RDONLY | O_CLOEXEC));
        ok = m_fd.IsOpen();
        if (ok)
            m_lastText = ReadFromStart(m_fd.Get());
    } else {
        m_lastText = ReadFile(m_path, ok);
    }
    if (!ok) {
        qCWarning(lcWatch, "mount watcher: cannot read %s", qPrintable(m_path));
        return false;
    }
    m_table.Parse(m_lastText);
    if (m_fd.IsOpen()) {
        // The kernel raises POLLPRI|POLLERR on a change; POLLIN is always set
        // on this file, so only the exception condition is worth waking for.
        m_notifier = std::make_unique<QSocketNotifier>(m_fd.Get(), QSocketNotifier::Exception);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &TMountWatcher::CheckNow);
    } else {
        m_timer.start();
    }
    m_running = true;
    return true;
}

void TMountWatcher::Stop()
{
    m_timer.stop();
    // The notifier goes first, because it must not outlive the descriptor it watches.
    m_notifier.reset();
    m_fd.Reset();
    m_running = false;
}

void TMountWatcher::CheckNow()
{
    bool ok = true;
    const QByteArray text = m_fd.IsOpen() ? ReadFromStart(m_fd.Get()) : ReadFile(m_path, ok);
    // A table that cannot be read, or reads empty while being replaced, says
    // nothing about the volumes; reporting it would remove every one of them.
    if (!ok || text.trimmed().isEmpty() || text == m_lastText)
        return;
    // Set only after the checks above, so an ignored reading leaves the old baseline for the next
    // good one.
    m_lastText = text;
    TMountTable next;
    next.Parse(text);

    QList<TMountChange> changes;
    // Entries() is compared rather than Drives(), so a drive hidden by a later mount still counts
    // as present. If /dev/sdc1 replaces /dev/sdb1 at /mnt/usb, the removal is listed before the
    // arrival.
    for (const TMountEntry &old : m_table.Entries()) {
        if (!old.IsDrive)
            continue;
        bool still = false;
        for (const TMountEntry &now : next.Entries())
            still = still || now.SameVolume(old);
        if (!still)
            changes.append({TMountChange::Removed, old});
    }
    for (const TMountEntry &now : next.Entries()) {
        if (!now.IsDrive)
            continue;
        bool before = false;
        for (const TMountEntry &old : m_table.Entries())
            before = before || old.SameVolume(now);
        if (!before)
            changes.append({TMountChange::Arrived, now});
    }
    // Replaced before reporting, so a receiver that calls Table() sees the new state.
    m_table = next;
    for (const TMountChange &change : changes)
        Report(change);
}

void TMountWatcher::Report(const TMountChange &change)
{
    if (change.Kind == TMountChange::Arrived)
        emit VolumeArrived(change.Entry);
    else
        emit VolumeRemoved(change.Entry);
    emit Changed(change);
    if (m_callback)
        m_callback(change);
}

} // namespace korvane
