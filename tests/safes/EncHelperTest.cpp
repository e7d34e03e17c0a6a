/*
 * Tests the whole life of a safe file: a photo is encrypted into a body, a trailer with its name,
 * method, password hash and fingerprint goes behind it, and the plain file is removed; decryption
 * reads the trailer and writes the photo back. The tests work on real files in temporary folders
 * and look at contents, modification times and what else is left in the folder. Besides the round
 * trip they cover wrong passwords, names already taken, links, damaged or missing trailers, and
 * archives exchanged with the zip and unzip tools.
 */
#include "safes/EncHelper.h"
#include "safes/CodePage.h"
#include "safes/Fingerprint.h"
#include "safes/SafeTrailer.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Has a letter outside ASCII, so that the conversion of passwords to bytes is put to use too.
const QString k_Password = QStringLiteral("s3cret-Pässword");

// Remembers what was written, because the file itself is gone once it has been encrypted.
struct TPhoto
{
    QString Path;
    QByteArray Data;
    time_t Modified;
};

// The modification time is a fixed one in the past, so a time that got lost on the way differs
// from the present. Different seeds give different contents. The checks are EXPECT because ASSERT
// cannot be used in a function that returns a value.
TPhoto MakePhoto(const QString &folder, const QString &name, qsizetype size, int seed = 0)
{
    TPhoto photo{folder + QLatin1Char('/') + name, PatternBytes(size, seed), LocalTime(2020, 3, 4, 5, 6, 8)};
    EXPECT_TRUE(WriteFile(photo.Path, photo.Data));
    EXPECT_TRUE(SetModified(photo.Path, photo.Modified));
    return photo;
}

} // namespace

class EncHelperRoundTrip : public ::testing::TestWithParam<int>
{
};

// Encrypts and decrypts one photo of each size with the method given as parameter, checking the
// safe file in between and the folder at the end.
TEST_P(EncHelperRoundTrip, EveryMethodRestoresEverySize)
{
    const uint8_t method = static_cast<uint8_t>(GetParam());
    const QString folder = MakeTempFolder();
    // The sizes lie on and around the limits of the 16-byte cipher block and the 16384-byte stream
    // block, with the empty file at one end and one of many blocks at the other.
    for (qsizetype size : {0, 1, 15, 16, 17, 16384, 16385, 3 * 1024 * 1024 + 5}) {
        const TPhoto photo = MakePhoto(folder, QStringLiteral("p%1.jpg").arg(size), size, method);
        TEncHelper helper;
        const QString safe = helper.EncryptFile(photo.Path, method, k_Password, QString(), false);
        ASSERT_EQ(safe, photo.Path + ".enc") << size << " " << helper.LastError().toStdString();
        EXPECT_FALSE(QFileInfo::exists(photo.Path));
        // The safe file takes over the photo's time, which is how the time can be given back on
        // decryption.
        EXPECT_EQ(Modified(safe).tv_sec, photo.Modified);

        TEncRec rec;
        ASSERT_TRUE(helper.ReadTrailer(safe, rec));
        EXPECT_EQ(rec.Method, method);
        EXPECT_EQ(rec.FileName, QFileInfo(photo.Path).fileName());
        EXPECT_EQ(rec.PasswordHash, TEncHelper::PasswordHash(k_Password));
        // Without the recovery option the trailer holds the hash of the password but no recovery
        // text for it.
        EXPECT_TRUE(rec.Password.isEmpty());
        const qint64 body = QFileInfo(safe).size() - rec.TrailerSize;
        // AES adds a final block in any case: 15 bytes become 16, 16 become 32 and 16385 become
        // 16400. Methods 0 and 1 keep the length. The size of a ZIP archive depends on how well
        // the data compresses, so it is not checked.
        if (method == 2) {
            EXPECT_EQ(body, (size / 16 + 1) * 16) << size;
        } else if (method != 3) {
            EXPECT_EQ(body, size);
        }
        EXPECT_EQ(helper.GetFingerprint(safe), rec.Fingerprint);

        // The plain file is gone by now, so its name is free and comes back without a number.
        const QString restored = TEncHelper::RestoredFileName(safe, rec);
        ASSERT_EQ(restored, photo.Path);
        ASSERT_TRUE(helper.DecryptAndRemove(safe, restored, k_Password)) << helper.LastError().toStdString();
        EXPECT_FALSE(QFileInfo::exists(safe));
        EXPECT_EQ(ReadFile(photo.Path), photo.Data) << size;
        EXPECT_EQ(Modified(photo.Path).tv_sec, photo.Modified);
        // The photo is alone in the folder: neither the safe file nor a temporary one was left
        // behind.
        EXPECT_EQ(FolderEntries(folder), QStringList{QFileInfo(photo.Path).fileName()});
        // The sizes use different names, so a photo left here would break the folder check of the
        // next round.
        QFile::remove(photo.Path);
    }
}

