/*
 * Pins down the trailer that ends a safe file, byte by byte, and how it is read back. Encoded
 * trailers are put behind bodies of various sizes and parsed through a read callback, which
 * locates the trailer from the end of the file by its length field H and the closing magic. Damage
 * is done by overwriting length fields in place, so the tests depend on the offsets that the
 * layout test fixes. The last two tests cover the names taken from trailers and the check on whole
 * files.
 */
#include "safes/SafeTrailer.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace korvane;
using namespace korvane::test;

namespace {

// A valid record with the shortest layout: no password or e-mail text, so both of their lengths
// are 0. The hash and the fingerprint have their exact lengths of 40 and 32, which EncodeTrailer
// insists on.
TEncRec SampleRecord()
{
    TEncRec rec;
    rec.PasswordHash = QByteArray(40, 'A');
    rec.Fingerprint = QByteArray(32, 'B');
    rec.Method = 2;
    rec.FileName = QStringLiteral("IMG_0001.jpg");
    return rec;
}

// Serves ParseTrailer from memory. A read reaching outside the data fails as a whole and copies
// nothing, so a wrong offset shows up as a refusal.
bool Parse(const QByteArray &file, TEncRec &rec)
{
    const TReadAt readAt = [&](int64_t offset, char *buffer, int64_t count) {
        if (offset < 0 || count < 0 || offset + count > file.size())
            return false;
        std::memcpy(buffer, file.constData() + offset, static_cast<size_t>(count));
        return true;
    };
    return ParseTrailer(readAt, file.size(), rec);
}

void PutInt(QByteArray &data, qsizetype at, int32_t value)
{
    // The unsigned cast makes the shifts work on the bit pattern, so -5 is stored as FB FF FF FF.
    // Four bytes are overwritten in place and the length stays the same.
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        data[at + i] = static_cast<char>(v >> (8 * i));
}

} // namespace

TEST(SafeTrailer, LayoutOfATrailerWithoutRecovery)
{
    QByteArray trailer;
    ASSERT_TRUE(EncodeTrailer(SampleRecord(), trailer));
    const int name = 12;
    // The fixed part is version 4, L1 4, hash 40, fingerprint 32, method 1, L5 4, L6 4, H 4 and
    // magic 14, together 107. H counts what stands before it: 89 plus the variable texts, here 101
    // or 0x65.
    ASSERT_EQ(trailer.size(), 107 + name);
    EXPECT_EQ(trailer.left(8), QByteArray("\x02\0\0\0\0\0\0\0", 8)); // version 2, L1 0
    EXPECT_EQ(trailer.mid(8, 40), QByteArray(40, 'A'));
    EXPECT_EQ(trailer.mid(48, 32), QByteArray(32, 'B'));
    EXPECT_EQ(trailer.at(80), '\x02');
    EXPECT_EQ(trailer.mid(81, 4), QByteArray("\x0C\0\0\0", 4));
    EXPECT_EQ(trailer.mid(85, name), QByteArray("IMG_0001.jpg"));
    EXPECT_EQ(trailer.mid(85 + name, 4), QByteArray("\0\0\0\0", 4));   // L6 0
    EXPECT_EQ(trailer.mid(89 + name, 4), QByteArray("\x65\0\0\0", 4)); // H = 89 + 12
    EXPECT_EQ(trailer.right(14), QByteArray("4B4F5256414E45"));

    TEncRec bad = SampleRecord();
    bad.Fingerprint.clear(); // a failed fingerprint must not make a trailer
    EXPECT_FALSE(EncodeTrailer(bad, trailer));
    bad = SampleRecord();
    // 39 bytes instead of 40 would shift the fields behind the hash, so the record is refused.
    bad.PasswordHash.chop(1);
    EXPECT_FALSE(EncodeTrailer(bad, trailer));
}

