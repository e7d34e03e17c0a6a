/*
 * Makes the pictures the benchmarks read and times outside tools over them. The picture makers
 * draw a scene from a seed, encode it and leave the file on disk, so a later run on the same
 * folder skips the slow drawing and encoding. Every tool run ends in RunProgramExitCode, which
 * starts one process and waits for it; the functions above it decide which files go into which
 * call. The timed runners keep the time and the file list of TPeerRun in step: a file that fails
 * is left out, either together with its own time or by repeating the run over the good files.
 */
#include "BenchSupport.h"

#include "platform/image/JpegCodec.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace korvane::bench {

namespace {

// Camera files differ from each other: each gets a comment segment of its
// own behind the start marker.
QByteArray NumberedJpeg(const QByteArray &encoded, int index)
{
    const QByteArray text = QStringLiteral("frame %1").arg(index).toLatin1();
    // A JPEG comment segment is the marker FF FE, a big-endian length and the text. The length
    // counts its own two bytes but not the marker: "frame 7" has 7 characters, so the bytes are 00
    // 09.
    QByteArray comment("\xFF\xFE", 2);
    comment += char((text.size() + 2) >> 8);
    comment += char((text.size() + 2) & 0xFF);
    // The first two bytes are the start-of-image marker, which has to stay in front; the picture
    // data behind it is copied unchanged, so no second encoding is needed.
    return encoded.left(2) + comment + text + encoded.mid(2);
}

bool WriteWhole(const QString &path, const QByteArray &bytes)
{
    // The bytes go to a side name first. A run stopped halfway leaves a ".part" file, which the
    // exists test of the next run does not mistake for a finished picture.
    QFile file(path + QStringLiteral(".part"));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    // QFile::rename does not replace an existing file, so this answers false if path is already
    // there; the caller tests for that before it writes.
    return QFile::rename(path + QStringLiteral(".part"), path);
}

// djpeg over every file, `processes` at once, each taking the next file as
// it finishes one; which files it decoded, in the files' order.
std::vector<char> DjpegInParallel(const QStringList &files, int processes)
{
    // One char per file, not std::vector<bool>: threads may write neighbouring chars at once,
    // while packed bits would share a byte and race.
    std::vector<char> decoded(size_t(files.size()), 0);
    std::atomic<qsizetype> next{0};
    auto work = [&] {
        // The atomic increment hands each index to one thread only. A thread stops at the first
        // index past the end, so an empty list starts no process.
        for (qsizetype i = next++; i < files.size(); i = next++)
            decoded[size_t(i)] = RunDjpegScale8(files[i]) ? 1 : 0;
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(processes));
    for (int i = 0; i < processes; ++i)
        threads.emplace_back(work);
    // The workers hold references to next, decoded and files, so all must have ended before these
    // go out of scope.
    for (std::thread &thread : threads)
        thread.join();
    return decoded;
}

} // namespace