// 0 copies the plain bytes, 1 is XOR, 2 is AES and 3 is an encrypted ZIP archive.
INSTANTIATE_TEST_SUITE_P(Methods, EncHelperRoundTrip, ::testing::Values(0, 1, 2, 3));

TEST(EncHelper, MethodZeroIsThePlainFileAndItsTrailer)
{
    const QString folder = MakeTempFolder();
    const TPhoto photo = MakePhoto(folder, "a.jpg", 5000);
    QByteArray plainFingerprint;
    // Taken first, because EncryptFile removes the plain file.
    ASSERT_TRUE(FileFingerprint(photo.Path, 0, plainFingerprint));
    TEncHelper helper;
    const QString safe = helper.EncryptFile(photo.Path, 0, k_Password, QString(), false);
    ASSERT_FALSE(safe.isEmpty());
    const QByteArray bytes = ReadFile(safe);
    EXPECT_EQ(bytes.left(5000), photo.Data);
    // Without recovery texts a trailer has 107 bytes plus the file name, here the 5 of a.jpg,
    // which makes 5112 bytes for the whole file.
    EXPECT_EQ(bytes.size(), 5000 + 107 + 5);
    TEncRec rec;
    ASSERT_TRUE(helper.ReadTrailer(safe, rec));
    // The body is the plain file with its time, so it keeps its fingerprint.
    EXPECT_EQ(rec.Fingerprint, plainFingerprint);
}

TEST(EncHelper, EmptyFileBodies)
{
    const QString folder = MakeTempFolder();
    TEncHelper helper;
    for (uint8_t method : {0, 1, 2}) {
        const TPhoto photo = MakePhoto(folder, "e.jpg", 0);
        const QString safe = helper.EncryptFile(photo.Path, method, k_Password, QString(), false);
        ASSERT_FALSE(safe.isEmpty()) << int(method);
        TEncRec rec;
        ASSERT_TRUE(helper.ReadTrailer(safe, rec));
        // AES writes its final block even for no data, hence 16 bytes; the other two leave the
        // body empty, so the safe file is nothing but its trailer.
        EXPECT_EQ(QFileInfo(safe).size() - rec.TrailerSize, method == 2 ? 16 : 0);
        ASSERT_TRUE(helper.DecryptAndRemove(safe, photo.Path, k_Password));
        EXPECT_EQ(QFileInfo(photo.Path).size(), 0);
        QFile::remove(photo.Path);
    }
}

TEST(EncHelper, XorBodyFollowsThePassword)
{
    const QString folder = MakeTempFolder();
    const QString path = folder + "/z.jpg";
    ASSERT_TRUE(WriteFile(path, QByteArray(20000, '\0')));
    TEncHelper helper;
    // The data is all zeros, so the body shows the key bytes as they were applied, in the same
    // pattern as the XOR stream on its own.
    const QString safe = helper.EncryptFile(path, 1, QStringLiteral("AB"), QString(), false);
    ASSERT_FALSE(safe.isEmpty());
    const QByteArray body = ReadFile(safe);
    EXPECT_EQ(body.left(4), QByteArray("BABA"));
    EXPECT_EQ(body.at(16384), 'B');
}

