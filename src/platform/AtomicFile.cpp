#include "platform/AtomicFile.h"

#include "platform/SafeRename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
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
        ::unlink(Native(m_path).constData());
    m_path.clear();
}

bool TAtomicFile::Create(const QString &target, mode_t mode)
{
    Discard();
    m_published = false;
    m_target = target;
    const QFileInfo info(target);
    QByteArray pattern = Native(info.path() + QLatin1Char('/') + TemporaryPrefix(info.fileName())) + "XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        Fail(errno, QStringLiteral("cannot create a file beside %1: %2").arg(target, ErrnoText(errno)));
        errno = m_error;
        return false;
    }
    m_fd.Reset(fd);
    m_path = QFile::decodeName(pattern);
    if (::fchmod(fd, mode & 07777) != 0) {
        const int error = errno;
        Discard();
        Fail(error, QStringLiteral("%1: %2").arg(target, ErrnoText(error)));
        errno = error;
        return false;
    }
    return true;
}

QString TAtomicFile::TemporaryPrefix(const QString &targetName)
{
    QString name = targetName;
    while (Native(name).size() > 200)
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
            ::unlink(Native(folder.filePath(name)).constData()) == 0)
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
    m_fd.Reset(::open(Native(m_path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    return m_fd.IsOpen();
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
    const QByteArray from = Native(m_path);
    const QByteArray to = Native(m_target);
    int error = 0;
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
