#pragma once

#include <utility>

namespace korvane {

// Owns one open file descriptor and closes it when it goes out of scope. Moved,
// never copied, so a descriptor has exactly one owner on every path.
class TFileDescriptor
{
public:
    TFileDescriptor() = default;
    explicit TFileDescriptor(int fd) : m_fd(fd) {}
    ~TFileDescriptor() { Reset(); }
    TFileDescriptor(const TFileDescriptor &) = delete;
    TFileDescriptor &operator=(const TFileDescriptor &) = delete;
    TFileDescriptor(TFileDescriptor &&other) noexcept : m_fd(other.Release()) {}
    TFileDescriptor &operator=(TFileDescriptor &&other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Closes the held descriptor (if any) and takes `fd`.
    void Reset(int fd = -1);
    // Gives the descriptor up without closing it.
    int Release() { return std::exchange(m_fd, -1); }
    // Closes now and tells whether close(2) succeeded: on some file systems a
    // write error shows up only here.
    bool Close();

private:
    int m_fd = -1;
};

} // namespace korvane