TEST(EncHelper, WrongPasswordFailsCleanly)
{
    const QString folder = MakeTempFolder();
    for (uint8_t method : {2, 3}) {
        const TPhoto photo = MakePhoto(folder, QStringLiteral("w%1.jpg").arg(method), 40000);
        TEncHelper helper;
        const QString safe = helper.EncryptFile(photo.Path, method, k_Password, QString(), false);
        ASSERT_FALSE(safe.isEmpty());
        // Kept for comparison, since no failed attempt may change the safe file.
        const QByteArray safeBytes = ReadFile(safe);
        // AES refuses most wrong keys at the final block, ZIP at its check byte
        // or its CRC. Try several so that a lucky count byte does not decide.
        int refused = 0;
        for (int i = 0; i < 8; ++i) {
            const QString wrong = QStringLiteral("wrong%1").arg(i);
            // The removing variant checks the password first and never takes a chance.
            EXPECT_FALSE(helper.DecryptAndRemove(safe, photo.Path, wrong));
            // DecryptFile does not rely on the password hash, so a wrong password can now and then
            // run through to the end. The result must then differ from the photo, and it is
            // removed so that the next attempt finds the name free.
            if (!helper.DecryptFile(safe, photo.Path, wrong)) {
                ++refused;
            } else {
                EXPECT_NE(ReadFile(photo.Path), photo.Data);
                QFile::remove(photo.Path);
            }
            EXPECT_EQ(ReadFile(safe), safeBytes);
            // A refused attempt must not leave a half-written photo under the target name.
            EXPECT_FALSE(QFileInfo::exists(photo.Path));
        }
        // Two of the eight wrong passwords may slip through, which leaves room for chance without
        // hiding a check that has stopped working.
        EXPECT_GE(refused, 6) << int(method);
        EXPECT_EQ(FolderEntries(folder), QStringList{QFileInfo(safe).fileName()});
        QFile::remove(safe);
    }
}

TEST(EncHelper, ZipBodyOpensWithUnzip)
{
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty())
        GTEST_SKIP() << "unzip is not installed";
    const QString folder = MakeTempFolder();
    const TPhoto photo = MakePhoto(folder, QString::fromUtf8("Föto 1.jpg"), 70000);
    TEncHelper helper;
    const QString password = QStringLiteral("unzip-Pass 42");
    const QString safe = helper.EncryptFile(photo.Path, 3, password, QString(), false);
    ASSERT_FALSE(safe.isEmpty());
    TEncRec rec;
    ASSERT_TRUE(helper.ReadTrailer(safe, rec));
    // unzip wants the archive without the trailer behind it.
    const QString body = folder + "/body.zip";
    // The body is the file's size less the TrailerSize that ReadTrailer reported.
    ASSERT_TRUE(WriteFile(body, ReadFile(safe).left(QFileInfo(safe).size() - rec.TrailerSize)));

    QProcess process;
    // With -p the entry goes to standard output, so it can be compared without writing another
    // file.
    process.start(unzip, {"-P", password, "-p", body});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.readAllStandardOutput(), photo.Data);

    // With -Z1 unzip lists just the entry names; trimming takes off the line end. The umlaut shows
    // that the name was stored in a form other tools can read.
    process.start(unzip, {"-Z1", body});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), QString::fromUtf8("Föto 1.jpg"));
}

