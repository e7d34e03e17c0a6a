#include "platform/AtomicFile.h"

#include "platform/SafeRename.h"
#include "platform/SystemText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

const QLatin1String k_PartMark(".part-");
constexpr int k_RandomLength = 6; // the XXXXXX of mkostemp

bool Before(const timespec &a, const timespec &b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// When this process started, on the wall clock: the kernel keeps it in clock
// ticks since boot, so it is taken back from now through the boot clock.
timespec ProcessStart()
{
    static const timespec start = [] {
        timespec now{};
        timespec sinceBoot{};
        clock_gettime(CLOCK_REALTIME, &now);
        clock_gettime(CLOCK_BOOTTIME, &sinceBoot);
        QFile file(QStringLiteral("/proc/self/stat"));
        if (!file.open(QIODevice::ReadOnly))
            return timespec{0, 0};
        const QByteArray text = file.readAll();
        // The command name in parentheses may hold blanks; the fields count
        // from after it, where "state" is field 3 and "starttime" field 22.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        bool ok = false;
        const qlonglong ticks = fields.value(22 - 3).toLongLong(&ok);
        const long hz = sysconf(_SC_CLK_TCK);
        if (!ok || hz <= 0)
            return timespec{0, 0};
        const long double age = static_cast<long double>(sinceBoot.tv_sec) + sinceBoot.tv_nsec / 1e9L -
                                static_cast<long double>(ticks) / static_cast<long double>(hz);
        const long double at = static_cast<long double>(now.tv_sec) + now.tv_nsec / 1e9L - age;
        timespec result{};
        result.tv_sec = static_cast<time_t>(at);
        result.tv_nsec = static_cast<long>((at - static_cast<long double>(result.tv_sec)) * 1e9L);
        return result;
    }();
    return start;
}

} // namespace

TAtomicFile::~TAtomicFile()
{
    Discard();
}

void TAtomicFile::Discard()
{
    m_fd.Reset();
    if (!m_path.isEmpty() && !m_published)
        ::unlink(NativePath(m_path).constData());
    m_path.clear();
}

bool TAtomicFile::Create(const QString &target, mode_t mode)
{
    Discard();
    m_published = false;
    m_target = target;
    const QFileInfo info(target);
    QByteArray pattern = NativePath(info.path() + QLatin1Char('/') + TemporaryPrefix(info.fileName())) + "XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        Fail(errno, QStringLiteral("cannot create a file beside %1: %2").arg(target, ErrnoText(errno)));
        errno = m_error;
        return false;
    }
    m_fd.Reset(fd);
    m_path = QFile::decodeName(pattern);
    m_mode = mode & 07777;
    m_modeApplied = false;
    // mkostemp makes it 0600 already; this holds whatever it did.
    if (::fchmod(fd, 0600) != 0) {
        const int error = errno;
        Discard();
        Fail(error, QStringLiteral("%1: %2").arg(target, ErrnoText(error)));
        errno = error;
        return false;
    }
    // Where the file system has no locks the file is simply never taken for
    // abandoned.
    ::flock(fd, LOCK_EX | LOCK_NB);
    return true;
}

