#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <ctime>

namespace korvane {

// The fingerprint names a file's contents cheaply: 300 sampled bytes (the
// start, the middle and the end) and the file's DOS time stamp plus its size,
// hashed with MD5 into 32 upper-case hexadecimal characters. It keys the
// thumbnail table, so the main program and the importer must compute it bit
// for bit alike; both call FileFingerprint.

constexpr int k_FingerprintLength = 32;
constexpr int k_PasswordHashLength = 40;
constexpr int k_FingerprintSampleSize = 303;

// The fingerprint of a file's current contents, leaving `tailLength` bytes at
// its end out of the sample (every caller passes 0). False, with the cause in
// `error`, when the file cannot be opened or read, or while another program
// holds a write lock on it.
bool FileFingerprint(const QString &fileName, int32_t tailLength, QByteArray &result, QString *error = nullptr);

// The same on a file that is already open; the caller keeps the descriptor.
bool FileFingerprintOfDescriptor(int fd, int32_t tailLength, QByteArray &result, QString *error = nullptr);

// The 303-byte block that FileFingerprint hashes, for a file of `size` bytes
// whose bytes `readAt` delivers and whose last write was at `lastWrite`.
// readAt(offset, buffer, count) answers how many bytes it read (0 at the end),
// or -1 on an error.
template <typename ReadAt>
bool FingerprintSample(int64_t size, const timespec &lastWrite, int32_t tailLength, ReadAt readAt,
                       uint8_t (&block)[k_FingerprintSampleSize]);

// The file's last-write time in local time, packed as a DOS date-time (date in
// the high 16 bits, time in the low 16, two-second steps). A time outside the
// years 1980 to 2107 has no DOS form and gives 0xFFFFFFFF.
uint32_t DosDateTimeStamp(const timespec &lastWrite);

// SHA-1 of the password's 8-bit bytes (see CodePageBytes) as 40 upper-case
// hexadecimal characters. An empty password hashes the empty message.
QByteArray PasswordHash(const QString &password);

// Half of a signed size, rounded to the nearest integer with halves going to
// the even neighbour (5 gives 2, 7 gives 4).
int32_t RoundedHalf(int32_t n);

// ---------------------------------------------------------------------------

template <typename ReadAt>
bool FingerprintSample(int64_t size, const timespec &lastWrite, int32_t tailLength, ReadAt readAt,
                       uint8_t (&block)[k_FingerprintSampleSize])
{
    for (uint8_t &b : block)
        b = 0;
    // The sample is defined as single-byte reads from a moving file position:
    // a read at or past the end reads nothing and leaves the position, and a
    // seek that would go below 0 or beyond 32 bits is not made at all.
    const auto n = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(size - tailLength)));
    int64_t position = 0;
    auto readRun = [&](int first, int count) {
        int done = 0;
        while (done < count) {
            const int64_t got = readAt(position, block + first + done, count - done);
            if (got < 0)
                return false;
            if (got == 0)
                break;
            done += static_cast<int>(got);
            position += got;
        }
        return true;
    };
    auto seek = [&](int64_t target) {
        if (target >= 0 && target < (int64_t(1) << 32))
            position = target;
    };
    if (!readRun(0, 99))
        return false;
    seek(RoundedHalf(n));
    if (!readRun(99, 100))
        return false;
    seek(size - (101 + static_cast<int64_t>(tailLength)));
    if (!readRun(199, 101))
        return false;
    const uint32_t stamp = DosDateTimeStamp(lastWrite) + static_cast<uint32_t>(n);
    block[300] = static_cast<uint8_t>(stamp);
    block[301] = static_cast<uint8_t>(stamp >> 8);
    block[302] = static_cast<uint8_t>(stamp >> 16);
    return true;
}

} // namespace korvane
