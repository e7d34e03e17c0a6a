#include "safes/Fingerprint.h"
#include "safes/CodePage.h"
#include "safes/EncHelper.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// A virtual file whose byte at offset o is (o * 31 + 7) & 0xFF, of any size,
// for the sample's edge cases without writing gigabytes.
struct TVirtualFile
{
    int64_t Size;
    int64_t operator()(int64_t offset, uint8_t *buffer, int count) const
    {
        int64_t n = 0;
        for (; n < count && offset + n < Size; ++n)
            buffer[n] = static_cast<uint8_t>(((offset + n) * 31 + 7) & 0xFF);
        return n;
    }
    static uint8_t At(int64_t offset) { return static_cast<uint8_t>((offset * 31 + 7) & 0xFF); }
};

constexpr timespec k_AnyTime{0, 0}; // the sample tests look at the sampled bytes, not the stamp

} // namespace

TEST(Fingerprint, RoundedHalfGoesToTheEvenNeighbour)
{
    const struct
    {
        int32_t n, half;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {5, 2}, {7, 4}, {150, 75}, {151, 76}, {-3, -2}, {-5, -2}};
    for (const auto &c : cases)
        EXPECT_EQ(RoundedHalf(c.n), c.half) << c.n;
}

TEST(Fingerprint, DosStampOfLocalTime)
{
    const timespec t{LocalTime(2021, 6, 15, 10, 20, 31), 0};
    EXPECT_EQ(DosDateTimeStamp(t), 0x52CF528Fu); // seconds in two-second steps: 31 gives 15
    const timespec old{LocalTime(1979, 12, 31, 23, 0, 0), 0};
    EXPECT_EQ(DosDateTimeStamp(old), 0xFFFFFFFFu);
}

TEST(Fingerprint, SampleOfShortFilesOverlaps)
{
    uint8_t block[k_FingerprintSampleSize];
    // 150 bytes: 0-98, then 75-149 and 25 zeros, then 49-149.
    ASSERT_TRUE(FingerprintSample(150, k_AnyTime, 0, TVirtualFile{150}, block));
    for (int i = 0; i < 99; ++i)
        ASSERT_EQ(block[i], TVirtualFile::At(i)) << i;
    for (int i = 0; i < 75; ++i)
        ASSERT_EQ(block[99 + i], TVirtualFile::At(75 + i)) << i;
    for (int i = 174; i < 199; ++i)
        ASSERT_EQ(block[i], 0) << i;
    for (int i = 0; i < 101; ++i)
        ASSERT_EQ(block[199 + i], TVirtualFile::At(49 + i)) << i;

    // Shorter than 101 bytes: the third run continues at the end and reads zeros.
    ASSERT_TRUE(FingerprintSample(60, k_AnyTime, 0, TVirtualFile{60}, block));
    EXPECT_EQ(block[59], TVirtualFile::At(59));
    EXPECT_EQ(block[99], TVirtualFile::At(30));
    for (int i = 199; i < 300; ++i)
        ASSERT_EQ(block[i], 0) << i;
}

TEST(Fingerprint, SampleOfHugeFilesSkipsImpossibleMoves)
{
    uint8_t block[k_FingerprintSampleSize];
    // 3 GiB: n is negative, so the middle run continues from offset 99; the
    // tail run still starts 101 bytes before the end.
    const int64_t threeGiB = int64_t(3) << 30;
    ASSERT_TRUE(FingerprintSample(threeGiB, k_AnyTime, 0, TVirtualFile{threeGiB}, block));
    EXPECT_EQ(block[99], TVirtualFile::At(99));
    EXPECT_EQ(block[198], TVirtualFile::At(198));
    EXPECT_EQ(block[199], TVirtualFile::At(threeGiB - 101));

    // 5 GiB: the tail move is not made either; the third run follows the second.
    const int64_t fiveGiB = int64_t(5) << 30;
    ASSERT_TRUE(FingerprintSample(fiveGiB, k_AnyTime, 0, TVirtualFile{fiveGiB}, block));
    const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(fiveGiB));
    EXPECT_EQ(block[99], TVirtualFile::At(RoundedHalf(n)));
    EXPECT_EQ(block[199], TVirtualFile::At(RoundedHalf(n) + 100));
}