TEST(SafeTrailer, ReadsBackBehindAnyBody)
{
    TEncRec rec = SampleRecord();
    rec.Password = QStringLiteral("recovery-of-password");
    rec.Email = QStringLiteral("recovery-of-email");
    // The check mark has no place in the Windows code page, so this name comes back whole just
    // when it is stored as Unicode.
    rec.FileName = QString::fromUtf8("Grüße ✓.jpg");
    QByteArray trailer;
    ASSERT_TRUE(EncodeTrailer(rec, trailer));
    // The trailer starts at offset 0, 1 and 5000, so its place has to be worked out from the end.
    for (const QByteArray &body : {QByteArray(), PatternBytes(1), PatternBytes(5000)}) {
        TEncRec read;
        read.ItemId = 77;
        ASSERT_TRUE(Parse(body + trailer, read)) << body.size();
        EXPECT_EQ(read.Version, 2);
        EXPECT_EQ(read.Password, rec.Password);
        EXPECT_EQ(read.PasswordHash, rec.PasswordHash);
        EXPECT_EQ(read.Fingerprint, rec.Fingerprint);
        EXPECT_EQ(read.Method, 2);
        EXPECT_EQ(read.FileName, rec.FileName);
        EXPECT_EQ(read.Email, rec.Email);
        EXPECT_EQ(read.TrailerSize, trailer.size());
        EXPECT_EQ(read.ItemId, 77); // never part of the file
    }
}

TEST(SafeTrailer, WindowsCodePageNamesRead)
{
    QByteArray trailer;
    ASSERT_TRUE(EncodeTrailer(SampleRecord(), trailer));
    // Replace the 12-byte name by 12 code-page bytes, as files made on Windows hold.
    trailer.replace(85, 12, QByteArray("Gr\xFC\xDF\x65_01.jpg"));
    TEncRec read;
    ASSERT_TRUE(Parse(trailer, read));
    EXPECT_EQ(read.FileName, QString::fromUtf8("Grüße_01.jpg"));
}

TEST(SafeTrailer, DamagedTrailersAreRefused)
{
    QByteArray good;
    ASSERT_TRUE(EncodeTrailer(SampleRecord(), good));
    const QByteArray body = PatternBytes(100);
    const qsizetype t = body.size(); // trailer start in the file
    // H is followed by the 14 magic bytes, so it starts 18 from the end: at 201 in this file of
    // 100 + 119 bytes.
    const qsizetype hAt = body.size() + good.size() - 18;

    struct Case
    {
        const char *what;
        std::function<void(QByteArray &)> damage;
    };
    // The true H is 101. 301 exceeds the 201 bytes before the field, and 105 fits the file but not
    // the sum of the lengths. An L6 of 8 would run over H and four bytes of the magic. The cut
    // file keeps magic and H but has just 42 bytes before H.
    const Case cases[] = {
        {"magic", [&](QByteArray &f) { f[f.size() - 1] = 'X'; }},
        {"H below 89", [&](QByteArray &f) { PutInt(f, hAt, 88); }},
        {"H past the start of the file", [&](QByteArray &f) { PutInt(f, hAt, 89 + 12 + 200); }},
        {"H negative", [&](QByteArray &f) { PutInt(f, hAt, -5); }},
        {"H does not add up", [&](QByteArray &f) { PutInt(f, hAt, 89 + 12 + 4); }},
        {"L1 negative", [&](QByteArray &f) { PutInt(f, t + 4, -1); }},
        {"L1 beyond the trailer", [&](QByteArray &f) { PutInt(f, t + 4, 50); }},
        {"L1 over the buffer", [&](QByteArray &f) { PutInt(f, t + 4, 5000); }},
        {"L5 over the buffer", [&](QByteArray &f) { PutInt(f, t + 81, 2000); }},
        {"L5 negative", [&](QByteArray &f) { PutInt(f, t + 81, -12); }},
        {"L6 negative", [&](QByteArray &f) { PutInt(f, t + 85 + 12, -1); }},
        {"L6 into the magic", [&](QByteArray &f) { PutInt(f, t + 85 + 12, 8); }},
        {"cut short", [&](QByteArray &f) { f = f.right(60); }},
    };
    for (const Case &c : cases) {
        QByteArray file = body + good;
        c.damage(file);
        TEncRec rec;
        // A refusal must leave the caller's record as it was, so this mark has to survive.
        rec.FileName = QStringLiteral("untouched");
        EXPECT_FALSE(Parse(file, rec)) << c.what;
        EXPECT_EQ(rec.FileName, QStringLiteral("untouched")) << c.what;
    }
    TEncRec rec;
    // The same bytes without damage are accepted, so the refusals above come from the damage.
    EXPECT_TRUE(Parse(body + good, rec));
}

