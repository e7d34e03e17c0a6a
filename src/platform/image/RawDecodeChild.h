#pragma once

#include "platform/rawdecode/RawFrame.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <sys/types.h>

namespace korvane {

// How the raw decoding helper is started. An empty program means
// "kv_rawdecode" beside the running program; tests point it elsewhere.
struct TRawHelperOptions
{
    QString Program;
    int TimeoutMs = 60000;                // a helper still running then is killed
    qint64 MemoryLimit = qint64(4) << 30; // address space of the helper (0: none)
};

// One run of the raw decoding helper (see rawdecode/main.cpp): started with an
// argument list, never through a shell, under the memory limit and with
// nothing but the frame pipe and the input open; its answer is read within
// the time limit and checked before anything is taken from it. A crash, a
// limit, a timeout or output that is short, long or malformed make the run
// fail; the destructor kills and reaps a helper that is still there.
class TRawDecodeChild
{
public:
    TRawDecodeChild() = default;
    ~TRawDecodeChild();
    TRawDecodeChild(const TRawDecodeChild &) = delete;
    TRawDecodeChild &operator=(const TRawDecodeChild &) = delete;

    // Starts the helper with the arguments; input, when given, is what it
    // reads on standard input (else it reads nothing). False when the helper
    // cannot be started.
    bool Start(const QStringList &args, const QByteArray *input = nullptr);
    // The frame header, checked by ReadRawFrameHeader.
    bool ReadHeader(TRawFrameHeader &header);
    // Exactly size more bytes of the payload.
    bool Read(void *buffer, size_t size);
    // True when the helper wrote nothing more and ended with exit code 0.
    bool Finish();

    static void SetOptions(const TRawHelperOptions &options);
    static TRawHelperOptions Options();
    // The helper program that Start runs.
    static QString HelperProgram();

private:
    enum class TFault { Timeout, Short, Long, Malformed, ExitCode };

    void Fail(TFault fault);
    void Report(TFault fault, int status);
    // Closes the output and collects the helper (killed at the deadline);
    // answers its wait status.
    int Reap();
    void Kill();
    int RemainingMs() const;

    pid_t m_pid = -1;
    int m_output = -1;
    quint64 m_received = 0;
    QString m_program;
    QStringList m_args;
    std::chrono::steady_clock::time_point m_deadline;
};

} // namespace korvane
