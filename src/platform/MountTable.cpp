#include "platform/MountTable.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <pwd.h>
#include <unistd.h>

namespace korvane {

namespace {

// The kernel's SCSI CD-ROM block major (sr0, sr1, ...).
constexpr int k_OpticalMajor = 11;

bool ParseNumber(const QByteArray &text, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok && value >= 0;
}

bool IsUnder(const QString &path, const QString &root)
{
    return path.size() > root.size() + 1 && path.startsWith(root) && path.at(root.size()) == QLatin1Char('/');
}

bool CanRead(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    return access(native.constData(), R_OK | X_OK) == 0;
}

bool IsUnderAny(const QString &path, const QStringList &roots)
{
    for (const QString &root : roots)
        if (IsUnder(path, root))
            return true;
    return false;
}

// A volume is the user's when it lies below one of the user's own volume
// roots, or when it is mounted for the whole system straight into /media
// (/media/usb0, as fstab or a mount helper does). Another user's desktop
// mounts its volumes one level deeper, below that user's folder.
bool IsVolumePlace(const QString &point, const QStringList &volumeRoots)
{
    if (volumeRoots.contains(point))
        return false;
    if (IsUnderAny(point, volumeRoots))
        return true;
    const QLatin1String media("/media");
    return IsUnder(point, media) && point.indexOf(QLatin1Char('/'), media.size() + 1) < 0;
}

QString CurrentUserName()
{
    // The account, not $USER: a program started through su or sudo keeps the
    // caller's variable but runs as, and mounts for, the account.
    if (const passwd *account = getpwuid(geteuid()); account && account->pw_name)
        return QFile::decodeName(account->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace

QString TMountTable::SystemPath()
{
    const QString injected = qEnvironmentVariable("KV_MOUNTINFO");
    return injected.isEmpty() ? QStringLiteral("/proc/self/mountinfo") : injected;
}

bool TMountTable::Load(const QString &path)
{
    m_entries.clear();
    QFile file(path);
    // Files under /proc report size 0; read until the end instead of by size.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray text = file.readAll();
    Parse(text);
    return true;
}

int TMountTable::Parse(const QByteArray &text)
{
    m_entries.clear();
    int skipped = 0;
    for (const QByteArray &line : text.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        TMountEntry entry;
        if (ParseLine(line, entry))
            m_entries.append(entry);
        else
            ++skipped;
    }
    return skipped;
}

bool TMountTable::ParseLine(const QByteArray &line, TMountEntry &entry)
{
    // "36 35 98:0 /root /mount/point options [optional fields...] - fstype source super-options"
    const QList<QByteArray> fields = line.split(' ');
    int separator = -1;
    for (int i = 6; i < fields.size(); ++i) {
        if (fields.at(i) == "-") {
            separator = i;
            break;
        }
    }
    if (separator < 0 || fields.size() < separator + 3)
        return false;
    int parent = 0;
    if (!ParseNumber(fields.at(0), entry.MountId) || !ParseNumber(fields.at(1), parent))
        return false;
    const QList<QByteArray> device = fields.at(2).split(':');
    if (device.size() != 2 || !ParseNumber(device.at(0), entry.Major) || !ParseNumber(device.at(1), entry.Minor))
        return false;
    const QByteArray mountPoint = DecodeEscapes(fields.at(4));
    if (!mountPoint.startsWith('/'))
        return false;
    entry.MountPoint = QFile::decodeName(mountPoint);
    entry.FileSystem = QString::fromUtf8(DecodeEscapes(fields.at(separator + 1)));
    entry.Source = QFile::decodeName(DecodeEscapes(fields.at(separator + 2)));
    if (entry.FileSystem.isEmpty())
        return false;
    entry.IsNetwork = IsNetworkFileSystem(entry.FileSystem);
    entry.IsDrive = entry.IsNetwork || IsDriveFileSystem(entry.FileSystem);
    entry.IsDisc = entry.IsDrive && !entry.IsNetwork && IsOpticalSource(entry.Source, entry.Major);
    return true;
}

QByteArray TMountTable::DecodeEscapes(const QByteArray &field)
{
    if (!field.contains('\\'))
        return field;
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            const char a = field.at(i + 1), b = field.at(i + 2), d = field.at(i + 3);
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && d >= '0' && d <= '7') {
                out += static_cast<char>(((a - '0') << 6) | ((b - '0') << 3) | (d - '0'));
                i += 3;
                continue;
            }
        }
        out += c;
    }
    return out;
}

bool TMountTable::IsDriveFileSystem(const QString &type)
{
    static const QSet<QString> k_Types = {
        QStringLiteral("ext2"), QStringLiteral("ext3"),    QStringLiteral("ext4"),    QStringLiteral("btrfs"),
        QStringLiteral("xfs"),  QStringLiteral("f2fs"),    QStringLiteral("vfat"),    QStringLiteral("exfat"),
        QStringLiteral("ntfs"), QStringLiteral("ntfs3"),   QStringLiteral("fuseblk"), QStringLiteral("iso9660"),
        QStringLiteral("udf"),  QStringLiteral("hfsplus"),
    };
    return k_Types.contains(type);
}

bool TMountTable::IsNetworkFileSystem(const QString &type)
{
    static const QSet<QString> k_Types = {QStringLiteral("nfs"), QStringLiteral("nfs4"), QStringLiteral("cifs"),
                                          QStringLiteral("smb3"), QStringLiteral("fuse.sshfs")};
    return k_Types.contains(type);
}

bool TMountTable::IsOpticalSource(const QString &source, int major)
{
    if (major == k_OpticalMajor)
        return true;
    static const char *const k_Prefixes[] = {"/dev/sr",  "/dev/scd",  "/dev/cdrom",
                                             "/dev/dvd", "/dev/cdrw", "/dev/dvdrw"};
    for (const char *prefix : k_Prefixes)
        if (source.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

const TMountEntry *TMountTable::Find(const QString &mountPoint) const
{
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i)
        if (m_entries.at(i).MountPoint == mountPoint)
            return &m_entries.at(i);
    return nullptr;
}

QList<TMountEntry> TMountTable::Drives() const
{
    QList<TMountEntry> drives;
    QSet<QString> seen;
    const TMountEntry *root = Find(QStringLiteral("/"));
    TMountEntry rootDrive = root ? *root : TMountEntry();
    rootDrive.MountPoint = QStringLiteral("/");
    rootDrive.IsDrive = true;
    drives.append(rootDrive);
    seen.insert(rootDrive.MountPoint);
    for (const TMountEntry &entry : m_entries) {
        if (seen.contains(entry.MountPoint))
            continue;
        // Only the mount that is visible at a point decides (an over-mount
        // of a pseudo file system hides the drive below it).
        const TMountEntry *visible = Find(entry.MountPoint);
        if (!visible->IsDrive)
            continue;
        seen.insert(entry.MountPoint);
        drives.append(*visible);
    }
    return drives;
}

QStringList TMountTable::DefaultVolumeRoots()
{
    return VolumeRootsOf(CurrentUserName());
}

QStringList TMountTable::VolumeRootsOf(const QString &userName)
{
    // Without a name (or with one that would climb out of its folder) only
    // /mnt is left: a volume we cannot tell is ours is not watched.
    if (userName.isEmpty() || userName.contains(QLatin1Char('/')) || userName == QLatin1String(".") ||
        userName == QLatin1String(".."))
        return {QStringLiteral("/mnt")};
    return {QStringLiteral("/media/") + userName, QStringLiteral("/run/media/") + userName, QStringLiteral("/mnt")};
}

bool TMountTable::IsReadyPlace(const QString &mountPoint, const QString &homeFolder, const QStringList &volumeRoots)
{
    const QString point = QDir::cleanPath(mountPoint);
    if (!homeFolder.isEmpty() && IsUnder(point, QDir::cleanPath(homeFolder)))
        return true;
    return IsVolumePlace(point, volumeRoots);
}

QStringList TMountTable::ReadyDrives(const QString &homeFolder, const QStringList &volumeRoots) const
{
    QStringList ready;
    if (!homeFolder.isEmpty())
        ready.append(QDir::cleanPath(homeFolder));
    for (const TMountEntry &drive : Drives()) {
        if (ready.contains(drive.MountPoint))
            continue;
        if (IsVolumePlace(drive.MountPoint, volumeRoots) && CanRead(drive.MountPoint))
            ready.append(drive.MountPoint);
    }
    return ready;
}

} // namespace korvane