TEST(SafeTrailer, LongEmailTextIsPassedOver)
{
    TEncRec rec = SampleRecord();
    rec.Email = QString(1500, QLatin1Char('e'));
    QByteArray trailer;
    ASSERT_TRUE(EncodeTrailer(rec, trailer));
    TEncRec read;
    ASSERT_TRUE(Parse(trailer, read));
    // An oversized e-mail text is dropped without failing the parse, and TrailerSize still counts
    // it, so the border between body and trailer stays right.
    EXPECT_TRUE(read.Email.isEmpty());
    EXPECT_EQ(read.FileName, rec.FileName);
    EXPECT_EQ(read.TrailerSize, trailer.size());
}

TEST(SafeTrailer, StoredNamesStayInTheirFolder)
{
    const struct
    {
        const char *stored;
        const char *plain;
    } cases[] = {
        {"IMG_1.jpg", "IMG_1.jpg"},
        {"../../.bashrc", ".bashrc"},
        {"/etc/passwd", "passwd"},
        {"..\\..\\x.jpg", "x.jpg"},
        {"sub/..", ""},
        {"..", ""},
        {".", ""},
        {"", ""},
        {"a/", ""},
    };
    for (const auto &c : cases) {
        TEncRec rec;
        rec.FileName = QString::fromUtf8(c.stored);
        EXPECT_EQ(PlainNameFromTrailer(rec), QString::fromUtf8(c.plain)) << c.stored;
    }
    TEncRec rec;
    rec.FileName = QStringLiteral("a") + QChar(0) + QStringLiteral("b.jpg");
    EXPECT_EQ(PlainNameFromTrailer(rec), QStringLiteral("ab.jpg"));
}

// The ending is matched in either case, and the trailer must parse as well: c has the trailer
// without the ending, d the ending without a trailer.
TEST(SafeTrailer, SafeFileTestNeedsNameAndTrailer)
{
    const QString folder = MakeTempFolder();
    QByteArray trailer;
    ASSERT_TRUE(EncodeTrailer(SampleRecord(), trailer));
    ASSERT_TRUE(WriteFile(folder + "/a.jpg.enc", PatternBytes(10) + trailer));
    ASSERT_TRUE(WriteFile(folder + "/b.jpg.ENC", PatternBytes(10) + trailer));
    ASSERT_TRUE(WriteFile(folder + "/c.jpg", PatternBytes(10) + trailer));
    ASSERT_TRUE(WriteFile(folder + "/d.jpg.enc", PatternBytes(300)));
    EXPECT_TRUE(IsSafeFileWithTrailer(folder + "/a.jpg.enc"));
    EXPECT_TRUE(IsSafeFileWithTrailer(folder + "/b.jpg.ENC"));
    EXPECT_FALSE(IsSafeFileWithTrailer(folder + "/c.jpg"));
    EXPECT_FALSE(IsSafeFileWithTrailer(folder + "/d.jpg.enc"));
    EXPECT_FALSE(IsSafeFileWithTrailer(folder + "/missing.enc"));
    EXPECT_FALSE(IsSafeFileWithTrailer(folder));
}
