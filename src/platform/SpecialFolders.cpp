#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>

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
    QString path = base + QStringLiteral("/korvane");
    if (!QDir().mkpath(path))
        return QString();
    // Lock files, sockets and decrypted copies must stay private to the user.
    const QByteArray native = QFile::encodeName(path);
    chmod(native.constData(), 0700);
    return path;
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
