#pragma once

#include "platform/rawdecode/RawFrame.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <sys/types.h>

namespace korvane {

// How the raw decoding helper is started. An empty program means
// "kv_rawdecode" beside the running program; tests point it elsewhere.
struct TRawHelperOptions
{
    QString Program;
    int TimeoutMs = 60000;                // a helper still busy with one file then is killed
    qint64 MemoryLimit = qint64(4) << 30; // address space of the helper (0: none)
    int IdleMs = 60000;                   // a helper without a request that long ends
};

// The raw decoding helper of one thread (see rawdecode/main.cpp): started on
// the thread's first request, never through a shell, under the memory limit
// and with nothing but its request and answer channels open, then fed one
// file after another. Each answer is read within the time limit and checked
// before anything is taken from it. A crash, a limit, a timeout or an answer
// that is short, long or malformed fail that file and end the helper; the
// next request starts a fresh one. The helper ends with its thread (or the
// program), and is reaped; one left idle ends by itself and is reaped when
// the thread next decodes a raw or ends.
class TRawDecodeChild
{
public:
    TRawDecodeChild() = default;
    ~TRawDecodeChild();
    TRawDecodeChild(const TRawDecodeChild &) = delete;
    TRawDecodeChild &operator=(const TRawDecodeChild &) = delete;

    // The calling thread's helper.
    static TRawDecodeChild &ForThisThread();

    // Sends one request and its payload (a path or the raw's bytes), first
    // starting a helper when there is none, when the last one has ended or
    // left an answer unread, or when the options changed. False when no
    // helper could be started or it did not take the request.
    bool Send(const TRawRequestHeader &request, const QByteArray &payload, const QString &what);
    // The answer's frame header, checked by ReadRawFrameHeader.
    bool ReadHeader(TRawFrameHeader &header);
    // Exactly size more bytes of the answer's payload.
    bool Read(void *buffer, size_t size);
    // The answer has been read whole: true when the helper wrote nothing
    // beyond it. Until then the helper is not trusted with another file.
    bool Finish();

    // True when the request went to a helper that had served earlier files
    // and it ended without a byte of answer: it may have died between files
    // (tearing down the last one), before this file was its concern, so the
    // file deserves one more try with a fresh helper.
    bool EndedUnasked() const { return m_endedUnasked; }

    // The running helper's process id, or -1.
    pid_t Pid() const { return m_pid; }

    static void SetOptions(const TRawHelperOptions &options);
    static TRawHelperOptions Options();
    // The helper program that is started.
    static QString HelperProgram();

private:
    enum class TFault { Timeout, Short, Long, Malformed, Refused };

    bool IsReusable(quint64 generation);
    bool Start(const TRawHelperOptions &options);
    bool WriteRequest(const uint8_t *data, size_t size);
    void Fail(TFault fault);
    void Report(TFault fault, int status);
    // Closes both channels and collects the helper (killed at the deadline);
    // answers its wait status.
    int Reap();
    void Stop();
    int RemainingMs() const;

    pid_t m_pid = -1;
    int m_input = -1;  // our end of the helper's standard input
    int m_output = -1; // the read end of its standard output
    bool m_answerPending = false;
    bool m_reused = false; // the request went to a helper that served earlier files
    bool m_endedUnasked = false;
    quint64 m_received = 0; // bytes of the answer so far
    QString m_program;
    quint64 m_generation = 0; // of the options it was started under
    QString m_what;           // the request in hand, for the log
    std::chrono::steady_clock::time_point m_deadline;
};

} // namespace korvane
