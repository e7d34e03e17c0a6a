/*
 * Carries out file operations by walking trees with lstat, so a symbolic link is handled as a link
 * and never followed into the folder it names. An operation begins with Start, which clears the
 * shared progress, error and abort state; the single-path calls wrap the list calls. Copies and
 * moves go from Transfer through TransferItem, which recurses into TransferFolder for folders and
 * ends in a rename or in CopyFileData for files. Fail records an error and Report asks the
 * progress callback whether to go on. A failed item does not stop its siblings, but m_aborted ends
 * the loops at their next check.
 */
#include "platform/FileOperations.h"

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "platform/SafeRename.h"
#include "platform/SystemText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

constexpr qint64 k_ChunkBytes = 1 << 20;

// Guards g_defaults, which objects on different threads may read while it is being set.
std::mutex g_defaultsMutex;
TFileOpHandlers g_defaults;

bool LStat(const QString &path, struct stat &st)
{
    return lstat(NativePath(path).constData(), &st) == 0;
}

// Adds up files and bytes below a path. Folders themselves are not counted and links count as
// files of no bytes, which is how the operations advance FilesDone and BytesDone. A path that
// cannot be examined adds nothing; the operation itself reports it later.
void Tally(const QString &path, int &files, qint64 &bytes)
{
    struct stat st;
    if (!LStat(path, st))
        return;
    if (S_ISDIR(st.st_mode)) {
        const QStringList names =
            QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &name : names)
            Tally(path + QLatin1Char('/') + name, files, bytes);
        return;
    }
    ++files;
    if (S_ISREG(st.st_mode))
        bytes += st.st_size;
}

// A name beside the taken one: photo_1.jpg, photo_2.jpg, ...
QString FreeName(const QString &target)
{
    const QFileInfo info(target);
    const QString dir = info.path();
    const QString name = info.fileName();
    // Only a dot after the first character starts an extension: "a.tar.gz" gives "a.tar_1.gz",
    // while ".profile" has none and gives ".profile_1".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    struct stat st;
    for (qint64 n = 1;; ++n) {
        QString candidate = dir + QLatin1Char('/') + stem + QLatin1Char('_') + QString::number(n) + ext;
        // lstat also sees dangling links, so their names count as taken. The name is not reserved:
        // if another process takes it first, the later no-replace step fails instead of
        // overwriting.
        if (!LStat(candidate, st))
            return candidate;
    }
}

} // namespace

TFileOperations::TFileOperations() : m_handlers(DefaultHandlers()) {}

void TFileOperations::SetDefaultHandlers(const TFileOpHandlers &handlers)
{
    std::lock_guard<std::mutex> lock(g_defaultsMutex);
    g_defaults = handlers;
}

// Returns a copy, so the lock is not held while a handler runs, and a later SetDefaultHandlers
// does not reach objects that already exist.
TFileOpHandlers TFileOperations::DefaultHandlers()
{
    std::lock_guard<std::mutex> lock(g_defaultsMutex);
    return g_defaults;
}

void TFileOperations::Start()
{
    m_aborted = false;
    m_error.clear();
    m_progress = TFileOpProgress();
}

// Keeps the first failure only, since later ones are often its consequences. It always returns
// false, so callers can return it directly or fold it into their result.
bool TFileOperations::Fail(const QString &text)
{
    if (m_error.isEmpty())
        m_error = text;
    return false;
}

// Without a progress callback the operation goes on. A callback's refusal sets m_aborted, which
// stops the items still to come; what was already done is not undone.
bool TFileOperations::Report(const QString &source, const QString &target)
{
    m_progress.Source = source;
    m_progress.Target = target;
    if (m_handlers.Progress && !m_handlers.Progress(m_progress)) {
        m_aborted = true;
        return false;
    }
    return true;
}

bool TFileOperations::Copy(const QString &source, const QString &target)
{
    return CopyList({{source, target}});
}

bool TFileOperations::Move(const QString &source, const QString &target)
{
    return MoveList({{source, target}});
}

bool TFileOperations::CopyList(const QList<QPair<QString, QString>> &items)
{
    return Transfer(items, TMode::Copy);
}

bool TFileOperations::MoveList(const QList<QPair<QString, QString>> &items)
{
    return Transfer(items, TMode::Move);
}