TEST(EncHelper, ZipBodiesOfAnotherArchiverDecrypt)
{
    // Safe files made elsewhere hold archives that libzip did not write: the
    // password check byte taken from the entry's time (data descriptor), a
    // streamed ZIP64 entry, an entry stored without compression.
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    if (zip.isEmpty())
        GTEST_SKIP() << "zip is not installed";
    const QString folder = MakeTempFolder();
    const TPhoto photo = MakePhoto(folder, "photo.jpg", 70000);
    const QString password = QStringLiteral("zip-Pass 7");
    // The three calls differ in how the entry is written: compressed, stored with -0, and read
    // from standard input through the name "-".
    const struct
    {
        const char *archive;
        QStringList arguments;
        bool fromStdin;
    } cases[] = {
        {"deflated.zip", {"-q", "-P", password, "deflated.zip", "photo.jpg"}, false},
        {"stored.zip", {"-q", "-0", "-P", password, "stored.zip", "photo.jpg"}, false},
        {"streamed.zip", {"-q", "-P", password, "streamed.zip", "-"}, true},
    };
    TEncHelper helper;
    for (const auto &c : cases) {
        QProcess process;
        process.setWorkingDirectory(folder);
        // Fed through standard input, zip cannot know the size when it begins the entry, and that
        // is what makes it a streamed one.
        if (c.fromStdin)
            process.setStandardInputFile(photo.Path);
        process.start(zip, c.arguments);
        ASSERT_TRUE(process.waitForFinished(30000)) << c.archive;
        ASSERT_EQ(process.exitCode(), 0) << c.archive;

        TEncRec rec;
        rec.PasswordHash = TEncHelper::PasswordHash(password);
        // A made-up value will do: decryption succeeds without the body being compared with the
        // stored fingerprint.
        rec.Fingerprint = QByteArray(32, 'A');
        rec.Method = 3;
        rec.FileName = QStringLiteral("photo.jpg");
        QByteArray trailer;
        ASSERT_TRUE(EncodeTrailer(rec, trailer));
        const QString safe = folder + QStringLiteral("/%1.enc").arg(c.archive);
        // A safe file is simply the body followed by its trailer, so a foreign archive becomes one
        // by appending the encoded trailer.
        ASSERT_TRUE(WriteFile(safe, ReadFile(folder + QLatin1Char('/') + c.archive) + trailer));

        const QString restored = folder + QStringLiteral("/%1.jpg").arg(c.archive);
        ASSERT_TRUE(helper.DecryptFile(safe, restored, password)) << c.archive << helper.LastError().toStdString();
        EXPECT_EQ(ReadFile(restored), photo.Data) << c.archive;
    }
}

TEST(EncHelper, TakenNamesGetFreeVariants)
{
    const QString folder = MakeTempFolder();
    const TPhoto photo = MakePhoto(folder, "a.jpg", 3000);
    ASSERT_TRUE(WriteFile(folder + "/a.jpg.enc", "someone else's file"));
    TEncHelper helper;
    const QString safe = helper.EncryptFile(photo.Path, 2, k_Password, QString(), false);
    // The number goes in front of both extensions, so the name still ends in .jpg.enc.
    EXPECT_EQ(safe, folder + "/a_1.jpg.enc");
    EXPECT_EQ(ReadFile(folder + "/a.jpg.enc"), QByteArray("someone else's file"));

    // A given name that is taken is refused, and the plain file stays.
    const TPhoto other = MakePhoto(folder, "b.jpg", 3000);
    // EncryptFile looks for a free name itself; here the caller names the target, so a taken one
    // is an error and must not be replaced.
    EXPECT_TRUE(helper.EncryptFileTo(other.Path, folder + "/a.jpg.enc", 2, k_Password, QString(), false).isEmpty());
    EXPECT_EQ(ReadFile(other.Path), other.Data);

    // Decrypting back: the stored name is taken now, so a free variant is used.
    ASSERT_TRUE(WriteFile(photo.Path, "a newer a.jpg"));
    TEncRec rec;
    ASSERT_TRUE(helper.ReadTrailer(safe, rec));
    // Asked after the newer file was written: the answer depends on what is in the folder at that
    // moment. The trailer still says a.jpg, which is taken, so a_1.jpg comes out.
    const QString restored = TEncHelper::RestoredFileName(safe, rec);
    EXPECT_EQ(restored, folder + "/a_1.jpg");
    ASSERT_TRUE(helper.DecryptAndRemove(safe, restored, k_Password));
    EXPECT_EQ(ReadFile(restored), photo.Data);
    EXPECT_EQ(ReadFile(photo.Path), QByteArray("a newer a.jpg"));
}

