// kv_rawdecode: decodes one camera raw or DNG with LibRaw and writes the
// answer as a raw frame (RawFrame.h) on standard output. The program starts
// it once per file with limits on memory and time, so that a fault inside
// LibRaw ends this process and costs only that file.
//
//   kv_rawdecode info|decode|develop <box width> <box height> [file]
//
// Without a file the raw's bytes come on standard input. Exit code 0: a frame
// was written; 1: the file could not be decoded; 2: wrong arguments or the
// frame could not be written.
#include "platform/image/ImageLimits.h"
#include "platform/rawdecode/LibRawReader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

using namespace korvane;

namespace {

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

bool ReadStandardInput(std::vector<uint8_t> &bytes)
{
    uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return !bytes.empty();
        if (bytes.size() + size_t(n) > size_t(k_MaxImageFileSize))
            return false;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

bool ParseRequest(const char *text, TRawRequest &request)
{
    if (std::strcmp(text, "info") == 0)
        request = TRawRequest::Info;
    else if (std::strcmp(text, "decode") == 0)
        request = TRawRequest::Decode;
    else if (std::strcmp(text, "develop") == 0)
        request = TRawRequest::Develop;
    else
        return false;
    return true;
}

bool ParseSide(const char *text, int &side)
{
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > k_MaxImageSide)
        return false;
    side = int(value);
    return true;
}

int Run(int argc, char **argv)
{
    TRawRequest request = TRawRequest::Info;
    int boxWidth = 0, boxHeight = 0;
    if ((argc != 4 && argc != 5) || !ParseRequest(argv[1], request) || !ParseSide(argv[2], boxWidth) ||
        !ParseSide(argv[3], boxHeight))
        return 2;
    TRawResult result;
    std::vector<uint8_t> input;
    const bool read =
        argc == 5 ? TLibRawReader::ReadFile(argv[4], request, boxWidth, boxHeight, result)
                  : ReadStandardInput(input) &&
                        TLibRawReader::ReadBuffer(input.data(), input.size(), request, boxWidth, boxHeight, result);
    if (!read)
        return 1;
    uint8_t header[k_RawFrameHeaderSize];
    WriteRawFrameHeader(result.Header, header);
    if (!WriteAll(header, sizeof(header)) || !WriteAll(result.Data, size_t(result.Header.PayloadSize)))
        return 2;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The process ends here: tearing down LibRaw's buffers would only cost time.
    _exit(Run(argc, argv));
}