QImage MakePhoto(int width, int height, unsigned seed)
{
    // The seed settles the three phases and the noise, so the same size and seed draw the same
    // picture again on the same library.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> phase(0, 6.28);
    const double p1 = phase(random), p2 = phase(random), p3 = phase(random);
    QImage image(width, height, QImage::Format_RGB32);
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The two waves move the skyline between 0.34 and 0.56 of the height: rows 1020 to
            // 1680 in a picture 3000 high.
            const double horizon = height * (0.45 + 0.08 * std::sin(x * 0.002 + p1) + 0.03 * std::sin(x * 0.011 + p2));
            state = state * 1664525u + 1013904223u;
            // The top byte of the generator's state, reduced to -8 to 8. One value serves all
            // three channels, so the noise changes brightness and not hue.
            const int noise = int((state >> 24) % 17) - 8;
            int r, g, b;
            if (y < horizon) {
                // Runs from 0 at the top edge to just under 1 at the skyline, which takes red from
                // 90 towards 170 and blue from 230 down towards 210.
                const double t = y / horizon;
                r = int(90 + 80 * t);
                g = int(140 + 60 * t);
                b = int(230 - 20 * t);
                const double cloud = std::sin(x * 0.004 + p3) * std::sin(y * 0.01 + p1);
                // Only the peaks of the wave product become cloud, and the gain starts at zero
                // there, so clouds have soft edges. A full peak of 1.0 adds 60 to red, 50 to green
                // and 20 to blue.
                if (cloud > 0.5) {
                    r += int(120 * (cloud - 0.5));
                    g += int(100 * (cloud - 0.5));
                    b += int(40 * (cloud - 0.5));
                }
            } else {
                const double texture = std::sin(x * 0.09 + y * 0.05) * std::sin(x * 0.031 - y * 0.07 + p2);
                r = int(70 + 40 * texture + 20 * std::sin(y * 0.003));
                g = int(110 + 50 * texture);
                b = int(50 + 20 * texture);
            }
            // Cloud and noise can push blue to 230 + 20 + 8 = 258. qRgb keeps only the low eight
            // bits, so without the clamp that would turn into 2, a dark speck in a bright cloud.
            line[x] = qRgb(std::clamp(r + noise, 0, 255), std::clamp(g + noise, 0, 255), std::clamp(b + noise, 0, 255));
        }
    }
    return image;
}

int RunProgramExitCode(const std::vector<std::string> &args)
{
    // The pointers refer to the strings in args, which must outlive the call, and the list ends
    // with a null pointer as exec requires. args needs at least the program's name, which is
    // looked up in PATH.
    std::vector<char *> argv;
    argv.reserve(args.size() + 1);
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // Waiting for this pid alone lets several threads run programs at once without collecting each
    // other's children. WEXITSTATUS has a meaning only after WIFEXITED, so an end by signal is
    // answered before it is read.
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool RunProgram(const std::vector<std::string> &args)
{
    return RunProgramExitCode(args) == 0;
}

bool RunDjpegScale8(const QString &path)
{
    // djpeg's exit code for "decoded, with warnings".
    constexpr int k_DjpegWarning = 2;
    const int code =
        RunProgramExitCode({"djpeg", "-scale", "1/8", "-outfile", "/dev/null", QFile::encodeName(path).toStdString()});
    return code == 0 || code == k_DjpegWarning;
}

TPeerRun RunDjpegPerFile(const QStringList &files)
{
    TPeerRun run;
    for (const QString &path : files) {
        const auto start = Clock::now();
        // The time of a failed file is dropped with the file, so Ms, Decoded and Processes cover
        // the same files.
        if (!RunDjpegScale8(path))
            continue;
        run.Ms += Ms(Clock::now() - start);
        run.Decoded << path;
        ++run.Processes;
    }
    return run;
}

int CoreCount()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    // Fails where the machine has more processors than cpu_set_t can hold; the thread library's
    // count then stands in. That count may be 0 when unknown, hence the lower bound of 1.
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        return std::max(1, CPU_COUNT(&cores));
    return std::max(1, int(std::thread::hardware_concurrency()));
}

TPeerRun RunDjpegParallel(const QStringList &files, int processes)
{
    // With no worker thread no file would be taken and all would look unreadable.
    processes = std::max(1, processes);
    TPeerRun run;
    auto start = Clock::now();
    const std::vector<char> decoded = DjpegInParallel(files, processes);
    run.Ms = Ms(Clock::now() - start);
    for (qsizetype i = 0; i < files.size(); ++i)
        if (decoded[size_t(i)] != 0)
            run.Decoded << files[i];
    if (run.Decoded.size() != files.size()) {
        // A file it cannot read ends early and frees its slot: the time over
        // the whole set would not be the time of the files it decoded.
        run.Ms = 0;
        // Nothing decoded leaves both Ms and Processes at 0, which marks the run as having no time
        // to compare.
        if (run.Decoded.isEmpty())
            return run;
        start = Clock::now();
        DjpegInParallel(run.Decoded, processes);
        run.Ms = Ms(Clock::now() - start);
    }
    // Counts the djpeg processes started in the timed run, one per decoded file, not how many ran
    // side by side.
    run.Processes = int(run.Decoded.size());
    return run;
}