TEST(Fingerprint, GoldenValuesOfFilesOnDisk)
{
    // Pinned: the catalogue keys thumbnails by these values, and the importer
    // computes them too.
    const struct
    {
        int size;
        const char *fingerprint;
    } cases[] = {
        {0, "D470962265AE3F8159B8D52677AA6475"},     {5, "080129EB4CA3ACF2BEFCAB0578E4491B"},
        {7, "0F2E9930DDF60365545918E520CD4024"},     {99, "884360BA2FC110EF27090EB03837CB84"},
        {100, "980FBC55428C70DA3A4AADF0567C2254"},   {101, "B9EB29073F28EE679C18B164ED68F836"},
        {150, "AE6D14E7DE64F1CAFDA877F6C0DD3A40"},   {300, "6B2B239615FA3B1A460A4921E3DE0C01"},
        {301, "5C3F5067062F9F7BFE4795CE272AED21"},   {1000, "8F06A9C7C07B18211C768BC2771BDC0C"},
        {65537, "E8F0D596C7F94AEB3CFD9BC11012A359"},
    };
    const QString folder = MakeTempFolder();
    const time_t when = LocalTime(2021, 6, 15, 10, 20, 31);
    TEncHelper helper;
    for (const auto &c : cases) {
        const QString path = folder + QStringLiteral("/f%1.jpg").arg(c.size);
        ASSERT_TRUE(WriteFile(path, PatternBytes(c.size)));
        ASSERT_TRUE(SetModified(path, when, 123456789));
        QByteArray viaFunction;
        ASSERT_TRUE(FileFingerprint(path, 0, viaFunction));
        EXPECT_EQ(viaFunction, QByteArray(c.fingerprint)) << c.size;
        EXPECT_EQ(helper.GetFingerprint(path), QByteArray(c.fingerprint)) << c.size;
    }
}

TEST(Fingerprint, FollowsContentsAndTimeNotName)
{
    const QString folder = MakeTempFolder();
    const QString a = folder + "/a.jpg";
    const QString b = folder + "/b.jpg";
    const time_t when = LocalTime(2022, 1, 2, 3, 4, 6);
    ASSERT_TRUE(WriteFile(a, PatternBytes(5000)));
    ASSERT_TRUE(WriteFile(b, PatternBytes(5000)));
    ASSERT_TRUE(SetModified(a, when));
    ASSERT_TRUE(SetModified(b, when));
    TEncHelper helper;
    const QByteArray fa = helper.GetFingerprint(a);
    EXPECT_EQ(fa.size(), 32);
    EXPECT_EQ(fa, helper.GetFingerprint(b));

    ASSERT_TRUE(SetModified(b, when + 2));
    EXPECT_NE(fa, helper.GetFingerprint(b));

    // A change in a sampled byte (the middle run) shows.
    QByteArray changed = PatternBytes(5000);
    changed[2550] = static_cast<char>(changed[2550] ^ 1);
    ASSERT_TRUE(WriteFile(b, changed));
    ASSERT_TRUE(SetModified(b, when));
    EXPECT_NE(fa, helper.GetFingerprint(b));
}

TEST(Fingerprint, UnreadableFilesGiveNoFingerprint)
{
    const QString folder = MakeTempFolder();
    TEncHelper helper;
    QByteArray result = "stale";
    QString error;
    EXPECT_FALSE(helper.ComputeFingerprint(folder + "/missing.jpg", 0, result, &error));
    EXPECT_TRUE(result.isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(helper.GetFingerprint(folder + "/missing.jpg").isEmpty());

    // A file that another program holds open for writing (with a lock) is not sampled.
    const QString busy = folder + "/busy.jpg";
    ASSERT_TRUE(WriteFile(busy, PatternBytes(400)));
    const int fd = open(QFile::encodeName(busy).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock lock
    {
    };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
    EXPECT_TRUE(helper.GetFingerprint(busy).isEmpty());
    close(fd);
    EXPECT_FALSE(helper.GetFingerprint(busy).isEmpty());
}

TEST(PasswordHash, Sha1OfCodePageBytes)
{
    const struct
    {
        QString password;
        const char *hash;
    } cases[] = {
        {QString(), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        {QStringLiteral("abc"), "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {QString::fromUtf8("été"), "A041A6AB282498445CEF320AEAC931F75CC75652"}, // E9 74 E9
        {QString::fromUtf8("€"), "C78EBD3C85A39A596D9F5CFD2B8D240BC1B9C125"},   // 0x80 in the code page
        {QString::fromUtf8("Ω"), "C127B56A60A200E82B23217F18A7E5B4291BFA27"},   // none: UTF-8 CE A9
    };
    for (const auto &c : cases)
        EXPECT_EQ(TEncHelper::PasswordHash(c.password), QByteArray(c.hash)) << c.password.toStdString();
}

TEST(CodePage, BytesAndBack)
{
    EXPECT_EQ(CodePageBytes(QStringLiteral("plain")), QByteArray("plain"));
    EXPECT_EQ(CodePageBytes(QString::fromUtf8("Grüße €")), QByteArray("Gr\xFC\xDF\x65 \x80"));
    // One character outside the code page sends the whole text to UTF-8.
    EXPECT_EQ(CodePageBytes(QString::fromUtf8("é Ω")), QString::fromUtf8("é Ω").toUtf8());
    EXPECT_EQ(CodePageText(QByteArray("Gr\xFC\xDF\x65 \x80")), QString::fromUtf8("Grüße €"));
    EXPECT_EQ(CodePageText(QString::fromUtf8("Grüße").toUtf8()), QString::fromUtf8("Grüße"));
}
