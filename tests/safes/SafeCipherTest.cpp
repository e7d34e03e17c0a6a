/*
 * Runs the stream ciphers from memory to memory and back, and checks how passwords are erased. A
 * cipher is created from a method and a password, then reads a source and writes a sink, so the
 * tests compare whole buffers. The remaining tests depend on Qt's shared buffers: two variables
 * may hold the same bytes until one is written to.
 */
#include "safes/SafeCipher.h"
#include "safes/SecretBytes.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(SafeCipher, EveryStreamMethodRoundTripsAtItsStatedSize)
{
    const TSafeMethod methods[] = {TSafeMethod::Rename, TSafeMethod::Xor, TSafeMethod::Aes256};
    for (const TSafeMethod method : methods) {
        // 15, 16 and 17 lie around the 16-byte AES block; 0 checks that empty input is no error.
        for (const int size : {0, 1, 15, 16, 17, 40000}) {
            SCOPED_TRACE(testing::Message() << "method " << int(method) << ", " << size << " bytes");
            QByteArray plain(size, Qt::Uninitialized);
            for (int i = 0; i < size; ++i)
                plain[i] = static_cast<char>(i * 7 + 3);
            QByteArray sealed;
            QByteArray opened;
            {
                TMemorySource in(plain);
                TMemorySink out(sealed);
                ASSERT_TRUE(TSafeCipher::Create(method, QStringLiteral("pässword"))->Encrypt(in, out));
            }
            // The size is asked of a cipher without a password, so it must follow from method and
            // length alone.
            EXPECT_EQ(sealed.size(), TSafeCipher::Create(method, QString())->EncryptedSize(size));
            if (method != TSafeMethod::Rename && size > 0) {
                EXPECT_NE(sealed.left(size), plain);
            }
            TMemorySource in(sealed);
            TMemorySink out(opened);
            // A second cipher object decrypts, so nothing may depend on state kept from
            // encryption.
            ASSERT_TRUE(TSafeCipher::Create(method, QStringLiteral("pässword"))->Decrypt(in, out));
            EXPECT_EQ(opened, plain);
        }
    }
    // The archive method is no stream: the safe layer builds its archive.
    EXPECT_EQ(TSafeCipher::Create(TSafeMethod::PasswordZip, QStringLiteral("x")), nullptr);
}

TEST(SafeCipher, XorWithoutAPasswordFailsWithACause)
{
    const QByteArray plain("photo");
    QByteArray sealed;
    TMemorySource in(plain);
    TMemorySink out(sealed);
    QString error;
    EXPECT_FALSE(TSafeCipher::Create(TSafeMethod::Xor, QString())->Encrypt(in, out, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(sealed.isEmpty());
}

TEST(SecretBytes, KeyMaterialIsWipedEvenInCopiesHandedOut)
{
    QByteArray copy;
    {
        const TSecretBytes secret = TSecretBytes::FromPassword(QStringLiteral("s3cret"));
        EXPECT_EQ(secret.Bytes(), QByteArray("s3cret"));
        copy = secret.Bytes(); // shares the buffer
    }
    // The secret ended with its scope and overwrote the shared buffer in place, so this copy keeps
    // its six bytes of length but sees zeros.
    EXPECT_EQ(copy, QByteArray(6, '\0'));

    TSecretBytes moved = TSecretBytes::FromPassword(QStringLiteral("other"));
    TSecretBytes target(std::move(moved));
    // A move must leave the source empty, or the password would live in two objects.
    EXPECT_TRUE(moved.IsEmpty());
    EXPECT_EQ(target.Bytes(), QByteArray("other"));
    target.Wipe();
    EXPECT_TRUE(target.IsEmpty());
}

TEST(SecretBytes, WipingATextLeavesOtherHoldersIntact)
{
    // A copy still held elsewhere (an edit box, the list of open safes) must
    // keep its password; the text wiped is emptied either way.
    QString typed = QString::fromUtf8("p\xC3\xA4ssword");
    const QString held = typed;
    WipeText(typed);
    EXPECT_TRUE(typed.isEmpty());
    EXPECT_EQ(held, QString::fromUtf8("p\xC3\xA4ssword"));

    // Joining the texts makes a new buffer with a single holder, the case opposite to the shared
    // one above.
    QString alone = held + QStringLiteral("!");
    WipeText(alone);
    EXPECT_TRUE(alone.isEmpty());
    QString literal = QStringLiteral("static text");
    WipeText(literal); // read-only data is let go, not written
    EXPECT_TRUE(literal.isEmpty());
}