bool TFileOperations::Transfer(const QList<QPair<QString, QString>> &items, TMode mode)
{
    // The reset must come before the tally, which adds to the totals in m_progress.
    Start();
    for (const auto &item : items)
        Tally(item.first, m_progress.FilesTotal, m_progress.BytesTotal);
    bool ok = true;
    for (const auto &[source, target] : items) {
        if (m_aborted)
            break;
        if (source.isEmpty() || target.isEmpty()) {
            // The call stands left of "&& ok" so that it runs even after an earlier failure; the
            // other way round, one failed item would skip all later work.
            ok = Fail(QStringLiteral("Empty source or target")) && ok;
            continue;
        }
        // Cleaning drops a trailing slash. For "/a/b/" the parent would otherwise come out as
        // "/a/b" itself, and the target would be created as a folder by mkpath.
        const QString to = QDir::cleanPath(target);
        struct stat st;
        if (!LStat(source, st)) {
            ok = Fail(source + QStringLiteral(": ") + ErrnoText()) && ok;
            continue;
        }
        // Folders on the way to the target are made without a question, as the shell does.
        if (!QDir().mkpath(QFileInfo(to).path())) {
            ok = Fail(to + QStringLiteral(": its folder cannot be created")) && ok;
            continue;
        }
        ok = TransferItem(QDir::cleanPath(source), to, mode) && ok;
    }
    return ok && !m_aborted;
}

// Handles one entry of any type and is called again for each child of a folder. Both paths must be
// clean, because the test for a folder going into itself compares them as text.
bool TFileOperations::TransferItem(const QString &source, const QString &target, TMode mode)
{
    struct stat src;
    if (!LStat(source, src))
        return Fail(source + QStringLiteral(": ") + ErrnoText());
    struct stat dst;
    const bool exists = LStat(target, dst);
    // Device and inode together identify a file however its path is spelled. dst is filled only
    // when the target exists, so exists has to be tested first.
    const bool sameFile = exists && src.st_dev == dst.st_dev && src.st_ino == dst.st_ino;

    if (S_ISDIR(src.st_mode)) {
        // The added slash keeps the test to whole names: "/d/a" may not go into "/d/a/b", but may
        // go to "/d/ab".
        if (target == source || target.startsWith(source + QLatin1Char('/')))
            return Fail(target + QStringLiteral(": a folder cannot go into itself"));
        if (exists && !S_ISDIR(dst.st_mode))
            return Fail(target + QStringLiteral(": a file stands where the folder would go"));
        if (sameFile)
            return mode == TMode::Move ? true : Fail(target + QStringLiteral(": the folder is its own target"));
        if (!exists && mode == TMode::Move) {
            int files = 0;
            qint64 bytes = 0;
            // Counted before the rename, because afterwards nothing is left at the source path to
            // count.
            Tally(source, files, bytes);
            const int error = RenameNoReplace(source, target);
            if (error == 0) {
                m_progress.FilesDone += files;
                m_progress.BytesDone += bytes;
                return Report(source, target);
            }
            // EXDEV means the two paths are on different file systems, where rename cannot work;
            // the folder is then rebuilt entry by entry. Other errors are final.
            if (error != EXDEV)
                return Fail(source + QStringLiteral(" -> ") + target + QStringLiteral(": ") + ErrnoText(error));
        }
        return TransferFolder(source, target, mode, exists);
    }

    const qint64 size = S_ISREG(src.st_mode) ? src.st_size : 0;
    QString dest = target;
    bool replace = false;
    if (exists) {
        // A move onto itself is finished without a question. A copy onto itself still asks,
        // because KeepBoth can then make a duplicate beside the original.
        if (sameFile && mode == TMode::Move) {
            ++m_progress.FilesDone;
            m_progress.BytesDone += size;
            return Report(source, target);
        }
        const TConflictAnswer answer =
            m_handlers.Conflict ? m_handlers.Conflict(source, target) : TConflictAnswer::Cancel;
        switch (answer) {
        case TConflictAnswer::Cancel:
            m_aborted = true;
            return Fail(target + QStringLiteral(": exists; cancelled"));
        case TConflictAnswer::Skip:
            // A skipped file counts as done, so the progress can still reach its totals.
            ++m_progress.FilesDone;
            m_progress.BytesDone += size;
            return Report(source, target);
        case TConflictAnswer::KeepBoth:
            dest = FreeName(target);
            break;
        case TConflictAnswer::Replace:
            // A file cannot take a folder's place. KeepBoth has no such limit, as it only needs a
            // free name.
            if (S_ISDIR(dst.st_mode))
                return Fail(target + QStringLiteral(": a folder stands where the file would go"));
            if (sameFile) { // copied onto itself: the file already is what it would become
                ++m_progress.FilesDone;
                m_progress.BytesDone += size;
                return Report(source, target);
            }
            replace = true;
            break;
        }
    }

    if (mode == TMode::Move) {
        // Plain rename swaps the new file in over the old one. Without the user's consent
        // RenameNoReplace is used, so a file that appeared since the check is not overwritten.
        const int error = replace
                              ? (rename(NativePath(source).constData(), NativePath(dest).constData()) == 0 ? 0 : errno)
                              : RenameNoReplace(source, dest);
        if (error == 0) {
            ++m_progress.FilesDone;
            m_progress.BytesDone += size;
            return Report(source, dest);
        }
        if (error != EXDEV)
            return Fail(source + QStringLiteral(" -> ") + dest + QStringLiteral(": ") + ErrnoText(error));
    }

    if (S_ISLNK(src.st_mode)) {
        // For a link, st_size is the length of its text, but some file systems report 0, hence the
        // 4096 fallback. The extra byte is for the terminator, which readlink does not write.
        std::vector<char> link(static_cast<size_t>(src.st_size > 0 ? src.st_size : 4096) + 1);
        const ssize_t n = readlink(NativePath(source).constData(), link.data(), link.size() - 1);
        if (n < 0)
            return Fail(source + QStringLiteral(": ") + ErrnoText());
        link[static_cast<size_t>(n)] = '\0';
        if (replace)
            unlink(NativePath(dest).constData());
        if (symlink(link.data(), NativePath(dest).constData()) != 0)
            return Fail(dest + QStringLiteral(": ") + ErrnoText());
    } else if (!S_ISREG(src.st_mode)) {
        return Fail(source + QStringLiteral(": not a regular file"));
    } else if (!CopyFileData(source, dest, replace, mode == TMode::Move)) {
        return false;
    }
    // The source goes last, when its copy already stands under the final name. If the removal
    // fails, both exist and the item counts as failed.
    if (mode == TMode::Move && unlink(NativePath(source).constData()) != 0)
        return Fail(source + QStringLiteral(": copied, but not removed: ") + ErrnoText());
    // CopyFileData has already counted a regular file; a link did not pass through it and is
    // counted here.
    if (S_ISLNK(src.st_mode))
        ++m_progress.FilesDone;
    return Report(source, dest);
}

