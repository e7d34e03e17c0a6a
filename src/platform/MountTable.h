#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace korvane {

// One line of a mount table.
struct TMountEntry
{
    int MountId = -1;
    int Major = 0;
    int Minor = 0;
    QString MountPoint;     // escapes such as \040 decoded
    QString FileSystem;     // "ext4", "fuse.sshfs", ...
    QString Source;         // "/dev/sdb1", "server:/export", ...
    bool IsDrive = false;   // the file system holds user data (local or network)
    bool IsNetwork = false; // a network file system
    bool IsDisc = false;    // a medium in an optical drive (a disc inserted into a drive that was there)

    // Two entries are the same mounted volume when these agree; mount ids are
    // reused by the kernel and mean nothing across tables.
    bool SameVolume(const TMountEntry &other) const
    {
        return MountPoint == other.MountPoint && Source == other.Source && FileSystem == other.FileSystem;
    }
};

// The mounted volumes as /proc/self/mountinfo lists them: which of them are
// drives, which are network volumes, and which drives are ready for the
// scanner and the watcher. Shared by the main program, the importer and the
// agent.
class TMountTable
{
public:
    // /proc/self/mountinfo, or the file named by the environment variable
    // KV_MOUNTINFO: tests point every program at a mount table of their own
    // with it, so that volumes can arrive and leave without mounting anything.
    static QString SystemPath();

    // Reads and parses a mountinfo file; false when it cannot be read (the
    // table is then empty).
    bool Load(const QString &path = SystemPath());
    // Parses mountinfo text. Lines that do not have the mountinfo shape are
    // skipped; answers how many lines were skipped so that callers can log it.
    int Parse(const QByteArray &text);

    const QList<TMountEntry> &Entries() const { return m_entries; }
    // The entry that decides what is mounted at a path (the last one listed,
    // since a later mount hides an earlier one at the same point); null when none.
    const TMountEntry *Find(const QString &mountPoint) const;

    // "The list of drives": "/" and every visible mount point whose file
    // system holds user data, network volumes included, in table order.
    QList<TMountEntry> Drives() const;
    // "Every ready drive": the home folder, then every drive mounted under
    // one of the volume roots (the user's own folders under /media and
    // /run/media, and /mnt) that the user can read.
    QStringList ReadyDrives(const QString &homeFolder, const QStringList &volumeRoots = DefaultVolumeRoots()) const;
    // The volume roots of the user running this program.
    static QStringList DefaultVolumeRoots();
    // The desktop mounts a user's volumes in a folder named after the user;
    // /mnt belongs to no one in particular. Another user's volumes are theirs
    // to catalogue, not ours.
    static QStringList VolumeRootsOf(const QString &userName);
    // Whether a volume mounted at the point lies where ready drives are: below
    // the home folder or below one of the volume roots (the roots themselves
    // are folders, not volumes).
    static bool IsReadyPlace(const QString &mountPoint, const QString &homeFolder,
                             const QStringList &volumeRoots = DefaultVolumeRoots());

    static bool IsDriveFileSystem(const QString &type);
    static bool IsNetworkFileSystem(const QString &type);
    // A medium in an optical drive: the SCSI CD-ROM major, or a source named
    // like an optical device.
    static bool IsOpticalSource(const QString &source, int major);
    // Decodes the kernel's octal escapes (\040 space, \011 tab, \012 newline,
    // \134 backslash); anything else stays as it is.
    static QByteArray DecodeEscapes(const QByteArray &field);
    // Parses one mountinfo line; false when it does not have the shape.
    static bool ParseLine(const QByteArray &line, TMountEntry &entry);

private:
    QList<TMountEntry> m_entries;
};

} // namespace korvane
