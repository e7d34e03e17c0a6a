// Replays a fuzz target without libFuzzer: every file given (or found in a
// given folder) is fed as it is, then truncated at every length up to 512
// bytes and with single bytes flipped, so that CTest exercises the parser's
// error paths on every build.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

std::vector<uint8_t> ReadAll(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Feed(const std::vector<uint8_t> &input)
{
    LLVMFuzzerTestOneInput(input.data(), input.size());
}

void Exercise(const std::vector<uint8_t> &input, std::mt19937 &random)
{
    Feed(input);
    const size_t limit = std::min<size_t>(input.size(), 512);
    for (size_t n = 0; n < limit; ++n)
        Feed(std::vector<uint8_t>(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(n)));
    if (input.empty())
        return;
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> copy = input;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f)
            copy[random() % copy.size()] = static_cast<uint8_t>(random());
        Feed(copy);
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::mt19937 random(20261217);
    size_t inputs = 0;
    Feed({});
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(arg)) {
            for (const auto &entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        } else if (std::filesystem::exists(arg)) {
            files.push_back(arg);
        }
        for (const auto &file : files) {
            Exercise(ReadAll(file), random);
            ++inputs;
        }
    }
    std::cout << "replayed " << inputs << " seed inputs with their mutations\n";
    return 0;
}
