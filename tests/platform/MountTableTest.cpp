/*
 * Checks how TMountTable turns mountinfo text into entries and which of them it offers as drives,
 * mostly with tables written out here and once with the running system's own. Parse or Load fills
 * the entries that Find, Drives and ReadyDrives work on, so one of them has to come first.
 * DecodeEscapes, VolumeRootsOf and IsReadyPlace are static and are tested without a table.
 */
#include "platform/MountTable.h"

#include "support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// A desktop's table: root, pseudo file systems, a card, a card with a
// space-and-quote name, an optical disc, a loop-mounted image, a network
// share, a tmpfs over-mount, and two lines that are not mountinfo at all.
const QByteArray k_Table =
    "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
    "23 28 0:22 / /sys rw,relatime shared:7 - sysfs sysfs rw\n"
    "28 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
    "40 28 8:17 / /media/ann/CARD rw,nosuid,nodev shared:300 master:1 - vfat /dev/sdb1 rw,fmask=0022\n"
    "41 28 8:33 / /media/ann/My\\040\"Card\"\\011x rw - exfat /dev/sdc1 rw\n"
    "42 28 11:0 / /media/ann/DISC ro - iso9660 /dev/sr0 ro\n"
    "43 28 7:0 / /mnt/image ro - iso9660 /dev/loop0 ro\n"
    "44 28 0:50 / /mnt/share rw - cifs //server/photos rw\n"
    "45 28 0:51 / /home/ann/remote rw - fuse.sshfs ann@host: rw\n"
    "46 28 0:52 / /mnt/over rw - ext4 /dev/sdd1 rw\n"
    "47 28 0:53 / /mnt/over rw - tmpfs tmpfs rw\n"
    "this line is not one\n"
    "48 28 8:49 / /media/ann/NOSEP rw ext4 /dev/sde1 rw\n";

} // namespace

TEST(MountTable, ParsesFlagsAndDecodesMountPoints)
{
    TMountTable table;
    // The result counts the lines that could not be used: the plain sentence and the NOSEP line,
    // which lacks the lone dash before the file system type. That leaves 11 of the 13 lines as
    // entries.
    EXPECT_EQ(table.Parse(k_Table), 2);
    ASSERT_EQ(table.Entries().size(), 11);

    struct Case
    {
        QString mountPoint;
        QString fileSystem;
        bool drive, network, disc;
    };
    // The file system type alone does not make a disc: iso9660 on device 11:0 is one, while the
    // same type on the loop device 7:0 is a drive but no disc.
    const Case cases[] = {
        {"/proc", "proc", false, false, false},
        {"/", "ext4", true, false, false},
        {"/media/ann/CARD", "vfat", true, false, false},
        {"/media/ann/My \"Card\"\tx", "exfat", true, false, false},
        {"/media/ann/DISC", "iso9660", true, false, true},
        {"/mnt/image", "iso9660", true, false, false},
        {"/mnt/share", "cifs", true, true, false},
        {"/home/ann/remote", "fuse.sshfs", true, true, false},
    };
    for (const Case &c : cases) {
        const TMountEntry *entry = table.Find(c.mountPoint);
        // Find gives null for a mount point that is not in the table, so this has to stop the test
        // before the entry is used.
        ASSERT_NE(entry, nullptr) << c.mountPoint.toStdString();
        EXPECT_EQ(entry->FileSystem, c.fileSystem);
        EXPECT_EQ(entry->IsDrive, c.drive) << c.mountPoint.toStdString();
        EXPECT_EQ(entry->IsNetwork, c.network) << c.mountPoint.toStdString();
        EXPECT_EQ(entry->IsDisc, c.disc) << c.mountPoint.toStdString();
    }
    const TMountEntry *card = table.Find("/media/ann/CARD");
    EXPECT_EQ(card->Source, "/dev/sdb1");
    // Both numbers come from the third column of the CARD line, 8:17.
    EXPECT_EQ(card->Major, 8);
    EXPECT_EQ(card->Minor, 17);
    EXPECT_EQ(table.Find("/mnt/share")->Source, "//server/photos");
}

