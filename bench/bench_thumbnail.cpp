// Times making the two catalogue thumbnails (ICON and THUMBNAIL) of 12-megapixel
// JPEGs against the peer tools on the same files: `djpeg -scale 1/8` (the bare
// reduced decode) and `vipsthumbnail -s 300`. Prints per-file times and
//   BENCH thumbnail_vs_djpeg <ratio> x
//   BENCH thumbnail_vs_vips <ratio> x
// (our time over theirs; lower is better).
//
// Usage: bench_thumbnail --cache DIR [--quick] [--photos DIR]
#include "platform/image/JpegCodec.h"
#include "shared/ThumbnailStreams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

using namespace korvane;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A landscape-like picture: sky gradient, rolling hills, patches of texture
// and sensor-like noise, so that the entropy coder has a camera's work to do.
QImage MakePhoto(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> phase(0, 6.28);
    const double p1 = phase(random), p2 = phase(random), p3 = phase(random);
    QImage image(width, height, QImage::Format_RGB32);
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double horizon = height * (0.45 + 0.08 * std::sin(x * 0.002 + p1) + 0.03 * std::sin(x * 0.011 + p2));
            state = state * 1664525u + 1013904223u;
            const int noise = int((state >> 24) % 17) - 8;
            int r, g, b;
            if (y < horizon) {
                const double t = y / horizon;
                r = int(90 + 80 * t);
                g = int(140 + 60 * t);
                b = int(230 - 20 * t);
                const double cloud = std::sin(x * 0.004 + p3) * std::sin(y * 0.01 + p1);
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
            line[x] = qRgb(std::clamp(r + noise, 0, 255), std::clamp(g + noise, 0, 255), std::clamp(b + noise, 0, 255));
        }
    }
    return image;
}

QStringList PreparePhotos(const QString &cache, int count)
{
    QDir().mkpath(cache);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString path = cache + QStringLiteral("/photo%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        if (!QFile::exists(path)) {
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

// Runs a program (no shell) and waits; the time includes its start, as a
// user of the tool would pay it.
bool Run(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

template <typename F> double Median(int rounds, F &&run, bool &ok)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        ok = run() && ok;
        times.push_back(Ms(Clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString cache = QDir::currentPath() + QStringLiteral("/bench-cache/thumbnail");
    QString photos;
    bool quick = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick")
            quick = true;
        else if (arg == "--cache" && i + 1 < argc)
            cache = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--photos" && i + 1 < argc)
            photos = QString::fromLocal8Bit(argv[++i]);
    }

    QStringList files;
    if (!photos.isEmpty()) {
        QDir dir(photos);
        for (const QString &name : dir.entryList(
                 {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.JPG"), QStringLiteral("*.JPEG")},
                 QDir::Files, QDir::Name))
            files << dir.filePath(name);
        if (quick && files.size() > 5)
            files = files.mid(0, 5);
    } else {
        files = PreparePhotos(cache, quick ? 5 : 20);
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "no photos to time\n");
        return 1;
    }
    QTemporaryDir out;
    const std::string vipsOut = (out.path() + QStringLiteral("/%s.jpg")).toStdString();

    const int rounds = quick ? 3 : 5;
    double ours = 0, djpeg = 0, vips = 0;
    bool ok = true, djpegOk = true, vipsOk = true;
    for (const QString &path : files) {
        const std::string file = QFile::encodeName(path).toStdString();
        QFile warm(path); // every tool starts from the page cache
        if (warm.open(QIODevice::ReadOnly))
            warm.readAll();
        auto makeStreams = [&] {
            TThumbnailStreams streams;
            return CreateThumbnailStreams(path, streams) && streams.Small.startsWith("BM") &&
                   streams.Large.startsWith("\xFF\xD8");
        };
        makeStreams();
        const double a = Median(rounds, makeStreams, ok);
        const double b = Median(
            rounds,
            [&] {
                return Run({"djpeg", "-scale", "1/8", "-outfile", "/dev/null", file});
            },
            djpegOk);
        const double c = Median(
            rounds,
            [&] {
                return Run({"vipsthumbnail", "-s", "300", "-o", vipsOut, file});
            },
            vipsOk);
        std::printf("%-40s ours %7.2f ms   djpeg -scale 1/8 %7.2f ms   vipsthumbnail %7.2f ms\n",
                    QFileInfo(path).fileName().toUtf8().constData(), a, b, c);
        ours += a;
        djpeg += b;
        vips += c;
    }
    if (!ok) {
        std::fprintf(stderr, "making the thumbnail streams failed\n");
        return 1;
    }
    const double n = double(files.size());
    std::printf("BENCH thumbnail_ms_per_file %.2f ms\n", ours / n);
    if (djpegOk) {
        std::printf("BENCH djpeg_scale8_ms_per_file %.2f ms\n", djpeg / n);
        std::printf("BENCH thumbnail_vs_djpeg %.2f x\n", ours / djpeg);
    } else {
        std::fprintf(stderr, "djpeg did not run\n");
    }
    if (vipsOk) {
        std::printf("BENCH vipsthumbnail_ms_per_file %.2f ms\n", vips / n);
        std::printf("BENCH thumbnail_vs_vips %.2f x\n", ours / vips);
    } else {
        std::fprintf(stderr, "vipsthumbnail did not run\n");
    }
    return djpegOk && vipsOk ? 0 : 1;
}
