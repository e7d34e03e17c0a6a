// Dating a card's pictures: the shooting dates of N camera JPEGs through the
// importer's own EXIF reader, against exiv2 reading the same files in one
// process. Prints the files per second of both and
//   BENCH exif_date_vs_exiv2 <ours over exiv2> x
#include "BenchSupport.h"

#include "importer/Exif.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>

using namespace korvane;
using namespace korvane::bench;

namespace {

// A TIFF block as cameras write it: IFD0 with make, model, orientation, date
// and the pointer to the EXIF directory, which holds exposure values, the
// two dates and a maker note of some kilobytes.
class TCameraExif
{
public:
    explicit TCameraExif(bool motorola) : m_motorola(motorola) {}

    // The block is laid out as 8 header bytes, IFD0, the EXIF directory and then one shared data
    // area. Offsets count from the block's first byte, so they stay valid wherever the block lands
    // in the JPEG.
    QByteArray Block(int index) const
    {
        // Digits and separators make 19 characters and the closing NUL makes 20, the count the
        // date entries declare. Index 1999 gives day 1 + 11, minute 33 and second 19: "2024:05:12
        // 00:33:19".
        const QByteArray date = QStringLiteral("2024:05:%1 %2:%3:%4")
                                    .arg(1 + index % 28, 2, 10, QLatin1Char('0'))
                                    .arg(index / 3600 % 24, 2, 10, QLatin1Char('0'))
                                    .arg(index / 60 % 60, 2, 10, QLatin1Char('0'))
                                    .arg(index % 60, 2, 10, QLatin1Char('0'))
                                    .toLatin1() +
                                '\0';
        const QByteArray makerNote(12000, char(index & 0x7F));
        struct TEntry
        {
            quint16 tag, type;
            quint32 count;
            QByteArray data;
        };
        // TIFF wants the entries in ascending tag order, and the third number counts units of the
        // type, not bytes. A short is written as two U16 so that its value fills the first two
        // bytes of the field in either byte order.
        const QList<TEntry> ifd0 = {{271, 2, 8, QByteArray("Lumenar\0", 8)},
                                    {272, 2, 13, QByteArray("LX-7 Mark II\0", 13)},
                                    {274, 3, 1, U16(1) + U16(0)},
                                    {306, 2, 20, date},
                                    {34665, 4, 1, {}}};
        // Type 5 is a fraction of two 32-bit numbers: 1/250 for the exposure time, 28/10 for an
        // aperture of 2.8.
        const QList<TEntry> sub = {{33434, 5, 1, U32(1) + U32(250)},
                                   {33437, 5, 1, U32(28) + U32(10)},
                                   {34855, 3, 1, U16(400) + U16(0)},
                                   {36867, 2, 20, date},
                                   {36868, 2, 20, date},
                                   {37500, 7, quint32(makerNote.size()), makerNote}};
        // A directory takes 2 bytes for its entry count, 12 per entry and 4 for the link to the
        // next one. With five entries in IFD0 the second directory starts at 74, and with six
        // entries there the data area starts at 152.
        const quint32 subStart = 8 + 2 + 12 * quint32(ifd0.size()) + 4;
        quint32 dataPos = subStart + 2 + 12 * quint32(sub.size()) + 4;
        QByteArray data;
        // Both calls append to the same data buffer, so the second directory's values follow those
        // of IFD0.
        auto directory = [&](const QList<TEntry> &entries) {
            QByteArray out = U16(quint32(entries.size()));
            for (const TEntry &e : entries) {
                // The pointer entry carries no data of its own; its value is the offset of the
                // EXIF directory.
                QByteArray field = e.tag == 34665 ? U32(subStart) : e.data;
                // Up to four bytes sit in the entry itself; a longer value goes to the data area
                // and the entry keeps its offset. The make lands at 152 and the model at 160.
                if (field.size() > 4) {
                    const quint32 at = dataPos + quint32(data.size());
                    data += field;
                    // Keeps the next value on an even offset: the model's 13 bytes take 14, so the
                    // date after it starts at 174. The entry's count stays 13.
                    if (data.size() % 2)
                        data += '\0';
                    field = U32(at);
                }
                field.resize(4, '\0');
                out += U16(e.tag) + U16(e.type) + U32(e.count) + field;
            }
            return out + U32(0);
        };
        QByteArray tiff = m_motorola ? QByteArray("MM") : QByteArray("II");
        tiff += U16(42) + U32(8);
        // The order is fixed by the offsets worked out above: IFD0 fills bytes 8 to 73, the EXIF
        // directory 74 to 151, and the data must come last.
        tiff += directory(ifd0);
        tiff += directory(sub);
        return tiff + data;
    }

private:
    QByteArray U16(quint32 v) const
    {
        QByteArray b(2, '\0');
        b[m_motorola ? 0 : 1] = char(v >> 8);
        b[m_motorola ? 1 : 0] = char(v);
        return b;
    }
    // Swapping the halves as well as the bytes gives the full order: 0x01020304 becomes 01 02 03
    // 04 for Motorola and 04 03 02 01 for Intel.
    QByteArray U32(quint32 v) const
    {
        return m_motorola ? U16(v >> 16) + U16(v & 0xFFFF) : U16(v & 0xFFFF) + U16(v >> 16);
    }

