#include "safes/SafeFileOps.h"

#include "shared/ZQFileUtils.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace korvane {

namespace {

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

QString RandomSuffix()
{
    static thread_local std::mt19937_64 random(std::random_device{}());
    static const char k_Chars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 8; ++i)
        suffix.append(QLatin1Char(k_Chars[random() % (sizeof k_Chars - 1)]));
    return suffix;
}

} // namespace

ssize_t TSafeFileOps::Write(int fd, const void *data, size_t count)
{
    return ::write(fd, data, count);
}

int TSafeFileOps::Sync(int fd)
{
    return ::fsync(fd);
}

TSafeFileOps &TSafeFileOps::Default()
{
    static TSafeFileOps ops;
    return ops;
}

void TFileHandle::Reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

TTempFile::~TTempFile()
{
    if (!m_path.isEmpty() && !m_published)
        ::unlink(Native(m_path).constData());
}

bool TTempFile::Create(const QString &destination, mode_t mode)
{
    const QString folder = WideExtractDir(destination);
    QString name = WideExtractFileName(destination);
    // Stay within the file system's name limit with the added prefix and suffix.
    while (Native(name).size() > 200)
        name.chop(1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = (folder.isEmpty() ? QString() : IncludeTrailingSlash(folder)) + QLatin1Char('.') + name +
                             QLatin1String(".part-") + RandomSuffix();
        const int fd = ::open(Native(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        m_handle.Reset(fd);
        m_path = path;
        // The result takes the source's permission bits, as the plain file had.
        ::fchmod(fd, mode & 07777);
        return true;
    }
    return false;
}

int TTempFile::Publish(const QString &destination, bool replaceEmpty)
{
    const QByteArray from = Native(m_path);
    const QByteArray to = Native(destination);
    int error = 0;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        m_published = true;
        return 0;
    }
    error = errno;
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
        // No atomic no-replace rename here: a hard link fails on an existing
        // name just as well.
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            m_published = true;
            return 0;
        }
        error = errno;
        if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS) {
            // File systems without hard links (FAT, exFAT): test, then rename.
            struct stat st
            {
            };
            if (::lstat(to.constData(), &st) == 0)
                error = EEXIST;
            else if (::rename(from.constData(), to.constData()) == 0) {
                m_published = true;
                return 0;
            } else
                error = errno;
        }
    }
    if (error == EEXIST && replaceEmpty) {
        struct stat st
        {
        };
        if (::lstat(to.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 &&
            ::rename(from.constData(), to.constData()) == 0) {
            m_published = true;
            return 0;
        }
    }
    return error;
}

int64_t TFdSource::Read(char *buffer, int64_t count)
{
    const int64_t want = std::min(count, m_left);
    if (want <= 0)
        return 0;
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, static_cast<size_t>(want));
        if (got < 0 && errno == EINTR)
            continue;
        if (got > 0)
            m_left -= got;
        return got;
    }
}

bool TFdSink::Write(const char *data, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        const ssize_t put = m_ops.Write(m_fd, data + done, static_cast<size_t>(count - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            m_error = put < 0 ? errno : ENOSPC;
            return false;
        }
        done += put;
        m_written += put;
    }
    return true;
}

void SyncFolder(const QString &folder)
{
    const int fd =
        ::open(Native(folder.isEmpty() ? QStringLiteral(".") : folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool SameFileUnchanged(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

} // namespace korvane
