#pragma once

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "platform/SafeRename.h"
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
    Commit,       // the caller takes the published file (its catalogue row names it)
    RemoveSource, // remove the file that was read
    Done,         // the move is complete; asked so that a test can stop there,
                  // a refusal changes nothing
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

} // namespace korvane
