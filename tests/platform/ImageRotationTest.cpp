/*
 * Generated pictures are written to a temporary folder, rotated in place with RotateImageFile,
 * then loaded back through TImageSession to compare their size and the colours of their quadrants.
 * JPEG moves in whole blocks, so an edge can be lost, while PNG and BMP keep their full size. A
 * refused rotation must return false and leave the file's bytes as they were. The permission test
 * needs an ordinary user, so it goes through a child process when run as root.
 */
#include "platform/image/ImageRotation.h"
#include "platform/image/ImageSession.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// A failed load gives a null image of size 0 x 0, so the size checks after a rotation catch it.
QImage Load(const QString &path)
{
    TImageSession session;
    return session.LoadImage(path) ? session.Picture() : QImage();
}

TEST(ImageRotation, TurnsAndMirrorsJpegLosslessly)
{
    struct Case
    {
        TRotateMode mode;
        QSize size;
        const char *quadrants; // clockwise from top-left
    } cases[] = {
        {TRotateMode::Clockwise, {480, 640}, "BRGW"},      {TRotateMode::CounterClockwise, {480, 640}, "GWBR"},
        {TRotateMode::HalfTurn, {640, 480}, "WBRG"},       {TRotateMode::MirrorHorizontal, {640, 480}, "GRBW"},
        {TRotateMode::MirrorVertical, {640, 480}, "BWGR"},
    };
    const QString folder = MakeTempFolder(QStringLiteral("rotate"));
    // The untouched pattern reads RGWB. Clockwise brings the bottom-left B to the top left and R
    // to the top right, giving BRGW; the horizontal mirror swaps left and right, giving GRBW.
    for (const Case &c : cases) {
        const QString path = folder + QStringLiteral("/photo.jpg");
        // Written anew for each mode, so that no turn builds on the one before.
        ASSERT_TRUE(WriteFile(path, MakeJpeg(640, 480)));
        QString error;
        ASSERT_TRUE(RotateImageFile(path, c.mode, &error)) << error.toStdString();
        const QImage turned = Load(path);
        EXPECT_EQ(turned.size(), c.size);
        EXPECT_EQ(Quadrants(turned).toStdString(), c.quadrants);
        // The EXIF block travels with the picture.
        EXPECT_TRUE(ReadFile(path).contains(QByteArray("Exif\0\0", 6)));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("photo.jpg")}) << "temporary left";
    }
}

TEST(ImageRotation, FourQuarterTurnsGiveTheSamePixelsBack)
{
    const QString path = MakeTempFolder(QStringLiteral("rotate")) + QStringLiteral("/photo.jpg");
    // Both sides are multiples of 16 (20 x 16 and 15 x 16), so no turn trims an edge and the
    // pixels can match exactly.
    ASSERT_TRUE(WriteFile(path, MakeJpeg(320, 240)));
    const QImage before = Load(path);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(RotateImageFile(path, TRotateMode::Clockwise));
    EXPECT_EQ(Load(path), before);
}

TEST(ImageRotation, PartialEdgeBlocksAreTrimmed)
{
    const QString path = MakeTempFolder(QStringLiteral("rotate")) + QStringLiteral("/odd.jpg");
    ASSERT_TRUE(WriteFile(path, MakeJpeg(100, 75)));
    // The partial block column at the right (100 = 6 x 16 + 4) lands at the bottom, where a JPEG
    // may end inside a block, so all 100 pixels survive.
    ASSERT_TRUE(RotateImageFile(path, TRotateMode::Clockwise));
    const QImage turned = Load(path);
    // The bottom edge's partial block row (75 = 4 x 16 + 11) cannot move to the
    // left edge losslessly and is dropped; the width needs no trimming.
    EXPECT_EQ(turned.size(), QSize(64, 100));
}

