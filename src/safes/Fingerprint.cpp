/*
 * Turns a file into its MD5 fingerprint and a password into its SHA-1 hash, both as upper-case
 * hexadecimal text. FileFingerprint opens and locks the file and passes the descriptor on; the
 * descriptor version takes size and time from fstat, lets FingerprintSample collect its bytes
 * through pread, and digests the block. Failures come back as false or an empty text, and the file
 * functions put the cause in the optional error string.
 */
#include "safes/Fingerprint.h"

#include "platform/FileDescriptor.h"
#include "safes/CodePage.h"
#include "safes/SecretBytes.h"

#include <QFile>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

QByteArray Hex(const unsigned char *digest, unsigned int length)
{
    return QByteArray(reinterpret_cast<const char *>(digest), static_cast<qsizetype>(length)).toHex().toUpper();
}

QByteArray Digest(const EVP_MD *md, const void *data, size_t length)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data, length, digest, &size, md, nullptr) != 1)
        return {};
    return Hex(digest, size);
}

void SetError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

int32_t RoundedHalf(int32_t n)
{
    const int32_t down = n >> 1; // floor, also for negative n
    if ((n & 1) == 0)
        return down;
    // -1 halves to -1, which is odd, so it goes up to 0; -3 halves to -2 and stays there.
    return (down & 1) == 0 ? down : down + 1;
}

uint32_t DosDateTimeStamp(const timespec &lastWrite)
{
    const time_t seconds = lastWrite.tv_sec;
    tm local{};
    if (!localtime_r(&seconds, &local))
        return 0xFFFFFFFFu;
    const int year = local.tm_year + 1900;
    if (year < 1980 || year > 2107)
        return 0xFFFFFFFFu;
    // For 5 March 2024, 14:30:10, the date is 44 << 9 | 3 << 5 | 5 = 0x5865 and the time 14 << 11
    // | 30 << 5 | 5 = 0x73C5, so the stamp is 0x586573C5.
    const uint32_t date = (static_cast<uint32_t>(year - 1980) << 9) | (static_cast<uint32_t>(local.tm_mon + 1) << 5) |
                          static_cast<uint32_t>(local.tm_mday);
    // A leap second (60) rounds into the last two-second step of the minute.
    const uint32_t time = (static_cast<uint32_t>(local.tm_hour) << 11) | (static_cast<uint32_t>(local.tm_min) << 5) |
                          static_cast<uint32_t>(std::min(local.tm_sec, 59) / 2);
    return (date << 16) | time;
}

bool FileFingerprintOfDescriptor(int fd, int32_t tailLength, QByteArray &result, QString *error)
{
    result.clear();
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0) {
        SetError(error, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    uint8_t block[k_FingerprintSampleSize];
    int readErrno = 0;
    // pread takes its offset as an argument and leaves the caller's file position alone. A signal
    // may interrupt it before anything is read, so EINTR retries; another error is kept in
    // readErrno, since the sampler only learns -1.
    auto readAt = [&](int64_t offset, uint8_t *buffer, int count) -> int64_t {
        for (;;) {
            const ssize_t got = pread(fd, buffer, static_cast<size_t>(count), offset);
            if (got >= 0)
                return got;
            if (errno != EINTR) {
                readErrno = errno;
                return -1;
            }
        }
    };
    if (!FingerprintSample(st.st_size, st.st_mtim, tailLength, readAt, block)) {
        SetError(error, QString::fromLocal8Bit(strerror(readErrno)));
        return false;
    }
    result = Digest(EVP_md5(), block, sizeof block);
    if (result.isEmpty()) {
        SetError(error, QStringLiteral("MD5 is not available"));
        return false;
    }
    return true;
}

bool FileFingerprint(const QString &fileName, int32_t tailLength, QByteArray &result, QString *error)
{
    result.clear();
    const TFileDescriptor file(open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC));
    const int fd = file.Get();
    if (fd < 0) {
        SetError(error, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // Others may read the file meanwhile, but not write it: a writer that holds
    // a lock on it makes the sample fail instead of hashing half-written bytes.
    struct flock lock
    {
    };
    // With start and length left at zero the lock covers the whole file, however long. Only a
    // conflicting lock ends the work below; after another fcntl error, as on a file system without
    // locks, the file is hashed unlocked.
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &lock) != 0 && (errno == EAGAIN || errno == EACCES)) {
        SetError(error, QStringLiteral("the file is being written by another program"));
        return false;
    }
    return FileFingerprintOfDescriptor(fd, tailLength, result, error);
}

QByteArray PasswordHash(const QString &password)
{
    const TSecretBytes bytes = TSecretBytes::FromPassword(password);
    return Digest(EVP_sha1(), bytes.Bytes().constData(), static_cast<size_t>(bytes.Size()));
}

} // namespace korvane
