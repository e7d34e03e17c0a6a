/*
 * Moves bytes between file descriptors and the safe layer's streams, resuming calls that a signal
 * interrupted.
 */
#include "safes/SafeFileOps.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace korvane {

ssize_t TSafeFileOps::Write(int fd, const void *data, size_t count)
{
    return ::write(fd, data, count);
}

int TSafeFileOps::Sync(int fd)
{
    return ::fsync(fd);
}

TSafeFileOps &TSafeFileOps::Default()
{
    static TSafeFileOps ops;
    return ops;
}

int64_t TFdSource::Read(char *buffer, int64_t count)
{
    // Capped at the bytes left, so a source sized to the body never runs into the trailer.
    const int64_t want = std::min(count, m_left);
    if (want <= 0)
        return 0;
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, static_cast<size_t>(want));
        if (got < 0 && errno == EINTR)
            continue;
        if (got > 0)
            m_left -= got;
        return got;
    }
}

bool TFdSink::Write(const char *data, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        // A short write continues where it stopped: if 4 of 10 bytes were taken, the next call
        // offers 6 from data + 4.
        const ssize_t put = m_ops.Write(m_fd, data + done, static_cast<size_t>(count - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // A write of 0 bytes sets no errno.
            m_error = put < 0 ? errno : ENOSPC;
            return false;
        }
        done += put;
        m_written += put;
    }
    return true;
}

} // namespace korvane
