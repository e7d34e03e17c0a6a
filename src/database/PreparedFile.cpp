#include "database/PreparedFile.h"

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

// A file descriptor that is closed when it leaves scope.
class TFd
{
public:
    explicit TFd(int fd = -1) : m_fd(fd) {}
    ~TFd() { Close(); }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    int Get() const { return m_fd; }
    bool Close()
    {
        if (m_fd < 0)
            return true;
        const int r = ::close(m_fd);
        m_fd = -1;
        return r == 0;
    }

private:
    int m_fd;
};

// The temporary copy; removed when it leaves scope, whether it was linked or not.
class TTempName
{
public:
    ~TTempName()
    {
        if (!m_path.isEmpty())
            ::unlink(m_path.constData());
    }
    void Set(const QByteArray &path) { m_path = path; }

private:
    QByteArray m_path;
};

bool Exists(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

bool WriteAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool CopyContents(int from, int to)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (!WriteAll(to, buffer, static_cast<size_t>(n)))
            return false;
    }
}

// Gives the complete temporary file its final name unless that name exists.
// link() is the portable way; file systems without hard links get
// renameat2(RENAME_NOREPLACE) instead. Answers 0, or errno (EEXIST when the
// target appeared meanwhile).
int LinkNoReplace(const QByteArray &temporary, const QByteArray &target, bool &renamed)
{
    renamed = false;
    if (::link(temporary.constData(), target.constData()) == 0)
        return 0;
    const int linkError = errno;
    if (linkError == EEXIST)
        return EEXIST;
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
        renamed = true;
        return 0;
    }
    // renameat2 may be unsupported where link was merely forbidden; the first error tells more.
    return errno == EEXIST ? EEXIST : linkError;
}

TPreparedFile::TResult Fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return TPreparedFile::prFailed;
}

QString ErrnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

TPreparedFile::TResult TPreparedFile::Install(const QString &source, const QString &target, QString *error)
{
    const QByteArray nativeTarget = QFile::encodeName(target);
    const QByteArray nativeSource = QFile::encodeName(source);
    if (Exists(nativeTarget))
        return prFound;

    TFd in(::open(nativeSource.constData(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) {
        const int code = errno;
        if (Exists(nativeTarget))
            return prFound;
        if (code == ENOENT) {
            if (error)
                *error = source + QStringLiteral(": ") + ErrnoText(code);
            return prSourceMissing;
        }
        return Fail(error, source + QStringLiteral(": ") + ErrnoText(code));
    }

    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        return Fail(error, folder + QStringLiteral(": cannot create the folder"));

    // A dot name in the same folder (a rename or link cannot cross file systems).
    QByteArray pattern =
        QFile::encodeName(folder + QStringLiteral("/.") + QFileInfo(target).fileName()) + QByteArrayLiteral(".XXXXXX");
    TTempName temporary;
    TFd out(::mkostemp(pattern.data(), O_CLOEXEC));
    if (out.Get() < 0)
        return Fail(error, target + QStringLiteral(": ") + ErrnoText(errno));
    temporary.Set(pattern);

    if (!CopyContents(in.Get(), out.Get()) || ::fsync(out.Get()) != 0) {
        const int code = errno;
        return Fail(error, target + QStringLiteral(": ") + ErrnoText(code));
    }
    if (!out.Close())
        return Fail(error, target + QStringLiteral(": ") + ErrnoText(errno));

    bool renamed = false;
    const int code = LinkNoReplace(pattern, nativeTarget, renamed);
    if (renamed)
        temporary.Set(QByteArray());
    if (code == EEXIST)
        return prFound;
    if (code != 0)
        return Fail(error, target + QStringLiteral(": ") + ErrnoText(code));
    // The new name must survive a crash as well as the contents.
    TFd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0)
        ::fsync(dir.Get());
    return prCopied;
}

} // namespace korvane