TEST(EncHelper, DecryptionNeverReplacesAFile)
{
    const QString folder = MakeTempFolder();
    const TPhoto photo = MakePhoto(folder, "a.jpg", 3000);
    TEncHelper helper;
    const QString safe = helper.EncryptFile(photo.Path, 2, k_Password, QString(), false);
    ASSERT_FALSE(safe.isEmpty());
    const QString taken = folder + "/taken.jpg";
    ASSERT_TRUE(WriteFile(taken, "precious"));
    // The password is right, so the existing target is the one reason to refuse.
    EXPECT_FALSE(helper.DecryptFile(safe, taken, k_Password));
    EXPECT_EQ(ReadFile(taken), QByteArray("precious"));

    // An empty file is a reserved temporary name: it is filled.
    const QString reserved = folder + "/reserved.tmp";
    ASSERT_TRUE(WriteFile(reserved, QByteArray()));
    ASSERT_TRUE(helper.DecryptFile(safe, reserved, k_Password));
    EXPECT_EQ(ReadFile(reserved), photo.Data);
    EXPECT_TRUE(QFileInfo::exists(safe)); // DecryptFile leaves the safe file
}

TEST(EncHelper, HostileStoredNameStaysInTheFolder)
{
    const QString folder = MakeTempFolder();
    // One level down, so that a name climbing out with ".." would land in a folder that the test
    // can look into.
    const QString inner = folder + "/inner";
    ASSERT_TRUE(QDir().mkpath(inner));
    const TPhoto photo = MakePhoto(inner, "x.jpg", 2000);
    TEncHelper helper;
    const QString body = inner + "/x.body";
    // The body and the trailer are made separately here, because EncryptFile would store the
    // photo's real name.
    ASSERT_TRUE(helper.EncryptBody(photo.Path, body, k_Password, 2));
    TEncRec rec;
    rec.FileName = QStringLiteral("../escaped.jpg");
    rec.Password = k_Password;
    rec.PasswordHash = TEncHelper::PasswordHash(k_Password);
    rec.Method = 2;
    // Has to come before the trailer is written. The name does not end in .enc, so the fingerprint
    // is worked out from the body instead of being read from a trailer.
    rec.Fingerprint = helper.GetFingerprint(body);
    ASSERT_TRUE(helper.WriteTrailer(body, rec, false, true));
    const QString safe = inner + "/x.jpg.enc";
    ASSERT_TRUE(QFile::rename(body, safe));

    TEncRec read;
    ASSERT_TRUE(helper.ReadTrailer(safe, read));
    const QString restored = TEncHelper::RestoredFileName(safe, read);
    // Just the last part of the stored name is used, and the folder is that of the safe file
    // itself.
    EXPECT_EQ(restored, inner + "/escaped.jpg");
    ASSERT_TRUE(helper.DecryptAndRemove(safe, restored, k_Password));
    EXPECT_EQ(ReadFile(restored), photo.Data);
    EXPECT_FALSE(QFileInfo::exists(folder + "/escaped.jpg"));
}

TEST(EncHelper, RecoveryTrailersHoldRecoveryTexts)
{
    const QString folder = MakeTempFolder();
    const TPhoto photo = MakePhoto(folder, "r.jpg", 1000);
    TEncHelper helper;
    const QString safe = helper.EncryptFile(photo.Path, 1, k_Password, QStringLiteral("me@example.org"), true);
    ASSERT_FALSE(safe.isEmpty());
    TEncRec rec;
    ASSERT_TRUE(helper.ReadTrailer(safe, rec));
    // Both texts are 44 characters long, although the password has 15 and the address 14, so the
    // length does not give away that of the original.
    EXPECT_EQ(rec.Password.size(), 44);
    EXPECT_EQ(rec.Email.size(), 44);
    const QByteArray bytes = ReadFile(safe);
    // Looks for the password in its code page bytes, and below for the address: neither may be
    // readable in the file.
    EXPECT_FALSE(bytes.contains(CodePageBytes(k_Password)));
    EXPECT_FALSE(bytes.contains("me@example.org"));

    const TPhoto plain = MakePhoto(folder, "n.jpg", 1000);
    // An address is given here too, but with the recovery option off it must not be stored.
    const QString other = helper.EncryptFile(plain.Path, 1, k_Password, QStringLiteral("me@example.org"), false);
    // The record still holds the texts of the first file, so the checks below also show that
    // ReadTrailer replaces them.
    ASSERT_TRUE(helper.ReadTrailer(other, rec));
    EXPECT_TRUE(rec.Password.isEmpty());
    EXPECT_TRUE(rec.Email.isEmpty());
    EXPECT_EQ(rec.TrailerSize, 107 + 5);
}