bool TFileOperations::TransferFolder(const QString &source, const QString &target, TMode mode, bool targetExists)
{
    struct stat src;
    if (!LStat(source, src))
        return Fail(source + QStringLiteral(": ") + ErrnoText());
    // The owner's rights are added so that entries can be created inside: a source of mode 0555
    // asks for 0755, before the umask applies.
    if (!targetExists && mkdir(NativePath(target).constData(), (src.st_mode & 07777) | 0700) != 0)
        return Fail(target + QStringLiteral(": ") + ErrnoText());
    bool ok = true;
    // The names are collected before anything is moved, so entries leaving the folder do not
    // disturb the loop.
    const QStringList names =
        QDir(source).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (m_aborted)
            break;
        ok = TransferItem(source + QLatin1Char('/') + name, target + QLatin1Char('/') + name, mode) && ok;
    }
    // Skipped items keep the source folder alive; that is no failure.
    if (mode == TMode::Move && ok && !m_aborted)
        rmdir(NativePath(source).constData());
    return ok;
}

// Streams the data in chunks of 1 MiB (1 << 20 bytes) into the temporary file. Every early return
// comes before Commit, so a failed or cancelled copy is not published and an existing target keeps
// its content.
bool TFileOperations::CopyFileData(const QString &source, const QString &target, bool replace, bool syncToDisk)
{
    const TFileDescriptor in(open(NativePath(source).constData(), O_RDONLY | O_CLOEXEC));
    if (!in.IsOpen())
        return Fail(source + QStringLiteral(": ") + ErrnoText());
    struct stat st;
    if (fstat(in.Get(), &st) != 0)
        return Fail(source + QStringLiteral(": ") + ErrnoText());

    // The temporary file lives in the target folder, so the final rename stays on one file system.
    TAtomicFile out;
    if (!out.Create(target, st.st_mode))
        return Fail(out.ErrorString());
    QByteArray buffer(static_cast<int>(k_ChunkBytes), Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const ssize_t n = read(in.Get(), buffer.data(), static_cast<size_t>(buffer.size()));
        // A signal interrupted the read before any data came; it is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(source + QStringLiteral(": ") + ErrnoText());
        if (n == 0)
            break;
        if (!out.Write(buffer.constData(), n))
            return Fail(target + QStringLiteral(": ") + ErrnoText());
        copied += n;
        m_progress.BytesDone += n;
        if (!Report(source, target))
            return Fail(target + QStringLiteral(": cancelled"));
    }
    // The times are set after the last write, which would change them again, and before the file
    // gets its final name. A failure here does not fail the copy.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out.Fd(), times);
    // A move deletes its source next: the copy must be on the disk first.
    TAtomicCommit how;
    how.Mode = replace ? TPublishMode::Replace : TPublishMode::NoReplace;
    // The bytes really read are expected, not st_size, since the source may have grown or shrunk
    // meanwhile.
    how.ExpectedSize = copied;
    how.Sync = syncToDisk;
    if (!out.Commit(how))
        return Fail(out.ErrorString());
    ++m_progress.FilesDone;
    return true;
}

