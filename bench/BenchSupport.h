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

// The generated 12-megapixel photos "photoNNNNN.jpg" the scanner catalogues,
// kept in folder between runs: a few pictures, each file made different from
// the others by a comment segment of its own; with perSubfolder > 0 the files
// go into sub-folders "partN" of that many each. Sizes other than 4000x3000
// make small pictures (the memory runs). Empty when a file cannot be written.
QStringList PrepareScanFolder(const QString &folder, int count, int width = 4000, int height = 3000,
                              int perSubfolder = 0);

// A camera card's files "IMG_NNNN.JPG" in folder: generated 12-megapixel
// JPEGs, each made different from the others by a comment segment of its
// own. Files already there are kept (the card is cached between runs);
// bytes is the card's size. Empty when a file cannot be written.
QStringList MakeCard(const QString &folder, int count, qint64 &bytes);

// Runs a program (no shell) and waits; answers its exit code, or -1 when it
// did not start or was ended by a signal. The time includes its start, as a
// user of the tool would pay it.
int RunProgramExitCode(const std::vector<std::string> &args);

// True when the program ended with exit code 0.
bool RunProgram(const std::vector<std::string> &args);

// `djpeg -scale 1/8` on one file into /dev/null; true when it decoded the
// file. djpeg exits 2 when it decoded with a warning (stray bytes before a
// marker, a cut-off end), which real camera files often give: that is a
// decode, not a failure.
bool RunDjpegScale8(const QString &path);

// What a peer tool did over a benchmark's set: the files it decoded (in the
// set's order) and its time on them alone, so a file it cannot read neither
// drops its comparison nor adds to its time.
struct TPeerRun
{
    QStringList Decoded;
    double Ms = 0;
    int Processes = 0; // the processes of the timed run; 0 when it decoded nothing
};

// djpeg once per file, each file timed on its own.
TPeerRun RunDjpegPerFile(const QStringList &files);

// The processors this process may run on, as `nproc` counts them (a
// `taskset` narrows them).
int CoreCount();

// djpeg once per file with `processes` of them running at once, as a user
// runs it over a folder with `xargs -P`; the whole run timed. When it fails
// on some files, it is timed again over the files it decoded.
TPeerRun RunDjpegParallel(const QStringList &files, int processes);

// Runs a tool that takes many files in one call over all of them, as a user
// runs it on a folder: the files follow the fixed arguments. Only a list too
// long for one command line is split; answers the processes it took (0 when
// one of them failed).
int RunProgramOverFiles(const std::vector<std::string> &args, const QStringList &files);

// RunProgramOverFiles timed; when the tool fails, it is run on each file alone
// to find the files it decodes and timed again over those.
TPeerRun RunPeerOverFiles(const std::vector<std::string> &args, const QStringList &files);

// "djpeg decoded 5 of 6 files": the part of a `#` line that says what a peer
// was timed on.
QString DecodedNote(const char *peer, const TPeerRun &run, qsizetype total);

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