int TAtomicFile::ApplyMode()
{
    if (m_modeApplied)
        return 0;
    int fd = m_fd.Get();
    TFileDescriptor reopened;
    if (fd < 0) {
        reopened.Reset(::open(NativePath(m_path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        fd = reopened.Get();
    }
    if (fd < 0 || ::fchmod(fd, m_mode) != 0)
        return errno;
    m_modeApplied = true;
    return 0;
}

bool TAtomicFile::IsTemporaryName(const QString &fileName)
{
    if (!fileName.startsWith(QLatin1Char('.')) || fileName.size() < 1 + k_PartMark.size() + k_RandomLength)
        return false;
    const qsizetype mark = fileName.size() - k_RandomLength - k_PartMark.size();
    if (QStringView(fileName).mid(mark, k_PartMark.size()) != k_PartMark)
        return false;
    for (qsizetype i = fileName.size() - k_RandomLength; i < fileName.size(); ++i) {
        const QChar c = fileName.at(i);
        if (c.unicode() > 0x7f || !c.isLetterOrNumber())
            return false;
    }
    return true;
}

bool TAtomicFile::RemoveIfAbandoned(const QString &path)
{
    return RemoveIfAbandoned(path, ProcessStart());
}

bool TAtomicFile::RemoveIfAbandoned(const QString &path, const timespec &before)
{
    if (!IsTemporaryName(QFileInfo(path).fileName()))
        return false;
    const QByteArray native = NativePath(path);
    const TFileDescriptor fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat st
    {
    };
    if (!fd.IsOpen() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        !Before(st.st_ctim, before))
        return false;
    // A writer that is alive holds its lock; the lock of a killed one went
    // with its process.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    struct stat named
    {
    };
    if (::lstat(native.constData(), &named) != 0 || named.st_ino != st.st_ino || named.st_dev != st.st_dev)
        return false;
    return ::unlink(native.constData()) == 0;
}

QString TAtomicFile::TemporaryPrefix(const QString &targetName)
{
    QString name = targetName;
    while (NativePath(name).size() > 200)
        name.chop(1);
    return QLatin1Char('.') + name + QStringLiteral(".part-");
}

int TAtomicFile::RemoveLeftovers(const QString &target)
{
    const QFileInfo info(target);
    const QString prefix = TemporaryPrefix(info.fileName());
    const QDir folder(info.path());
    int removed = 0;
    // The prefix and mkostemp's six characters, nothing more: another file
    // that merely starts alike is not ours. Compared as text, since a name may
    // hold characters that a wildcard filter would read as patterns.
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.size() == prefix.size() + 6 && name.startsWith(prefix) &&
            ::unlink(NativePath(folder.filePath(name)).constData()) == 0)
            ++removed;
    }
    if (removed > 0)
        SyncFolder(info.path());
    return removed;
}

bool TAtomicFile::Write(const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(m_fd.Get(), data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool TAtomicFile::Reopen()
{
    m_fd.Reset(::open(NativePath(m_path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (!m_fd.IsOpen())
        return false;
    // The file may be a new one that the library put in place of ours: it is
    // made private and locked like the first.
    m_modeApplied = false;
    ::fchmod(m_fd.Get(), 0600);
    ::flock(m_fd.Get(), LOCK_EX | LOCK_NB);
    return true;
}

bool TAtomicFile::Fail(int error, const QString &text)
{
    m_error = error;
    m_errorText = text;
    return false;
}

bool TAtomicFile::Commit(const TAtomicCommit &how)
{
    auto fail = [&](int error, const QString &text) {
        Discard();
        return Fail(error, m_target + QStringLiteral(": ") + text);
    };
    if (!m_fd.IsOpen())
        return fail(EBADF, QStringLiteral("no file is open"));
    if (const int error = ApplyMode(); error != 0)
        return fail(error, QStringLiteral("cannot set the file's permissions: ") + ErrnoText(error));
    if (how.Sync && ::fsync(m_fd.Get()) != 0)
        return fail(errno, QStringLiteral("cannot flush the file: ") + ErrnoText(errno));
    struct stat st
    {
    };
    if (::fstat(m_fd.Get(), &st) != 0)
        return fail(errno, ErrnoText(errno));
    if (how.ExpectedSize >= 0 && st.st_size != how.ExpectedSize)
        return fail(
            EIO, QStringLiteral("the written file has %1 bytes instead of %2").arg(st.st_size).arg(how.ExpectedSize));
    if (how.Check && !how.Check(m_fd.Get()))
        return fail(EIO, QStringLiteral("the written file does not read back"));
    // A close error can mean lost data on network file systems: it must come
    // before the file takes its name.
    if (!m_fd.Close())
        return fail(errno, ErrnoText(errno));
    const int error = Publish(how.Mode, how.SyncFolder);
    if (error != 0)
        return fail(error, ErrnoText(error));
    return true;
}

bool TAtomicFile::Commit(TPublishMode mode, qint64 expectedSize)
{
    TAtomicCommit how;
    how.Mode = mode;
    how.ExpectedSize = expectedSize;
    return Commit(how);
}

int TAtomicFile::Publish(TPublishMode mode, bool syncFolder)
{
    if (m_path.isEmpty())
        return EBADF;
    const QByteArray from = NativePath(m_path);
    const QByteArray to = NativePath(m_target);
    int error = ApplyMode();
    if (error != 0)
        return error;
    if (mode == TPublishMode::Replace) {
        error = ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
    } else {
        error = RenameNoReplace(m_path, m_target);
        struct stat st
        {
        };
        if (error == EEXIST && mode == TPublishMode::ReplaceEmpty && ::lstat(to.constData(), &st) == 0 &&
            S_ISREG(st.st_mode) && st.st_size == 0)
            error = ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
    }
    if (error != 0)
        return error;
    m_published = true;
    if (syncFolder)
        SyncFolder(QFileInfo(m_target).path());
    return 0;
}

} // namespace korvane