TEST(MountTable, DecodesOnlyWellFormedOctalEscapes)
{
    // An escape is a backslash and three octal digits: 040 is 32, a space, and 134 is 92, the
    // backslash itself. Too few digits, the digit 9, or 400, which is 256 and too large for a
    // byte, leave the text as it was. The last case builds one UTF-8 character from three escapes.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"/a\\040b", "/a b"},   {"/a\\134b", "/a\\b"},  {"/a\\012b", "/a\nb"},
        {"\\040", " "},         {"/a\\04", "/a\\04"},   {"/a\\", "/a\\"},
        {"/a\\999", "/a\\999"}, {"/a\\400", "/a\\400"}, {"/\\342\\202\\254", "/\xe2\x82\xac"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(TMountTable::DecodeEscapes(in), out) << in.toStdString();
}

TEST(MountTable, DrivesAreRootAndVisibleDataVolumes)
{
    TMountTable table;
    table.Parse(k_Table);
    QStringList points;
    for (const TMountEntry &drive : table.Drives())
        points << drive.MountPoint;
    // /proc and /sys are pseudo; /mnt/over is hidden by the tmpfs mounted over it.
    EXPECT_EQ(points, QStringList({"/", "/media/ann/CARD", "/media/ann/My \"Card\"\tx", "/media/ann/DISC", "/mnt/image",
                                   "/mnt/share", "/home/ann/remote"}));

    TMountTable container; // a root on overlay is still the computer's root
    container.Parse("1 0 0:30 / / rw - overlay overlay rw\n2 1 0:4 / /proc rw - proc proc rw\n");
    ASSERT_EQ(container.Drives().size(), 1);
    EXPECT_EQ(container.Drives().first().MountPoint, "/");
}

TEST(MountTable, ReadyDrivesAreHomeAndReadableVolumesUnderTheRoots)
{
    const QString base = test::MakeTempFolder("volumes");
    const QString media = base + "/media", mnt = base + "/mnt";
    // Real folders are needed because ReadyDrives also looks at the disk. The table below names a
    // GONE folder that is not created here.
    QDir().mkpath(media + "/ann/CARD");
    QDir().mkpath(mnt + "/usb stick");
    QDir().mkpath(base + "/elsewhere/disk");
    // The space in "usb stick" is written as an escape in the table but is a real space on disk,
    // so the volume is found only if its decoded name is used.
    const QByteArray table = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                             "2 1 8:17 / " +
                             QFile::encodeName(media) +
                             "/ann/CARD rw - vfat /dev/sdb1 rw\n"
                             "3 1 8:33 / " +
                             QFile::encodeName(mnt) +
                             "/usb\\040stick rw - exfat /dev/sdc1 rw\n"
                             "4 1 8:49 / " +
                             QFile::encodeName(media) +
                             "/ann/GONE rw - vfat /dev/sdd1 rw\n"
                             "5 1 0:40 / " +
                             QFile::encodeName(media) +
                             "/ann/ram rw - tmpfs tmpfs rw\n"
                             "6 1 8:65 / " +
                             QFile::encodeName(base) +
                             "/elsewhere/disk rw - ext4 /dev/sde1 rw\n"
                             "7 1 8:81 / " +
                             QFile::encodeName(media) + " rw - ext4 /dev/sdf1 rw\n";
    TMountTable mounts;
    // No line of the table mounts the home folder, yet it is expected first in the list, without
    // the trailing slash it is passed with.
    ASSERT_EQ(mounts.Parse(table), 0);
    // GONE has no folder to read; ram is no drive; elsewhere is not under a
    // volume root; the root folder itself is not "under" it.
    EXPECT_EQ(mounts.ReadyDrives("/home/ann/", {media, mnt}),
              QStringList({"/home/ann", media + "/ann/CARD", mnt + "/usb stick"}));
}

TEST(MountTable, VolumeRootsAreTheUsersOwnFolders)
{
    EXPECT_EQ(TMountTable::VolumeRootsOf("ann"), QStringList({"/media/ann", "/run/media/ann", "/mnt"}));
    // A name that is no folder name leaves only the shared folder.
    for (const char *name : {"", ".", "..", "a/b"})
        EXPECT_EQ(TMountTable::VolumeRootsOf(name), QStringList({"/mnt"})) << name;
}

TEST(MountTable, OnlyVolumesAtReadyPlacesAreReady)
{
    const QStringList roots = TMountTable::VolumeRootsOf("ann");
    const struct
    {
        const char *point;
        bool ready;
    } k_Cases[] = {
        {"/media/ann/CARD", true},
        {"/run/media/ann/CARD", true},
        {"/mnt/usb", true},
        {"/mnt/usb/inner", true},
        {"/home/ann/stick", true},
        {"/home/ann/stick/", true},
        {"/media/bob/CARD", false},     // another user's card
        {"/run/media/bob/CARD", false}, // likewise
        {"/media/anna/CARD", false},    // a name that only begins like ours
        {"/media/ann", false},          // the user's own root is no volume
        {"/mnt", false},
        {"/home/ann", false},
        {"/home/annex/stick", false},
        {"/media/CARD", true},        // mounted for the whole system
        {"/media/CARD/inner", false}, // below it: a folder of some user's
        {"/media/ann/../bob/CARD", false},
        {"/srv/photos", false},
        {"/", false},
    };
    // Home is passed with its slash. Paths have to be compared by whole folder names:
    // /home/ann/stick lies below it, while /home/annex/stick only shares its first letters.
    for (const auto &c : k_Cases)
        EXPECT_EQ(TMountTable::IsReadyPlace(c.point, "/home/ann/", roots), c.ready) << c.point;
    // An empty home must not act as a prefix, since each path begins with the empty string.
    EXPECT_FALSE(TMountTable::IsReadyPlace("/home/ann/stick", "", {})) << "no home, no roots";
}

TEST(MountTable, LoadsTheSystemTable)
{
    TMountTable table;
    ASSERT_TRUE(table.Load("/proc/self/mountinfo"));
    EXPECT_FALSE(table.Entries().isEmpty());
    // The table was read through /proc, so /proc has to be mounted and listed in it.
    EXPECT_NE(table.Find("/proc"), nullptr);
    // The table is still full from the first Load, so the check after this one shows that a failed
    // Load drops the old entries and does not leave them to be taken for current ones.
    EXPECT_FALSE(table.Load("/nonexistent/mountinfo"));
    EXPECT_TRUE(table.Entries().isEmpty());
}
