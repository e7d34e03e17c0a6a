/*
 * Feeds ciphers from memory and collects their output there, with a loop that joins short reads
 * until the wanted count, the end or an error.
 */
#include "safes/ByteStream.h"

#include <algorithm>
#include <cstring>

namespace korvane {

int64_t TMemorySource::Read(char *buffer, int64_t count)
{
    const int64_t n = std::min(count, Remaining());
    if (n <= 0)
        return 0;
    std::memcpy(buffer, m_data.constData() + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

bool TMemorySink::Write(const char *data, int64_t count)
{
    m_data.append(data, static_cast<qsizetype>(count));
    return true;
}

int64_t ReadFully(TByteSource &source, char *buffer, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        const int64_t got = source.Read(buffer + done, count - done);
        // An error drops the count so far; an early end returns it.
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace korvane