TEST(EncHelper, SafeFingerprintComesFromTheTrailer)
{
    const QString folder = MakeTempFolder();
    const TPhoto photo = MakePhoto(folder, "f.jpg", 9000);
    TEncHelper helper;
    const QString safe = helper.EncryptFile(photo.Path, 2, k_Password, QString(), false);
    TEncRec rec;
    ASSERT_TRUE(helper.ReadTrailer(safe, rec));
    // A damaged body keeps the stored fingerprint; the extension counts in any case.
    QByteArray bytes = ReadFile(safe);
    // Byte 10 lies in the body, far from the trailer at the end. XOR with a value other than zero
    // is sure to change it.
    bytes[10] = static_cast<char>(bytes[10] ^ 0x55);
    const QString upper = folder + "/F.JPG.ENC";
    ASSERT_TRUE(WriteFile(upper, bytes));
    EXPECT_EQ(helper.GetFingerprint(upper), rec.Fingerprint);
    // A ".enc" file without a trailer has none.
    ASSERT_TRUE(WriteFile(folder + "/g.enc", PatternBytes(500)));
    // An empty result, not a fingerprint of the raw bytes: for this extension the trailer is the
    // one source.
    EXPECT_TRUE(helper.GetFingerprint(folder + "/g.enc").isEmpty());
    EXPECT_FALSE(helper.DecryptFile(folder + "/g.enc", folder + "/g.jpg", k_Password));
    EXPECT_FALSE(QFileInfo::exists(folder + "/g.jpg"));
}

TEST(EncHelper, EmptyPasswordCannotXor)
{
    const QString folder = MakeTempFolder();
    const TPhoto photo = MakePhoto(folder, "x.jpg", 100);
    TEncHelper helper;
    // XOR has no key byte to work with when the password is empty. The photo must stay, since no
    // safe file takes its place.
    EXPECT_TRUE(helper.EncryptFile(photo.Path, 1, QString(), QString(), false).isEmpty());
    EXPECT_EQ(ReadFile(photo.Path), photo.Data);
    EXPECT_EQ(FolderEntries(folder), QStringList{"x.jpg"});
    // There is no method 7. This has to be noticed before anything is written or removed, as the
    // folder check shows.
    EXPECT_TRUE(helper.EncryptFile(photo.Path, 7, k_Password, QString(), false).isEmpty());
    EXPECT_EQ(FolderEntries(folder), QStringList{"x.jpg"});
}

TEST(EncHelper, ViewerReEncryptionPath)
{
    // The body alone, then the trailer appended: the same safe file as EncryptFile.
    const QString folder = MakeTempFolder();
    const TPhoto photo = MakePhoto(folder, "v.jpg", 4000);
    TEncHelper helper;
    const QString tmp = folder + "/v.jpg.tmp";
    ASSERT_TRUE(helper.EncryptBody(photo.Path, tmp, k_Password, 2));
    // EncryptBody already removes the plain file, so from here on the photo exists just as this
    // body.
    EXPECT_FALSE(QFileInfo::exists(photo.Path));
    EXPECT_EQ(Modified(tmp).tv_sec, photo.Modified);
    TEncRec rec;
    rec.FileName = "v.jpg";
    rec.Password = k_Password;
    rec.PasswordHash = TEncHelper::PasswordHash(k_Password);
    rec.Method = 2;
    // Taken while the file is still the bare body; the trailer that follows must not count in it.
    rec.Fingerprint = helper.GetFingerprint(tmp);

    TEncRec bad = rec;
    bad.Fingerprint.clear();
    const QByteArray before = ReadFile(tmp);
    // A record without a fingerprint is refused before anything is appended, so the body stays
    // byte for byte the same and can still get a proper trailer.
    EXPECT_FALSE(helper.WriteTrailer(tmp, bad, false, true));
    EXPECT_EQ(ReadFile(tmp), before);

    ASSERT_TRUE(helper.WriteTrailer(tmp, rec, false, true));
    // Appending would normally set the time to the present; WriteTrailer has to put the old one
    // back.
    EXPECT_EQ(Modified(tmp).tv_sec, photo.Modified);
    // The name still ends in .tmp: decryption goes by the trailer, not by the extension.
    ASSERT_TRUE(helper.DecryptFile(tmp, photo.Path, k_Password));
    EXPECT_EQ(ReadFile(photo.Path), photo.Data);
}

