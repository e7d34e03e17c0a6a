// The information window's lists: the time to build the file-information,
// EXIF and IPTC rows of N camera JPEGs, against exiv2 printing every tag of
// the same files in one process. Prints both times and
//   BENCH info_frame_vs_exiv2 <our time over exiv2's> ratio
#include "BenchSupport.h"

#include "shared/ExifIptsObj.h"
#include "support/TestImages.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace korvane;
using namespace korvane::bench;

namespace {

// Camera files as the information window meets them: a photo with a
// camera's EXIF (user comment included) and an IPTC record from a tagging
// program. Written once into the cache.
QStringList MakeFiles(const QString &folder, int count)
{
    QDir().mkpath(folder);
    QByteArray encoded;
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
        if (!QFile::exists(path)) {
            if (encoded.isEmpty()) {
                QBuffer buffer(&encoded);
                buffer.open(QIODevice::WriteOnly);
                MakePhoto(1600, 1200, 7).save(&buffer, "JPEG", 90);
            }
            const QString part = path + QStringLiteral(".part");
            if (!test::WriteFile(part, encoded))
                return {};
            test::WriteCameraExif(part);
            test::EditMetadata(part, [i](Exiv2::Image &image) {
                Exiv2::IptcData &iptc = image.iptcData();
                iptc["Iptc.Application2.ObjectName"] = "Harbour " + std::to_string(i);
                iptc["Iptc.Application2.Byline"] = "Ines Varga";
                iptc["Iptc.Application2.City"] = "Porto";
                iptc["Iptc.Application2.DateCreated"] = "2009-06-03";
                iptc["Iptc.Application2.TimeCreated"] = "08:15:00+01:00";
                for (const char *keyword : {"harbour", "dawn", "boats", "New York"}) {
                    Exiv2::StringValue value(keyword);
                    iptc.add(Exiv2::IptcKey("Iptc.Application2.Keywords"), &value);
                }
            });
            if (!QFile::rename(part, path))
                return {};
        }
        files << path;
    }
    return files;
}

// The information window opens in a program that has already decoded
// pictures. Decoding one here puts this process in the same state: the C
// library raises its heap trim threshold once a picture-sized buffer has
// been freed. Without this the figure depended on whether the camera files
// were written by this run (which decodes a picture too) or found in the
// cache: exiv2 reserves 64 KB per IPTC block, and a fresh process with the
// default threshold gives that memory back to the system and asks for it
// again for every file (four brk calls a file against ten in all for the
// exiv2 process).
void ShowOnePicture(const QString &file)
{
    QImage picture;
    picture.load(file);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const TBenchOptions options = ParseBenchOptions(argc, argv, QDir::tempPath() + QStringLiteral("/kv-bench-info"));
    const int count = 100;
    const int rounds = options.Quick ? 7 : 15;
    const QStringList files = MakeFiles(options.Cache + QStringLiteral("/camera"), count);
    if (files.size() != count) {
        std::fprintf(stderr, "cannot write the camera files into %s\n", qPrintable(options.Cache));
        return 1;
    }

    ShowOnePicture(files.first());

    const QString exiv2 = QStandardPaths::findExecutable(QStringLiteral("exiv2"));
    if (exiv2.isEmpty()) {
        std::fprintf(stderr, "exiv2 is not installed (scripts/setup-debian.sh installs it)\n");
        return 1;
    }
    QStringList args = {QStringLiteral("-pa")};
    args += files;

    bool allListed = true;
    bool exiv2Ok = true;
    const auto ours = [&] {
        for (const QString &file : files) {
            TExifIptsObj lists;
            lists.SetShowAllExif(true);
            lists.SetFileName(file);
            lists.Load();
            if (lists.MainList().size() != 8 || lists.ExifList().isEmpty() || lists.IptcList().isEmpty())
                allListed = false;
        }
    };
    const auto theirs = [&] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(exiv2, args);
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            exiv2Ok = false;
    };
    // Rounds alternate between the two, so that a busy machine slows both
    // alike; the medians are compared.
    std::vector<double> oursTimes, exiv2Times;
    for (int round = 0; round < rounds; ++round) {
        oursTimes.push_back(MedianMs(1, ours));
        exiv2Times.push_back(MedianMs(1, theirs));
    }
    std::sort(oursTimes.begin(), oursTimes.end());
    std::sort(exiv2Times.begin(), exiv2Times.end());
    const double oursMs = oursTimes[oursTimes.size() / 2];
    const double exiv2Ms = exiv2Times[exiv2Times.size() / 2];
    if (!allListed) {
        std::fprintf(stderr, "a file's lists came out empty\n");
        return 1;
    }
    if (!exiv2Ok) {
        std::fprintf(stderr, "exiv2 failed on the camera files\n");
        return 1;
    }

    std::printf("information lists of %d camera JPEGs: ours %.1f ms, exiv2 -pa %.1f ms\n", count, oursMs, exiv2Ms);
    std::printf("BENCH info_frame_vs_exiv2 %.2f ratio\n", oursMs / exiv2Ms);
    return 0;
}
