#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

// What the benchmark programs share: timing, generated photos and starting
// the peer tools.
namespace korvane::bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The median time in milliseconds of `rounds` calls of run; what run answers
// is ignored (callers that check results capture a flag).
template <typename F> double MedianMs(int rounds, F &&run)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(Ms(Clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A landscape-like picture: sky gradient, rolling hills, patches of texture
// and sensor-like noise, so that the entropy coder has a camera's work to do.
QImage MakePhoto(int width, int height, unsigned seed);

// The generated 12-megapixel photos "photoNN.jpg" of the photo benchmarks,
// kept in `cache` between runs (and shared by the benchmarks that use the
// same cache); empty when one cannot be written.
QStringList PreparePhotos(const QString &cache, int count);

// A camera card's files "IMG_NNNN.JPG" in folder: generated 12-megapixel
// JPEGs, each made different from the others by a comment segment of its
// own. Files already there are kept (the card is cached between runs);
// bytes is the card's size. Empty when a file cannot be written.
QStringList MakeCard(const QString &folder, int count, qint64 &bytes);

// Runs a program (no shell) and waits; true when it ended with exit code 0.
// The time includes its start, as a user of the tool would pay it.
bool RunProgram(const std::vector<std::string> &args);

// Runs a tool that takes many files in one call over all of them, as a user
// runs it on a folder: the files follow the fixed arguments. Only a list too
// long for one command line is split; answers the processes it took (0 when
// one of them failed).
int RunProgramOverFiles(const std::vector<std::string> &args, const QStringList &files);

// The JPEG files below a folder, sub-folders included (hidden ones left out,
// as the scanner leaves them), sorted by path: the set every tool of a photo
// benchmark is given.
QStringList FindJpegs(const QString &folder);

// The options the photo benchmarks share: --quick, --cache DIR (generated
// photos kept between runs), --photos DIR (the user's own photos instead) and
// --catalogue FILE (where to keep the catalogue made from them).
struct TBenchOptions
{
    bool Quick = false;
    QString Cache;
    QString Photos;
    QString Catalogue;
};

TBenchOptions ParseBenchOptions(int argc, char **argv, const QString &defaultCache);

} // namespace korvane::bench
