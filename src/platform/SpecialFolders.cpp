#include "platform/SpecialFolders.h"

#include "platform/Log.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::SpecialFolders {

namespace {

QString FromEnvironment(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    // XDG says relative values are invalid and must be ignored.
    return value.startsWith(QLatin1Char('/')) ? QDir::cleanPath(value) : fallback;
}

QString EnsureFolder(const QString &path)
{
    return QDir().mkpath(path) ? path : QString();
}

// Lock files, sockets and decrypted copies live in this folder, so it must be
// a real folder of this user that nobody else can enter. It is checked, never
// mended: a link would make us work in (and chmod) its target, and a folder
// someone else could reach may already hold their planted files.
bool PrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        qCWarning(lcPlatform, "cannot make the private folder %s: %s", native.constData(), strerror(errno));
        return false;
    }
    // Opened without following a link, and checked by that very handle.
    const int fd = open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcPlatform, "the private folder %s is refused: %s", native.constData(),
                  errno == ELOOP || errno == ENOTDIR ? "it is not a folder but a link or a file" : strerror(errno));
        return false;
    }
    struct stat st
    {
    };
    const bool known = fstat(fd, &st) == 0;
    close(fd);
    if (!known || !S_ISDIR(st.st_mode)) {
        qCWarning(lcPlatform, "the private folder %s is refused: it is not a folder", native.constData());
        return false;
    }
    if (st.st_uid != geteuid()) {
        qCWarning(lcPlatform, "the private folder %s is refused: it belongs to user %u", native.constData(),
                  static_cast<unsigned>(st.st_uid));
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        qCWarning(lcPlatform, "the private folder %s is refused: others have rights to it (mode %o)",
                  native.constData(), static_cast<unsigned>(st.st_mode & 07777));
        return false;
    }
    return true;
}

} // namespace

QString HomeFolder()
{
    return QDir::cleanPath(QDir::homePath());
}

QString DataHome()
{
    return FromEnvironment("XDG_DATA_HOME", HomeFolder() + QStringLiteral("/.local/share"));
}

QString ConfigHome()
{
    return FromEnvironment("XDG_CONFIG_HOME", HomeFolder() + QStringLiteral("/.config"));
}

QString CommonFolder()
{
    return EnsureFolder(DataHome() + QStringLiteral("/Korvane/Common"));
}

QString ConfigFolder()
{
    return EnsureFolder(ConfigHome() + QStringLiteral("/Korvane"));
}

QString RuntimeFolder()
{
    QString base = FromEnvironment("XDG_RUNTIME_DIR", QString());
    const bool fallback = base.isEmpty();
    if (fallback) {
        // The shared temporary folder: anyone may have made this name first,
        // as a folder of their own or a link, so it is used only when it is a
        // real folder of this user that nobody else can enter.
        base = QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/korvane-%1").arg(getuid());
        const QByteArray native = QFile::encodeName(base);
        mkdir(native.constData(), 0700);
        struct stat st
        {
        };
        if (lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
            return QString();
        if ((st.st_mode & 077) != 0 && chmod(native.constData(), 0700) != 0)
            return QString();
    }
    if (!QDir().mkpath(base))
        return QString();
    const QString path = base + QStringLiteral("/korvane");
    return PrivateFolder(path) ? path : QString();
}

QString ProgramPath()
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return n > 0 ? QFile::decodeName(QByteArray(buffer, static_cast<int>(n))) : QString();
}

QString ProgramFolder()
{
    const QString path = ProgramPath();
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash) : QStringLiteral("/");
}

} // namespace korvane::SpecialFolders
