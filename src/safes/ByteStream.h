#pragma once

#include <QByteArray>

#include <cstdint>

namespace korvane {

// The two ends of the cipher's stream work: a source that knows how many bytes
// it still holds and a sink that takes them. The safe layer streams files
// through these; thumbnails pass as byte arrays.
class TByteSource
{
public:
    virtual ~TByteSource() = default;
    // Bytes left from the current position.
    virtual int64_t Remaining() const = 0;
    // Reads up to `count` bytes; answers how many were read, -1 on an error.
    virtual int64_t Read(char *buffer, int64_t count) = 0;
};

class TByteSink
{
public:
    virtual ~TByteSink() = default;
    // False when not every byte could be written.
    virtual bool Write(const char *data, int64_t count) = 0;
};

class TMemorySource : public TByteSource
{
public:
    explicit TMemorySource(const QByteArray &data) : m_data(data) {}
    int64_t Remaining() const override { return m_data.size() - m_position; }
    int64_t Read(char *buffer, int64_t count) override;

private:
    const QByteArray &m_data;
    int64_t m_position = 0;
};

class TMemorySink : public TByteSink
{
public:
    explicit TMemorySink(QByteArray &data) : m_data(data) {}
    bool Write(const char *data, int64_t count) override;

private:
    QByteArray &m_data;
};

// Reads exactly `count` bytes unless the source ends or fails first.
int64_t ReadFully(TByteSource &source, char *buffer, int64_t count);

} // namespace korvane
