// Replays a fuzz target without libFuzzer: every file given (or found in a
// given folder) is fed as it is, then truncated at every length up to 512
// bytes and with single bytes flipped, so that CTest exercises the parser's
// error paths on every build. A slow target's replay can be split: with
// "--shard=K/N" a run feeds every N-th input from the K-th on, and the N runs
// together feed exactly what one whole run would.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

std::vector<uint8_t> ReadAll(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TShard
{
    size_t index = 0;
    size_t count = 1;
};

TShard g_shard;
size_t g_fed = 0;

void Feed(const std::vector<uint8_t> &input)
{
    // Every input is made whatever the shard, so the mutations do not depend
    // on how the replay is split.
    if (g_fed++ % g_shard.count == g_shard.index)
        LLVMFuzzerTestOneInput(input.data(), input.size());
}

bool ParseShard(const std::string &arg, TShard &shard)
{
    const std::string prefix = "--shard=";
    if (arg.rfind(prefix, 0) != 0)
        return false;
    const std::string value = arg.substr(prefix.size());
    const size_t slash = value.find('/');
    try {
        shard.index = std::stoul(value.substr(0, slash));
        shard.count = slash == std::string::npos ? 0 : std::stoul(value.substr(slash + 1));
    } catch (const std::exception &) {
        shard.count = 0;
    }
    if (shard.count == 0 || shard.index >= shard.count) {
        std::cerr << "bad shard \"" << value << "\": expected K/N with K < N\n";
        std::exit(2);
    }
    return true;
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
    for (int i = 1; i < argc; ++i)
        ParseShard(argv[i], g_shard);
    Feed({});
    for (int i = 1; i < argc; ++i) {
        if (ParseShard(argv[i], g_shard))
            continue;
        const std::filesystem::path arg(argv[i]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(arg)) {
            for (const auto &entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        } else if (std::filesystem::exists(arg)) {
            files.push_back(arg);
        }
        // A fixed order, so that each shard feeds the same inputs every run.
        std::sort(files.begin(), files.end());
        for (const auto &file : files) {
            Exercise(ReadAll(file), random);
            ++inputs;
        }
    }
    std::cout << "replayed " << inputs << " seed inputs with their mutations\n";
    return 0;
}
