/*
 * Copies a file to a target path unless something already has that name. Install looks for the
 * target, opens the source, makes the folder, copies block by block into a TAtomicFile and commits
 * that without replacing. Another process can create the target between these steps, so it is
 * looked for again when the source cannot be opened, and the commit has the last word.
 */
#include "database/PreparedFile.h"

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "platform/SystemText.h"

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

// lstat does not follow links, so even a dangling symbolic link at the target counts as present.
bool Exists(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

TPreparedFile::TResult Fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return TPreparedFile::prFailed;
}

} // namespace

TPreparedFile::TResult TPreparedFile::Install(const QString &source, const QString &target, QString *error)
{
    const QByteArray nativeTarget = QFile::encodeName(target);
    const QByteArray nativeSource = QFile::encodeName(source);
    if (Exists(nativeTarget))
        return prFound;

    const TFileDescriptor in(::open(nativeSource.constData(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) {
        // Saved at once, because the lstat inside Exists can overwrite errno.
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

    TAtomicFile out;
    if (!out.Create(QDir(folder).filePath(QFileInfo(target).fileName())))
        return Fail(error, out.ErrorString());
    // Blocks of 65536 bytes: a file of 150000 bytes is read as 65536, 65536 and 18928, and a read
    // of 0 then ends the loop.
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const ssize_t n = ::read(in.Get(), buffer.data(), static_cast<size_t>(buffer.size()));
        // A signal interrupted the read before it delivered data, so it is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(error, source + QStringLiteral(": ") + ErrnoText(errno));
        if (n == 0)
            break;
        if (!out.Write(buffer.constData(), n))
            return Fail(error, target + QStringLiteral(": ") + ErrnoText(errno));
        copied += n;
    }
    // Never over a file that appeared meanwhile: that one counts as found.
    if (!out.Commit(TPublishMode::NoReplace, copied))
        return out.Error() == EEXIST ? prFound : Fail(error, out.ErrorString());
    return prCopied;
}

} // namespace korvane
