/*
 * Renames without overwriting by stepping down from an atomic rename to a link and unlink pair,
 * then to a check and plain rename, moving on only for errors that can mean the method is
 * unsupported. It flushes nothing itself, so a caller that needs the new name to survive a crash
 * calls SyncFolder afterwards. The stat comparison stands apart from both and touches no file.
 */
#include "platform/SafeRename.h"

#include "platform/FileDescriptor.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace korvane {

int RenameNoReplace(const QString &from, const QString &to)
{
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    int error = errno;
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
        return error;
    struct stat st
    {
    };
    // A folder cannot be hard-linked; only files take the link path.
    const bool folder = ::lstat(a.constData(), &st) == 0 && S_ISDIR(st.st_mode);
    if (!folder) {
        if (::link(a.constData(), b.constData()) == 0) {
            ::unlink(a.constData());
            return 0;
        }
        // EEXIST returns here with the target untouched; EPERM is how link reports a file system
        // without hard links.
        error = errno;
        if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS)
            return error;
    }
    // lstat rather than stat, so that a dangling link also counts as a taken name.
    if (::lstat(b.constData(), &st) == 0)
        return EEXIST;
    return ::rename(a.constData(), b.constData()) == 0 ? 0 : errno;
}

bool SyncFolder(const QString &folder)
{
    const TFileDescriptor fd(::open(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
                                    O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.IsOpen() && ::fsync(fd.Get()) == 0;
}

bool SameFileUnchanged(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

} // namespace korvane