TEST(EncHelper, LinkedFilesAreRefusedNotFollowed)
{
    // Encrypting a link and removing it afterwards would leave the photo it
    // names (or the other names of a hard-linked file) in the clear while the
    // safe reported success.
    const std::pair<const char *, std::function<bool(const QString &, const QString &)>> kinds[] = {
        {"symbolic link", [](const QString &to, const QString &at) { return QFile::link(to, at); }},
        {"hard link",
         [](const QString &to, const QString &at) {
             // QFile::link makes symbolic links on Unix, so the hard link needs the system call.
             return ::link(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()) == 0;
         }},
    };
    for (const auto &[kind, makeLink] : kinds) {
        // The plain copy of method 0 is included: the refusal concerns the file, not the cipher.
        for (const int method : {0, 1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << kind << ", method " << method);
            const QString folder = MakeTempFolder();
            const TPhoto photo = MakePhoto(folder, "real.jpg", 5000, method);
            const QString link = folder + "/link.jpg";
            ASSERT_TRUE(makeLink(photo.Path, link));
            TEncHelper helper;
            EXPECT_TRUE(helper.EncryptFile(link, static_cast<uint8_t>(method), k_Password, QString(), false).isEmpty());
            EXPECT_FALSE(helper.LastError().isEmpty());
            EXPECT_FALSE(helper.EncryptBody(link, folder + "/link.body", k_Password, static_cast<uint8_t>(method)));
            // Read through the link, so this also shows that the link was not removed.
            EXPECT_EQ(ReadFile(link), photo.Data);
            EXPECT_EQ(ReadFile(photo.Path), photo.Data);
            // Hidden files and broken links are listed as well, so that a leftover temporary file
            // of any such kind would show up.
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                      QStringList({"link.jpg", "real.jpg"}));
        }
    }
}

TEST(EncHelper, ASafeFileThatIsALinkIsNotDecrypted)
{
    const QString folder = MakeTempFolder();
    const TPhoto photo = MakePhoto(folder, "a.jpg", 4000);
    TEncHelper helper;
    const QString safe = helper.EncryptFile(photo.Path, 2, k_Password, QString(), false);
    ASSERT_FALSE(safe.isEmpty());
    const QByteArray sealed = ReadFile(safe);
    const QString link = folder + "/b.jpg.enc";
    ASSERT_TRUE(QFile::link(safe, link));

    // The password is right and both targets are free, so the link is what makes these two calls
    // fail.
    EXPECT_FALSE(helper.DecryptFile(link, folder + "/b.jpg", k_Password));
    EXPECT_FALSE(helper.DecryptAndRemove(link, folder + "/c.jpg", k_Password));
    EXPECT_FALSE(QFileInfo::exists(folder + "/b.jpg"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/c.jpg"));
    // DecryptAndRemove must not remove the link either, nor touch the file behind it.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadFile(safe), sealed);
}

TEST(EncHelper, TheRecoveryFileIsTheOwnersAlone)
{
    // A new file, and one that a copy left readable by everybody.
    for (const bool wideBefore : {false, true}) {
        SCOPED_TRACE(wideBefore);
        const QString file = MakeTempFolder() + "/safe.enc";
        if (wideBefore) {
            ASSERT_TRUE(WriteFile(file, QByteArray()));
            // Set explicitly, because the mode of a new file depends on the umask.
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
        }
        TEncHelper helper;
        // The file may exist already, so a mode given at creation would not be enough: the second
        // round needs an existing 0644 narrowed to 0600.
        ASSERT_TRUE(helper.AppendRecoveryRecord(file, QStringLiteral("Password:one E-Mail:")));
        struct stat st
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        // The mask also covers the set-user, set-group and sticky bits, none of which may be set.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}
