// kv_rawdecode: decodes camera raws and DNGs with LibRaw for the program. It
// reads requests (RawFrame.h) on standard input one after another and writes
// one answer frame for each on standard output, until its input closes. The
// program runs one per decoding thread under limits on memory and time and
// starts a fresh one when it crashes, hits a limit or takes too long, so that
// a fault inside LibRaw costs only the file that caused it.
//
//   kv_rawdecode <idle milliseconds>
//
// A helper left without a request for the idle time ends, so that one whose
// thread has no more raws to decode gives its memory back.
//
// Exit code 0: the input closed between requests, or the helper was idle;
// 2: wrong arguments, a request was malformed or cut short, or an answer
// could not be written.
#include "platform/image/ImageLimits.h"
#include "platform/rawdecode/LibRawReader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

using namespace korvane;

namespace {

constexpr int k_ExitDone = 0;
constexpr int k_ExitBroken = 2;

bool WriteAll(const uint8_t *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(STDOUT_FILENO, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

enum class TRead { Whole, End, Broken };

// Exactly size bytes; End when the input closed before the first of them.
TRead ReadExactly(uint8_t *data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(STDIN_FILENO, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return TRead::Broken;
        if (n == 0)
            return done == 0 ? TRead::End : TRead::Broken;
        done += size_t(n);
    }
    return TRead::Whole;
}

bool Decode(const TRawRequestHeader &request, const std::vector<uint8_t> &payload, TRawResult &result)
{
    if (request.Source == TRawSourceKind::Bytes)
        return TLibRawReader::ReadBuffer(payload.data(), payload.size(), request.Request, request.BoxWidth,
                                         request.BoxHeight, result);
    // A path with a null inside names no file.
    const std::string path(payload.begin(), payload.end());
    if (path.find('\0') != std::string::npos)
        return false;
    return TLibRawReader::ReadFile(path.c_str(), request.Request, request.BoxWidth, request.BoxHeight, result);
}

bool Answer(const TRawResult &result, bool decoded)
{
    TRawFrameHeader header = result.Header;
    if (!decoded) {
        header = TRawFrameHeader();
        header.Kind = TRawFrameKind::NotDecodable;
    }
    uint8_t bytes[k_RawFrameHeaderSize];
    WriteRawFrameHeader(header, bytes);
    return WriteAll(bytes, sizeof(bytes)) && (!decoded || WriteAll(result.Data, size_t(header.PayloadSize)));
}

bool ParseIdleMs(const char *text, int &idleMs)
{
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value <= 0 || value > 24L * 3600 * 1000)
        return false;
    idleMs = int(value);
    return true;
}

// False when nothing came within the idle time.
bool AwaitRequest(int idleMs)
{
    for (;;) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, idleMs);
        if (ready < 0 && errno == EINTR)
            continue;
        // A failed poll lets the read below find out what is wrong.
        return ready != 0;
    }
}

int Serve(int idleMs)
{
    for (;;) {
        if (!AwaitRequest(idleMs))
            return k_ExitDone;
        uint8_t bytes[k_RawRequestHeaderSize];
        const TRead read = ReadExactly(bytes, sizeof(bytes));
        if (read == TRead::End)
            return k_ExitDone;
        TRawRequestHeader request;
        if (read == TRead::Broken || !ReadRawRequestHeader(bytes, request))
            return k_ExitBroken;
        std::vector<uint8_t> payload(size_t(request.PayloadSize));
        if (ReadExactly(payload.data(), payload.size()) != TRead::Whole)
            return k_ExitBroken;
        // Each file's LibRaw buffers go before the next file is read.
        TRawResult result;
        const bool decoded = Decode(request, payload, result);
        if (!Answer(result, decoded))
            return k_ExitBroken;
    }
}

} // namespace

int main(int argc, char **argv)
{
    int idleMs = 0;
    // The process ends here: tearing down what is left would only cost time.
    _exit(argc == 2 && ParseIdleMs(argv[1], idleMs) ? Serve(idleMs) : k_ExitBroken);
}