QStringList PrepareScanFolder(const QString &folder, int count, int width, int height, int perSubfolder)
{
    QDir().mkpath(folder);
    std::vector<QByteArray> bases;
    QStringList files;
    for (int i = 0; i < count; ++i) {
        // With 100 files per sub-folder, file 250 becomes "part2/photo00250.jpg"; the number runs
        // on across the sub-folders.
        const QString sub = perSubfolder > 0 ? QStringLiteral("/part%1").arg(i / perSubfolder) : QString();
        QDir().mkpath(folder + sub);
        const QString path = folder + sub + QStringLiteral("/photo%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        // Only the name is tested, not the picture's size, so runs with another width or height
        // need a folder of their own.
        if (!QFile::exists(path)) {
            // The eight base pictures are made when the first file is missing, so a complete
            // folder costs no encoding. File 9 then takes base 9 % 8 = 1 with its own comment
            // segment.
            if (bases.empty())
                for (unsigned seed = 0; seed < 8; ++seed)
                    bases.push_back(TJpegCodec::Encode(MakePhoto(width, height, 1000 + seed), 92));
            if (!WriteWhole(path, NumberedJpeg(bases[size_t(i) % bases.size()], i)))
                return {};
        }
        files << path;
    }
    return files;
}

QStringList PreparePhotos(const QString &cache, int count)
{
    QDir().mkpath(cache);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString path = cache + QStringLiteral("/photo%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        if (!QFile::exists(path)) {
            // Each photo has its own seed and so its own scene, which is why no numbered comment
            // segment is needed here.
            const QByteArray jpeg = TJpegCodec::Encode(MakePhoto(4000, 3000, unsigned(1000 + i)), 92);
            QFile file(path + QStringLiteral(".part"));
            if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
                return {};
            file.close();
            QFile::rename(path + QStringLiteral(".part"), path);
        }
        files << path;
    }
    return files;
}

QStringList MakeCard(const QString &folder, int count, qint64 &bytes)
{
    QDir().mkpath(folder);
    std::vector<QByteArray> photos;
    QStringList files;
    // Set before the loop because the size is summed over kept and new files alike; it is complete
    // only when the list comes back filled.
    bytes = 0;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
        if (!QFile::exists(path)) {
            // Three pictures serve the whole card: file 4 reuses picture 4 % 3 = 1 and differs
            // from file 1 by its comment segment.
            if (photos.empty()) {
                for (unsigned seed = 1; seed <= 3; ++seed) {
                    QByteArray encoded;
                    QBuffer buffer(&encoded);
                    buffer.open(QIODevice::WriteOnly);
                    MakePhoto(4000, 3000, seed).save(&buffer, "JPEG", 92);
                    photos.push_back(encoded);
                }
            }
            QFile file(path + QStringLiteral(".new"));
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(NumberedJpeg(photos[size_t(i) % photos.size()], i)) < 0 || !file.flush())
                return {};
            file.close();
            if (!QFile::rename(path + QStringLiteral(".new"), path))
                return {};
        }
        bytes += QFileInfo(path).size();
        files << path;
    }
    return files;
}

