#include "platform/FileDescriptor.h"

#include <unistd.h>

namespace korvane {

void TFileDescriptor::Reset(int fd)
{
    if (m_fd >= 0 && m_fd != fd)
        ::close(m_fd);
    m_fd = fd;
}

bool TFileDescriptor::Close()
{
    if (m_fd < 0)
        return true;
    // close(2) releases the descriptor even when it fails; never retry it.
    return ::close(Release()) == 0;
}

} // namespace korvane
