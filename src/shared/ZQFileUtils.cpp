/*
 * Path arithmetic and file system helpers for paths separated by "/". The string functions cut and
 * join paths without touching the disk, and the others build on them: the copy, move and delete
 * functions work out source and destination with them, then pass the work to a TFileOperations
 * made for that one call. Queries go straight to the system through stat, statx, fcntl or Qt. No
 * state is kept between calls, and failure comes back as a return value: false, an empty string,
 * or a special time.
 */
#include "shared/ZQFileUtils.h"

#include "platform/FileOperations.h"
#include "platform/SystemText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

// Eight levels of one byte each exactly fill the 64-bit keys of GetFolderHash.
constexpr int k_Levels = 8;

} // namespace

// Gives the range of keys that a folder and everything below it fall into. Each level adds up its
// upper-cased characters and becomes one byte, the first level the highest. For "/ab/c" the sums
// are 47, 131 and 67, the bytes 48, 132 and 68; the five unused levels are 0 in the lower key and
// 255 in the upper one. Different names can share a sum ("ab" and "ba"), so a key in the range
// does not prove that the folder matches.
TFolderHash GetFolderHash(const QString &path)
{
    // Level 1 is the root "/" itself (the drive part); the text after it is
    // level 2, and every further "/" opens the next level. Text past the eighth
    // level is ignored.
    const QString upper = path.toUpper();
    std::array<quint64, k_Levels> sums{};
    int level = 1;
    qsizetype i = 0;
    if (upper.startsWith(QLatin1Char('/'))) {
        sums[0] = QLatin1Char('/').unicode();
        level = 2;
        i = 1;
    }
    for (; i < upper.size(); ++i) {
        const QChar c = upper.at(i);
        if (c == QLatin1Char('/')) {
            if (++level > k_Levels)
                break;
            continue;
        }
        sums[static_cast<size_t>(level - 1)] += c.unicode();
    }

    quint64 minKey = 0;
    quint64 maxKey = 0;
    for (int i = 0; i < k_Levels; ++i) {
        const quint64 s = sums[static_cast<size_t>(i)];
        quint64 minByte = 0;
        quint64 maxByte = 255;
        if (s != 0) {
            // The + 1 and the remainders keep a used level within 1..126 or 1..254, apart from the
            // 0 and 255 of an empty one. The smaller range for the first level leaves the top bit
            // clear, so the keys stay positive as qint64.
            minByte = maxByte = (i == 0) ? (s % 126) + 1 : (s % 254) + 1;
        }
        minKey = (minKey << 8) | minByte;
        maxKey = (maxKey << 8) | maxByte;
    }
    return {static_cast<qint64>(minKey), static_cast<qint64>(maxKey)};
}

bool WideStartsWith(const QString &text, const QString &prefix)
{
    return text.startsWith(prefix, Qt::CaseSensitive);
}

// An empty path becomes "/", the root.
QString IncludeTrailingSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// The root keeps its only slash, as it would otherwise become an empty path.
QString ExcludeTrailingSlash(const QString &path)
{
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        return path.left(path.size() - 1);
    return path;
}

// Both paths get a trailing slash so that the prefix test compares whole names: "/a/b" may move
// into "/a/bc", but not into "/a/b/c", which lies inside it.
bool IsValidFolderMoveTarget(const QString &folder, const QString &target)
{
    const QString source = IncludeTrailingSlash(folder);
    const QString into = IncludeTrailingSlash(target);
    if (source == into)
        return false;
    // The folder already lies in its parent, so moving it there would change nothing.
    if (IncludeTrailingSlash(WideExtractDir(ExcludeTrailingSlash(source))) == into)
        return false;
    return !into.startsWith(source);
}

