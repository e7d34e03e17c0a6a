#pragma once

#include "safes/ByteStream.h"

#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

namespace korvane {

// The steps of turning a plain file into a safe file or back, in the order
// they run. A file is published under its final name only after every earlier
// step succeeded, and the source is removed only after that.
enum class TSafeStep {
    OpenSource,   // open and lock the file to read
    CreateTemp,   // create the hidden temporary file beside the destination
    WriteBody,    // the body: encrypted, or the plain bytes restored
    WriteTrailer, // append the trailer (encrypting only)
    Sync,         // set the times and flush the temporary file to disk
    Verify,       // re-read the temporary file: length and trailer
    Publish,      // move it to its final name without replacing anything
    RemoveSource, // remove the file that was read
};

// The file-system operations of the safe layer. The default passes straight to
// the system; tests derive from it to make a step or a write fail, to drop
// bytes, or to stop the process at a step, and check that the user's file
// survives every such fault.
class TSafeFileOps
{
public:
    virtual ~TSafeFileOps() = default;

    // Asked before each step; false makes the step fail.
    virtual bool Allow(TSafeStep step) { return true; }
    // As write(2); may write less than asked.
    virtual ssize_t Write(int fd, const void *data, size_t count);
    // As fsync(2).
    virtual int Sync(int fd);

    static TSafeFileOps &Default();
};

// A file descriptor that is closed when it goes out of scope.
class TFileHandle
{
public:
    TFileHandle() = default;
    explicit TFileHandle(int fd) : m_fd(fd) {}
    ~TFileHandle() { Reset(); }
    TFileHandle(const TFileHandle &) = delete;
    TFileHandle &operator=(const TFileHandle &) = delete;

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    void Reset(int fd = -1);

private:
    int m_fd = -1;
};

// A hidden temporary file in the destination's folder (so that publishing it
// is a rename on one file system). Removed when it goes out of scope unless it
// was published.
class TTempFile
{
public:
    TTempFile() = default;
    ~TTempFile();
    TTempFile(const TTempFile &) = delete;
    TTempFile &operator=(const TTempFile &) = delete;

    // Creates ".<destination name>.part-XXXXXX" with the given permission bits.
    bool Create(const QString &destination, mode_t mode);
    int Fd() const { return m_handle.Get(); }
    QString Path() const { return m_path; }

    // Moves the file to `destination`, never replacing an existing file. With
    // `replaceEmpty`, an existing empty regular file (a reserved name) is
    // replaced. Answers 0 or an errno value (EEXIST when the name is taken).
    int Publish(const QString &destination, bool replaceEmpty);

private:
    TFileHandle m_handle;
    QString m_path;
    bool m_published = false;
};

// Reads `size` bytes of an open file from its current position.
class TFdSource : public TByteSource
{
public:
    TFdSource(int fd, int64_t size) : m_fd(fd), m_left(size) {}
    int64_t Remaining() const override { return m_left; }
    int64_t Read(char *buffer, int64_t count) override;

private:
    int m_fd;
    int64_t m_left;
};

// Writes through the file operations, counting the bytes written.
class TFdSink : public TByteSink
{
public:
    TFdSink(TSafeFileOps &ops, int fd) : m_ops(ops), m_fd(fd) {}
    bool Write(const char *data, int64_t count) override;
    int64_t Written() const { return m_written; }
    int Error() const { return m_error; }

private:
    TSafeFileOps &m_ops;
    int m_fd;
    int64_t m_written = 0;
    int m_error = 0;
};

// Flushes a folder's entries, so that a rename or removal survives a crash.
void SyncFolder(const QString &folder);

// True when the two stats name the same file with the same size and
// last-write time: the file has not changed in between.
bool SameFileUnchanged(const struct stat &a, const struct stat &b);

} // namespace korvane