bool TFileOperations::Rename(const QString &oldPath, const QString &newPath)
{
    Start();
    struct stat from;
    if (!LStat(oldPath, from))
        return Fail(oldPath + QStringLiteral(": ") + ErrnoText());
    if (newPath.isEmpty())
        return Fail(QStringLiteral("Empty new name"));
    // Both spellings name the same path, so there is nothing to do and no progress is reported.
    if (QDir::cleanPath(oldPath) == QDir::cleanPath(newPath))
        return true;
    int error = RenameNoReplace(oldPath, newPath);
    if (error == 0)
        return Report(oldPath, newPath);
    // A change of case only, on a file system that ignores case, finds the file itself in its way.
    struct stat to;
    // Going from "Photo.jpg" to "photo.jpg" there gives EEXIST, yet both names lead to the same
    // device and inode. Plain rename may then do it, as no other file is lost.
    if (error == EEXIST && LStat(newPath, to) && to.st_dev == from.st_dev && to.st_ino == from.st_ino) {
        if (rename(NativePath(oldPath).constData(), NativePath(newPath).constData()) == 0)
            return Report(oldPath, newPath);
        error = errno;
    }
    return Fail(oldPath + QStringLiteral(" -> ") + newPath + QStringLiteral(": ") + ErrnoText(error));
}

bool TFileOperations::Delete(const QString &path)
{
    return DeleteList({path});
}

bool TFileOperations::DeleteList(const QStringList &paths)
{
    Start();
    for (const QString &path : paths)
        Tally(path, m_progress.FilesTotal, m_progress.BytesTotal);
    bool ok = true;
    for (const QString &path : paths) {
        if (m_aborted)
            break;
        ok = (!path.isEmpty() ? RemoveTree(path) : Fail(QStringLiteral("Empty path"))) && ok;
    }
    return ok && !m_aborted;
}

// Works from the leaves up, because rmdir accepts only empty folders. When a child could not be
// removed, rmdir usually fails too, but the child's error came first and is the one kept.
bool TFileOperations::RemoveTree(const QString &path)
{
    struct stat st;
    if (!LStat(path, st))
        return Fail(path + QStringLiteral(": ") + ErrnoText());
    if (S_ISDIR(st.st_mode)) {
        bool ok = true;
        const QStringList names =
            QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &name : names) {
            // Leaves before rmdir, so a cancelled folder stays with whatever it still holds.
            if (m_aborted)
                return false;
            ok = RemoveTree(path + QLatin1Char('/') + name) && ok;
        }
        if (rmdir(NativePath(path).constData()) != 0)
            return Fail(path + QStringLiteral(": ") + ErrnoText());
        return ok;
    }
    if (unlink(NativePath(path).constData()) != 0)
        return Fail(path + QStringLiteral(": ") + ErrnoText());
    ++m_progress.FilesDone;
    if (S_ISREG(st.st_mode))
        m_progress.BytesDone += st.st_size;
    return Report(path, QString());
}

bool TFileOperations::Trash(const QString &path, bool confirm)
{
    return TrashList({path}, confirm);
}

bool TFileOperations::TrashList(const QStringList &paths, bool confirm)
{
    Start();
    // The trash takes each path as a whole, so the total counts paths rather than the files below
    // them, and no bytes are counted.
    m_progress.FilesTotal = static_cast<int>(paths.size());
    // A refusal counts as a cancellation and leaves no error text. Without a Confirm callback the
    // paths go to the trash unasked.
    if (confirm && m_handlers.Confirm && !m_handlers.Confirm(paths)) {
        m_aborted = true;
        return false;
    }
    bool ok = true;
    for (const QString &path : paths) {
        if (m_aborted)
            break;
        struct stat st;
        if (path.isEmpty() || !LStat(path, st)) {
            ok = Fail(path + QStringLiteral(": not found"));
            continue;
        }
        QFile file(path);
        if (!file.moveToTrash()) {
            ok = Fail(path + QStringLiteral(": cannot be moved to the trash: ") + file.errorString());
            continue;
        }
        ++m_progress.FilesDone;
        // After the move, fileName() gives the place in the trash. The result can be ignored
        // because a refusal sets m_aborted, which the loop checks.
        Report(path, file.fileName());
    }
    return ok && !m_aborted;
}

} // namespace korvane