int RunProgramOverFiles(const std::vector<std::string> &args, const QStringList &files)
{
    // Well below the kernel's limit for arguments and environment together.
    constexpr size_t k_MaxArgBytes = size_t{512} * 1024;
    int processes = 0;
    qsizetype next = 0;
    while (next < files.size()) {
        std::vector<std::string> call = args;
        size_t bytes = 0;
        // Each argument also takes a terminating zero byte, hence the + 1 here and for the files.
        for (const std::string &arg : args)
            bytes += arg.size() + 1;
        const size_t fixed = call.size();
        for (; next < files.size(); ++next) {
            std::string file = QFile::encodeName(files[next]).toStdString();
            // The first file is accepted whatever its length, so each call takes at least one and
            // the outer loop ends. With 20 bytes of fixed arguments and paths of 100 bytes, 5190
            // files fit; 10000 files take two calls.
            if (call.size() > fixed && bytes + file.size() + 1 > k_MaxArgBytes)
                break;
            bytes += file.size() + 1;
            call.push_back(std::move(file));
        }
        // One failed call discards the count of the earlier ones. An empty list also answers 0.
        if (!RunProgram(call))
            return 0;
        ++processes;
    }
    return processes;
}

TPeerRun RunPeerOverFiles(const std::vector<std::string> &args, const QStringList &files)
{
    TPeerRun run;
    auto start = Clock::now();
    run.Processes = RunProgramOverFiles(args, files);
    run.Ms = Ms(Clock::now() - start);
    if (run.Processes > 0) {
        run.Decoded = files;
        return run;
    }
    // A tool over many files goes on past one it cannot read but then fails
    // as a whole, and its outputs do not say which input failed (two
    // sub-folders may hold the same name): each file alone tells.
    for (const QString &path : files) {
        // These single runs only sort the files and are not timed; the time comes from the repeat
        // below.
        std::vector<std::string> one = args;
        one.push_back(QFile::encodeName(path).toStdString());
        if (RunProgram(one))
            run.Decoded << path;
    }
    run.Ms = 0;
    if (run.Decoded.isEmpty())
        return run;
    start = Clock::now();
    run.Processes = RunProgramOverFiles(args, run.Decoded);
    run.Ms = Ms(Clock::now() - start);
    if (run.Processes == 0)
        run.Decoded.clear();
    return run;
}

QString DecodedNote(const char *peer, const TPeerRun &run, qsizetype total)
{
    return QStringLiteral("%1 decoded %2 of %3 files").arg(QLatin1String(peer)).arg(run.Decoded.size()).arg(total);
}

QStringList FindJpegs(const QString &folder)
{
    QStringList files;
    QDirIterator it(
        folder, {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.JPG"), QStringLiteral("*.JPEG")},
        QDir::Files, QDirIterator::Subdirectories);
    const QDir top(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        // The path is taken relative to the given folder, so a hidden folder above it does not
        // matter, while "2008/.thumbs" below it is left out. Files directly in the folder give
        // ".", which must not count as hidden.
        const QString sub = top.relativeFilePath(it.fileInfo().path());
        if (sub == QLatin1String(".") || !(sub.startsWith(QLatin1Char('.')) || sub.contains(QStringLiteral("/."))))
            files << path;
    }
    // The directory order is up to the file system; sorting gives each tool and each run the same
    // sequence.
    files.sort();
    return files;
}

TBenchOptions ParseBenchOptions(int argc, char **argv, const QString &defaultCache)
{
    TBenchOptions options;
    options.Cache = defaultCache;
    for (int i = 1; i < argc; ++i) {
        // Unknown words are skipped, and so is an option whose value is missing at the end. The
        // word after an option is taken as its value even if it begins with dashes; a repeated
        // option keeps its last value.
        const std::string arg = argv[i];
        if (arg == "--quick")
            options.Quick = true;
        else if (arg == "--cache" && i + 1 < argc)
            options.Cache = QFile::decodeName(argv[++i]);
        else if (arg == "--photos" && i + 1 < argc)
            options.Photos = QFile::decodeName(argv[++i]);
        else if (arg == "--catalogue" && i + 1 < argc)
            options.Catalogue = QFile::decodeName(argv[++i]);
    }
    return options;
}

} // namespace korvane::bench