TEST(ImageRotation, TurnsPngAndBmpByRewriting)
{
    const QString folder = MakeTempFolder(QStringLiteral("rotate"));
    for (const char *format : {"png", "bmp"}) {
        const QString path = folder + QStringLiteral("/picture.") + QLatin1String(format);
        ASSERT_TRUE(WriteFile(path, QtEncode(UprightPattern(60, 40), format)));
        ASSERT_TRUE(RotateImageFile(path, TRotateMode::CounterClockwise)) << format;
        const QImage turned = Load(path);
        // Neither 60 nor 40 is a multiple of 16, yet the sides swap in full: rewriting has no
        // block edges to trim.
        EXPECT_EQ(turned.size(), QSize(40, 60)) << format;
        EXPECT_EQ(Quadrants(turned).toStdString(), "GWBR") << format;
    }
}

struct RefusalCase
{
    const char *name;
    const char *fileName;
    std::function<QByteArray()> content;
};

TEST(ImageRotation, RefusalLeavesTheFileUntouched)
{
    const QString folder = MakeTempFolder(QStringLiteral("rotate"));
    // Must outlive the table below, whose first entry captures it by reference and reads it when
    // the loop calls content().
    const QByteArray jpeg = MakeJpeg(64, 48);
    const RefusalCase cases[] = {
        {"cut-off JPEG", "cut.jpg", [&] { return jpeg.left(jpeg.size() / 2); }},
        {"camera raw", "raw.dng", [] { return QByteArray("II*\0\x08\0\0\0", 8) + QByteArray(200, '\0'); }},
        {"layered document", "layers.psd", [] { return MakePsd(20, 20, false); }},
        {"not a picture", "notes.jpg", [] { return QByteArray("just some text"); }},
    };
    for (const RefusalCase &c : cases) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.fileName);
        const QByteArray original = c.content();
        ASSERT_TRUE(WriteFile(path, original));
        QString error;
        EXPECT_FALSE(RotateImageFile(path, TRotateMode::Clockwise, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(ReadFile(path), original) << c.name;
    }
    // A missing file and an empty path are refused as well; the error argument may be left out.
    EXPECT_FALSE(RotateImageFile(folder + QStringLiteral("/missing.jpg"), TRotateMode::Clockwise));
    EXPECT_FALSE(RotateImageFile(QString(), TRotateMode::Clockwise));
}

// Tries the rotation as an ordinary user: permissions do not bind the
// superuser, so a test run as root drops to "nobody" in a child process.
KV_TEST_CHILD(RotateAsUser)
{
    // The group has to go first: once the user ID is dropped, the process may no longer change its
    // group.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        return 2;
    QString error;
    const bool rotated = RotateImageFile(args.value(0), TRotateMode::Clockwise, &error);
    // 0 means refused with a message, 1 rotated, 3 refused without a message; 2 above means the
    // privileges could not be dropped. The test accepts 0 alone.
    return rotated ? 1 : (error.isEmpty() ? 3 : 0);
}

// Gives the same codes whether the rotation runs here or in the child.
int RotateAsUser(const QString &path)
{
    if (geteuid() != 0) {
        QString error;
        return RotateImageFile(path, TRotateMode::Clockwise, &error) ? 1 : (error.isEmpty() ? 3 : 0);
    }
    return RunChild(QStringLiteral("RotateAsUser"), {path});
}

TEST(ImageRotation, ReadOnlyFolderOrFileLeavesTheOriginal)
{
    // Below /tmp, so that an unprivileged child can reach it.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kv-rotate-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    const QString path = folder + QStringLiteral("/photo.jpg");
    const QByteArray original = MakeJpeg(64, 48);
    ASSERT_TRUE(WriteFile(path, original));
    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                     QFile::WriteOther;
    // Reading and entering without writing: files inside can be opened, but none can be created,
    // renamed or removed.
    const auto enter =
        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

    // The file may be written, but no temporary can be made beside it.
    QFile::setPermissions(path, all);
    QFile::setPermissions(folder, enter);
    EXPECT_EQ(RotateAsUser(path), 0);
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);

    // The folder may be written, the file not.
    QFile::setPermissions(folder, enter | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther);
    // Replacing a file by renaming needs write permission on the folder, not on the file, so a
    // read-only file must be refused even where a rename would succeed.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_EQ(RotateAsUser(path), 0);
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    // The owner keeps write permission, which QTemporaryDir needs to remove the folder's contents
    // when it goes out of scope.
    QFile::setPermissions(folder, enter | QFile::WriteOwner);
}

} // namespace
