/*
 * Tests the drive dialog's data in three parts: the buttons built from a mount table, their
 * placement, and the space and text shown for a volume. The fixture parses a handwritten table
 * whose volumes lie below a fresh temporary folder, and Build passes that folder as the sole
 * volume root, so the machine's own mounts do not affect the result. The layout test is pure
 * arithmetic, while the volume test asks the real file system.
 */
#include "importer/DriveChoice.h"
#include "support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

using TButtons = QList<TDriveChoice::TDriveButton>;

// A mount table over real folders below a temporary volume root, so that the
// readable check sees them: a card, a disc, an unreadable card and a
// pseudo file system.
class DriveChoiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_media = test::MakeTempFolder(QStringLiteral("media"));
        m_home = test::MakeTempFolder(QStringLiteral("home"));
        // GONE gets a line in the table but no folder, which makes it unreadable even for root.
        // PROC does get a folder, so its absence from the buttons must come from its file system
        // type.
        for (const char *name : {"CARD", "DISC", "GONE", "PROC", "STICK"})
            if (QByteArray(name) != "GONE")
                QDir().mkpath(m_media + QLatin1Char('/') + name);
        const QByteArray m = m_media.toUtf8();
        // The lines follow /proc/self/mountinfo: the fifth field is the mount point, and the file
        // system type and device come after the dash.
        m_table.Parse("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                      "2 1 8:17 / " +
                      m +
                      "/CARD rw - vfat /dev/sdb1 rw\n"
                      "3 1 11:0 / " +
                      m +
                      "/DISC rw - iso9660 /dev/sr0 ro\n"
                      "4 1 8:33 / " +
                      m +
                      "/GONE rw - vfat /dev/sdc1 rw\n"
                      "5 1 0:5 / " +
                      m +
                      "/PROC rw - proc proc rw\n"
                      "6 1 8:49 / " +
                      m + "/STICK rw - exfat /dev/sdd1 rw\n");
    }
    TButtons Build() const { return TDriveChoice::BuildDriveButtons(m_table, m_home, {m_media}); }

    QString m_media;
    QString m_home;
    TMountTable m_table;
};

} // namespace

TEST_F(DriveChoiceTest, CardsComeFirstThenDiscsThenHomeAndOnlyReadableDrivesCount)
{
    const TButtons buttons = Build();
    // Of the six mounts, the root lies outside the volume folder, GONE cannot be read and PROC is
    // a pseudo file system; the three left and the home folder make four.
    ASSERT_EQ(buttons.size(), 4);
    EXPECT_EQ(buttons[0].Caption, QStringLiteral("CARD"));
    // STICK stands after DISC in the table, so this order shows sorting by kind.
    EXPECT_EQ(buttons[1].Caption, QStringLiteral("STICK"));
    EXPECT_EQ(buttons[2].Caption, QStringLiteral("DISC"));
    EXPECT_EQ(buttons[3].Root, QDir::cleanPath(m_home));
    EXPECT_EQ(buttons[0].Picture, TDriveChoice::dpRemovable);
    EXPECT_EQ(buttons[2].Picture, TDriveChoice::dpOptical);
    EXPECT_EQ(buttons[3].Picture, TDriveChoice::dpFixed);
    // A card or disc is imported whole; the home folder asks for a folder.
    EXPECT_FALSE(buttons[0].PickFolder());
    EXPECT_FALSE(buttons[2].PickFolder());
    EXPECT_TRUE(buttons[3].PickFolder());
    EXPECT_EQ(buttons[0].Root, m_media + QStringLiteral("/CARD"));
}

TEST(DriveLayoutTest, RowsOfFiveAndFewerButtonsCentred)
{
    const QSize button = TDriveChoice::k_ButtonSize;
    struct Case
    {
        int Count;
        // Left edge of the first button: a lone one starts at 374 - 70 = 304, three start at 374 -
        // 296 + 74 = 152, and from five on the row starts at the margin of 8.
        int FirstX;
        // Count divided by five, rounded up. Eleven buttons need 3 rows, so the last starts at y =
        // 8 + 2 * 178 = 364 and the client height is 364 + 170 + 8 = 542.
        int Rows;
    };
    // Client width 5 * 140 + 48 = 748, half 374.
    const Case cases[] = {{1, 374 - 70, 1},
                          {2, 374 - 140 + 8, 1},
                          {3, 374 - 296 + 74, 1},
                          {4, 374 - 296, 1},
                          {5, 8, 1},
                          {7, 8, 2},
                          {10, 8, 2},
                          {11, 8, 3}};
    for (const Case &c : cases) {
        QSize client;
        const QList<QPoint> places = TDriveChoice::LayoutButtons(c.Count, button, client);
        ASSERT_EQ(places.size(), c.Count);
        EXPECT_EQ(client.width(), 748);
        EXPECT_EQ(places[0].x(), c.FirstX) << c.Count;
        EXPECT_EQ(places.last().y(), 8 + (c.Rows - 1) * 178) << c.Count;
        EXPECT_EQ(client.height(), places.last().y() + 170 + 8) << c.Count;
        // Each index divisible by five opens a new row at the left margin, even if that row stays
        // short: of seven buttons, number 5 counted from zero sits at x = 8 and number 6 at 156.
        // Within a row the step is 140 for the button plus a gap of 8.
        for (int i = 1; i < c.Count; ++i)
            if (i % 5)
                EXPECT_EQ(places[i].x(), places[i - 1].x() + 148) << c.Count;
            else
                EXPECT_EQ(places[i].x(), 8) << c.Count;
    }
    QSize empty;
    EXPECT_TRUE(TDriveChoice::LayoutButtons(0, button, empty).isEmpty());
    // The height is 8 + 170 + 8.
    EXPECT_EQ(empty.height(), 186); // one empty row, so the dialog can still be closed
}

TEST(DriveInfoTest, ReadableVolumeGivesSpaceAndAMissingOneNothing)
{
    qint64 freeBytes = 0;
    qint64 totalBytes = 0;
    const QString folder = test::MakeTempFolder(QStringLiteral("vol"));
    ASSERT_TRUE(TDriveChoice::GetDiskSpace(folder, freeBytes, totalBytes));
    EXPECT_GT(totalBytes, 0);
    EXPECT_GE(totalBytes, freeBytes);
    const QString info = TDriveChoice::GetDriveInfo(folder, QStringLiteral("vol"));
    // Only the start is compared, since what follows may vary with the machine.
    EXPECT_TRUE(info.startsWith(folder + QStringLiteral("\n[vol]\n"))) << info.toStdString();

    EXPECT_FALSE(TDriveChoice::GetDiskSpace(folder + QStringLiteral("/missing"), freeBytes, totalBytes));
    // Both variables still hold the figures of the successful call above, so -1 shows that a
    // failure overwrites them and leaves no stale values.
    EXPECT_EQ(freeBytes, -1);
    EXPECT_EQ(totalBytes, -1);
    EXPECT_TRUE(TDriveChoice::GetDriveInfo(folder + QStringLiteral("/missing"), "x").isEmpty());
}