// Numbers the name until no such file exists; the given path itself is never tried. "/p/a.tar.gz"
// gives "/p/a.tar_1.gz", or "/p/a_1.tar.gz" when the inner extension is kept.
QString GetUniqueFileName(const QString &path, bool keepInnerExtension)
{
    const int slash = static_cast<int>(path.lastIndexOf(QLatin1Char('/')));
    const QString dir = slash >= 0 ? path.left(slash) : QString();
    QString name = slash >= 0 ? path.mid(slash + 1) : path;

    auto splitExtension = [](QString &stem) {
        const int dot = static_cast<int>(stem.lastIndexOf(QLatin1Char('.')));
        // A dot in first place belongs to the name, so ".profile" has no extension.
        if (dot <= 0)
            return QString();
        QString ext = stem.mid(dot);
        stem.truncate(dot);
        return ext;
    };
    // The lambda shortens name as it cuts, so the outer extension must go first for the second
    // call to find the inner one.
    const QString ext = splitExtension(name);
    const QString inner = keepInnerExtension ? splitExtension(name) : QString();

    for (int n = 1; n <= 1000; ++n) {
        QString candidate = dir + QLatin1Char('/') + name + QLatin1Char('_') + QString::number(n) + inner + ext;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    // Callers need a name that does not exist yet, even in a crowded folder.
    for (qint64 n = 1001;; ++n) {
        QString candidate = dir + QLatin1Char('/') + name + QLatin1Char('_') + QString::number(n) + inner + ext;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

TFileTimes GetFileTimes(const QString &path)
{
    TFileTimes times;
    struct statx sx
    {
    };
    if (statx(AT_FDCWD, NativePath(path).constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return times;
    auto toSpec = [](const statx_timestamp &t) { return timespec{t.tv_sec, static_cast<long>(t.tv_nsec)}; };
    times.LastAccess = toSpec(sx.stx_atime);
    times.LastWrite = toSpec(sx.stx_mtime);
    // Not every file system records a birth time; the mask tells whether it was filled in, and the
    // status change time stands in when it was not.
    times.Creation = (sx.stx_mask & STATX_BTIME) ? toSpec(sx.stx_btime) : toSpec(sx.stx_ctime);
    return times;
}

bool SetFileTimes(const QString &path, const TFileTimes &times)
{
    // utimensat expects the access time first, then the modification time. Creation is not
    // written, as the call has no place for it.
    const timespec both[2] = {times.LastAccess, times.LastWrite};
    return utimensat(AT_FDCWD, NativePath(path).constData(), both, 0) == 0;
}

TDateTime FileTimeToDateTime(const timespec &fileTime)
{
    // An all-zero time is what an unset one looks like, so it maps to 0.0 instead of a date in
    // 1970.
    if (fileTime.tv_sec == 0 && fileTime.tv_nsec == 0)
        return 0.0;
    return DateTime::FromUnix(fileTime.tv_sec, fileTime.tv_nsec);
}

// Answers -1.0 when the file cannot be examined.
TDateTime GetFileModifiedTime(const QString &path)
{
    struct stat st
    {
    };
    if (stat(NativePath(path).constData(), &st) != 0)
        return -1.0;
    return DateTime::FromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

bool IsFileInUse(const QString &path)
{
    // Linux has no share modes; a file counts as in use when it cannot be
    // opened for writing or another process holds an exclusive lock on it.
    const int fd = open(NativePath(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return true;
    // The zeroed start and length make the query cover the whole file. Asking for a write lock
    // meets read locks of other processes as well as write locks; F_GETLK sets nothing and only
    // reports the conflict, or F_UNLCK when there is none.
    struct flock lock
    {
    };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool locked = fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    close(fd);
    return locked;
}

// Compares in lower case, so "Thumbs.DB" is refused too.
bool IsUsableFileName(const QString &name)
{
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    const QString lower = name.toLower();
    return lower != QLatin1String("thumbs.db") && !lower.endsWith(QLatin1String(".thb"));
}

bool FolderHasSubfolders(const QString &folder)
{
    QDir dir(folder);
    return !dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted).isEmpty();
}

// Appends full paths to list without clearing it. Hidden folders are included, while
// FolderHasSubfolders does not count them.
void ListSubfolders(const QString &folder, QStringList &list)
{
    QDir dir(folder);
    const QString base = IncludeTrailingSlash(folder);
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted))
        list.append(base + name);
}

// A path that ends in a slash has an empty file name; callers holding a folder path strip the
// slash first.
QString WideExtractFileName(const QString &path)
{
    const int slash = static_cast<int>(path.lastIndexOf(QLatin1Char('/')));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString RemoveNullChars(const QString &text)
{
    QString result = text;
    result.remove(QChar(0));
    return result;
}

QString BufferToHex(const void *buffer, int length)
{
    return QString::fromLatin1(QByteArray(static_cast<const char *>(buffer), length).toHex().toUpper());
}

// "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives an empty string.
QString WideExtractDir(const QString &path)
{
    const int slash = static_cast<int>(path.lastIndexOf(QLatin1Char('/')));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString WideLastPathPart(const QString &path)
{
    if (path.isEmpty())
        return QString();
    // The last character is taken even when it is the separator. (A search
    // start of -1 would mean "from the end" and find that very character.)
    if (path.size() == 1)
        return path;
    // Starting before the last character skips a trailing slash, which stays in the result:
    // "/a/b/" gives "b/", "/a/b" gives "b".
    const int slash = static_cast<int>(path.lastIndexOf(QLatin1Char('/'), path.size() - 2));
    return path.mid(slash + 1);
}

// Joins the name of the folder holding source to the folder of target: "/x/pics/a.jpg" and
// "/y/b.jpg" give "/y/pics".
QString WideTargetFolder(const QString &source, const QString &target)
{
    // The root already ends in the separator; a second one would make a path
    // that no stored folder name matches.
    return IncludeTrailingSlash(WideExtractDir(target)) + WideLastPathPart(WideExtractDir(source));
}

bool WideDirectoryExists(const QString &path)
{
    struct stat st
    {
    };
    return stat(NativePath(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True for whatever exists and is not a folder, devices and pipes included. stat follows links, so
// a link to a folder answers false.
bool WideFileExists(const QString &path)
{
    struct stat st
    {
    };
    return stat(NativePath(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsDriveRoot(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return false;
    const QString dir = ExcludeTrailingSlash(QDir::cleanPath(path));
    struct stat self
    {
    };
    struct stat parent
    {
    };
    if (stat(NativePath(dir).constData(), &self) != 0 || !S_ISDIR(self.st_mode))
        return false;
    if (dir == QLatin1String("/"))
        return true;
    if (stat(NativePath(dir + QStringLiteral("/..")).constData(), &parent) != 0)
        return false;
    // A mount point lies on another device than its parent folder. A folder that is its own
    // parent, with the same inode on the same device, is a root as well.
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

bool HasNoDriveLetter(const QString &path)
{
    return !path.startsWith(QLatin1Char('/'));
}

// Ready means that the folder can be opened for listing, which also takes read permission.
bool IsDriveReady(const QString &root)
{
    if (root.isEmpty())
        return false;
    DIR *dir = opendir(NativePath(root).constData());
    if (!dir)
        return false;
    closedir(dir);
    return true;
}

namespace {

// Where a folder copied or moved onto target ends up: inside it when it is an
// existing folder, else under that very name.
QString FolderDestination(const QString &source, const QString &target)
{
    // The slash must go before the name is taken, or the name would be empty and the contents
    // would land directly in target.
    if (WideDirectoryExists(target))
        return IncludeTrailingSlash(target) + WideExtractFileName(ExcludeTrailingSlash(source));
    return target;
}

} // namespace

// Moves the whole folder that holds source; the file names in both paths are dropped. With
// "/p/a/x.jpg" and "/q/y.jpg", "/p/a" becomes "/q/a" when "/q" exists, else "/q".
bool ShellMoveFile(const QString &source, const QString &target)
{
    const QString from = WideExtractDir(source);
    const QString to = WideExtractDir(target);
    if (from.isEmpty() || to.isEmpty())
        return false;
    return TFileOperations().Move(from, FolderDestination(from, to));
}

// Works on the holding folder, as ShellMoveFile does.
bool ShellCopyFile(const QString &source, const QString &target)
{
    const QString from = WideExtractDir(source);
    const QString to = WideExtractDir(target);
    if (from.isEmpty() || to.isEmpty())
        return false;
    return TFileOperations().Copy(from, FolderDestination(from, to));
}

bool ShellRenameFile(const QString &oldPath, const QString &newPath)
{
    return TFileOperations().Rename(oldPath, newPath);
}

bool RecycleFile(const QString &path, bool confirm)
{
    if (path.isEmpty())
        return false;
    return TFileOperations().Trash(ExcludeTrailingSlash(path), confirm);
}

bool ShellDeleteFileSilent(const QString &path)
{
    if (path.isEmpty())
        return false;
    TFileOperations operations;
    operations.SetConfirmCallback(nullptr);
    operations.SetProgressCallback(nullptr);
    return operations.Delete(ExcludeTrailingSlash(path));
}

// Kind 1 copies, 2 moves and 3 moves to the trash; other values are refused. Targets are folders,
// one for each source, and are ignored for kind 3.
bool ShellFileOperation(const QStringList &sources, const QStringList &targets, int kind)
{
    if (kind <= 0 || kind >= 4 || sources.isEmpty())
        return false;
    TFileOperations operations;
    if (kind == 3)
        return operations.TrashList(sources, false);
    if (targets.size() != sources.size())
        return false;
    QList<QPair<QString, QString>> items;
    // The list is completed before anything is copied or moved, so a folder that cannot be created
    // stops the whole operation; folders made until then remain.
    for (qsizetype i = 0; i < sources.size(); ++i) {
        // Target folders are created without a question.
        if (!QDir().mkpath(targets.at(i)))
            return false;
        items.append({sources.at(i), IncludeTrailingSlash(targets.at(i)) + WideExtractFileName(sources.at(i))});
    }
    return kind == 1 ? operations.CopyList(items) : operations.MoveList(items);
}

} // namespace korvane

#include "platform/SystemText.h"
#include "platform/image/ImageSession.h"

#include <QDirIterator>

namespace korvane {

// The name test comes first, so "thumbs.db" and ".thb" files are refused whatever the image
// library would say.
bool IsSupportedImageFile(const QString &path)
{
    return IsUsableFileName(WideExtractFileName(path)) && TImageSession::IsSupportedImageFile(path);
}

// Looks only at the folder itself, not below it, and stops at the first image found.
bool FolderHasImages(const QString &folder)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString path = it.next();
        if (IsSupportedImageFile(path))
            return true;
    }
    return false;
}

} // namespace korvane