    bool m_motorola;
};

// The camera's JPEG: SOI, the APP1 with the EXIF block, then the rest of an
// encoded photo (whose own SOI is dropped).
QByteArray CameraJpeg(const QByteArray &encoded, int index)
{
    // Odd indices get the Motorola byte order and even ones the Intel order, so both paths of a
    // reader are exercised.
    const QByteArray body = QByteArray("Exif\0\0", 6) + TCameraExif(index % 2 == 1).Block(index);
    QByteArray jpeg("\xFF\xD8\xFF\xE1", 4);
    // A JPEG segment length is big-endian whatever the TIFF block uses, and counts its own two
    // bytes but not the marker. The body here has 12256 bytes, so 12258 is written as 2F E2. Two
    // bytes cap it at 65535, which limits how far the maker note can grow.
    jpeg += char((body.size() + 2) >> 8);
    jpeg += char((body.size() + 2) & 0xFF);
    return jpeg + body + encoded.mid(2);
}

// Returns the paths in index order, or an empty list as soon as one file can't be written, which
// the caller notices by the count.
QStringList MakeFiles(const QString &folder, int count)
{
    QDir().mkpath(folder);
    std::vector<QByteArray> photos;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        MakePhoto(1600, 1200, seed).save(&buffer, "JPEG", 90);
        photos.push_back(encoded);
    }
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
        // Files from an earlier run are reused, so a change to the EXIF block shows only with an
        // emptied cache folder. A quick run takes the first 300 files of a full one.
        if (!QFile::exists(path)) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(CameraJpeg(photos[size_t(i) % photos.size()], i)) < 0)
                return {};
        }
        files << path;
    }
    return files;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const TBenchOptions options = ParseBenchOptions(argc, argv, QDir::tempPath() + QStringLiteral("/kv-bench-exif"));
    const int count = options.Quick ? 300 : 2000;
    const int rounds = options.Quick ? 5 : 7;
    const QStringList files = MakeFiles(options.Cache + QStringLiteral("/camera"), count);
    if (files.size() != count) {
        std::fprintf(stderr, "cannot write the camera files into %s\n", qPrintable(options.Cache));
        return 1;
    }

    // Stays false once a single file in any round has failed, so a partly failed run yields no
    // figure.
    bool allDated = true;
    const double oursMs = MedianMs(rounds, [&] {
        for (const QString &file : files) {
            TExif exif;
            if (!exif.Parse(file) || exif.ShootingDate() <= 0)
                allDated = false;
        }
    });
    if (!allDated) {
        std::fprintf(stderr, "the reader missed a date\n");
        return 1;
    }

    const QString exiv2 = QStandardPaths::findExecutable(QStringLiteral("exiv2"));
    if (exiv2.isEmpty()) {
        std::fprintf(stderr, "exiv2 is not installed (scripts/setup-debian.sh installs it)\n");
        return 1;
    }
    // All paths go into one call, so the start of the process is paid once per round and not once
    // per file.
    QStringList args = {QStringLiteral("-g"), QStringLiteral("Exif.Photo.DateTimeOriginal"), QStringLiteral("-Pv")};
    args += files;
    bool exiv2Ok = true;
    const double exiv2Ms = MedianMs(rounds, [&] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(exiv2, args);
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            exiv2Ok = false;
    });
    if (!exiv2Ok) {
        std::fprintf(stderr, "exiv2 failed on the camera files\n");
        return 1;
    }

    // Files over seconds: 2000 files in 50 ms are 40000 files/s. A final ratio above 1 means that
    // our reader is the faster.
    const double ours = count / (oursMs / 1000.0);
    const double theirs = count / (exiv2Ms / 1000.0);
    std::printf("exif dates of %d camera JPEGs: ours %.0f files/s, exiv2 %.0f files/s\n", count, ours, theirs);
    std::printf("BENCH exif_date_vs_exiv2 %.2f x\n", ours / theirs);
    return 0;
}
