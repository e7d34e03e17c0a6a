/*
 * Checks reading and writing of EXIF and IPTC blocks in image files. A test fills or loads a
 * TIptcData or TExifData object, hands it to MergeMetadata, and reads the file back with
 * GetImageFileMetadata; a null block leaves the file's own one as it is. RawIptc looks at the
 * stored bytes through Exiv2 directly, so a mistake made alike in writing and reading would still
 * be noticed. Writes that must fail are judged by the file staying equal byte for byte and by the
 * number of files in its folder. Damaged input and parallel readers are covered as well.
 */
#include "platform/image/ImageMetadata.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Collects the keywords in stored order, duplicates included. count stays 0 if GetCount fails,
// which gives an empty list. An item that cannot be read is left out, so a comparison with the
// expected list then fails.
QStringList Keywords(const TIptcData &iptc)
{
    QStringList list;
    qint16 count = 0;
    iptc.GetCount(TIptcField::Keyword, count);
    for (int i = 0; i < count; ++i) {
        QString item;
        if (iptc.GetItem(TIptcField::Keyword, i, item))
            list << item;
    }
    return list;
}

// Reads a dataset without going through TIptcData, so the result is the stored bytes before any
// decoding. It gives the first dataset with that key, and an empty string if there is none, so an
// absent and an empty dataset look the same.
std::string RawIptc(const QString &path, const char *key)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    // Exiv2 fills iptcData only when the metadata has been read, so this must come before the
    // search.
    image->readMetadata();
    const auto it = image->iptcData().findKey(Exiv2::IptcKey(key));
    return it == image->iptcData().end() ? std::string() : it->toString();
}

} // namespace

TEST(ImageMetadata, IptcTextsAndKeywordsRoundTrip)
{
    const QString dir = MakeTempFolder("iptc");
    const QString path = MakeImage(dir + "/photo.jpg", "JPG");
    WriteCameraExif(path);

    TIptcData iptc;
    // "Sea" appears twice to show that duplicates and order survive. The Polish and Japanese words
    // share no single-byte character set, so they can be kept only as Unicode.
    const QStringList keywords = {"Sea", "Łódź", "日本", "Crème brûlée", "Sea"};
    // i equals the number of items already stored, so each call appends one.
    for (int i = 0; i < keywords.size(); ++i)
        ASSERT_TRUE(iptc.PutItem(TIptcField::Keyword, i, keywords[i]));
    ASSERT_TRUE(iptc.PutText(TIptcField::Caption_Abstract, "Zoë’s “first” swim"));
    ASSERT_TRUE(iptc.PutText(TIptcField::ObjectName, "Harbour"));
    ASSERT_TRUE(iptc.PutItem(TIptcField::ByLine, 0, "Ana Ruiz"));
    // One by-line is stored, so 1 would be the next index, and 5 would leave a gap.
    EXPECT_FALSE(iptc.PutItem(TIptcField::ByLine, 5, "gap")) << "only the next index may be appended";
    QString error;
    ASSERT_TRUE(MergeMetadata(path, path, nullptr, &iptc, &error)) << error.toStdString();

    std::unique_ptr<TExifData> exif;
    std::unique_ptr<TIptcData> read;
    ASSERT_TRUE(GetImageFileMetadata(path, exif, read));
    ASSERT_TRUE(read);
    EXPECT_EQ(Keywords(*read), keywords);
    QString text;
    EXPECT_TRUE(read->GetText(TIptcField::Caption_Abstract, text));
    EXPECT_EQ(text, "Zoë’s “first” swim");
    EXPECT_TRUE(read->GetText(TIptcField::ObjectName, text));
    EXPECT_EQ(text, "Harbour");
    EXPECT_TRUE(read->IsUtf8Marked());
    // The mark must be in the file itself, so that other programs decode the texts as UTF-8 too.
    EXPECT_EQ(RawIptc(path, "Iptc.Envelope.CharacterSet"), "\x1b%G");
    // The literal is split before "first" because its f would be taken as another digit of the
    // escape \x9C.
    EXPECT_EQ(RawIptc(path, "Iptc.Application2.Caption"), std::string("Zo\xC3\xAB\xE2\x80\x99s \xE2\x80\x9C"
                                                                      "first\xE2\x80\x9D swim"));
    // The EXIF block was not handed in, so the file keeps its own.
    ASSERT_TRUE(exif);
    EXPECT_TRUE(exif->GetText(TExifField::Make, text));
    EXPECT_EQ(text, "Lumenar");
}

// Texts are stored raw, with or without a character set mark, to pin down how the reader picks a
// decoding. Marked text is UTF-8, unmarked text that is valid UTF-8 is taken as such, and other
// bytes fall back to a single-byte set.
TEST(ImageMetadata, IptcCharacterSetOnReading)
{
    // In the latin1 row, \xE9 followed by a space is not valid UTF-8, so the fallback applies. It
    // must be Windows-1252: \x80 is the euro sign there, but a control character in strict
    // Latin-1.
    const QString dir = MakeTempFolder("iptc-charset");
    struct Case
    {
        const char *name;
        const char *charset; // nullptr: no coded character set
        std::string bytes;
        QString expected;
    } cases[] = {
        {"latin1", nullptr, "caf\xE9 \x80 5", QString::fromUtf8("café € 5")},
        {"utf8-unmarked", nullptr, "caf\xC3\xA9", QString::fromUtf8("café")},
        {"utf8-marked", "\x1b%G", "caf\xC3\xA9", QString::fromUtf8("café")},
        {"ascii", nullptr, "plain", QStringLiteral("plain")},
    };
    for (const Case &c : cases) {
        const QString path = MakeImage(dir + "/" + c.name + ".jpg", "JPG");
        if (c.charset)
            AddRawIptc(path, "Iptc.Envelope.CharacterSet", c.charset);
        AddRawIptc(path, "Iptc.Application2.City", c.bytes);
        std::unique_ptr<TExifData> exif;
        std::unique_ptr<TIptcData> iptc;
        ASSERT_TRUE(GetImageFileMetadata(path, exif, iptc)) << c.name;
        ASSERT_TRUE(iptc) << c.name;
        QString city;
        EXPECT_TRUE(iptc->GetText(TIptcField::City, city)) << c.name;
        EXPECT_EQ(city, c.expected) << c.name;
    }
}

// The mark applies to the whole record. Once a new text is stored as UTF-8, the old ones have to
// be converted with it, or they would be decoded wrongly afterwards.
TEST(ImageMetadata, FirstChangeConvertsAnUnmarkedRecordToUtf8)
{
    const QString dir = MakeTempFolder("iptc-convert");
    const QString path = MakeImage(dir + "/old.jpg", "JPG");
    // \xF6 is ö in the single-byte set. After the write, the same letter must be stored as
    // \xC3\xB6, although City itself was not touched.
    AddRawIptc(path, "Iptc.Application2.City", "Malm\xF6");
    std::unique_ptr<TExifData> exif;
    std::unique_ptr<TIptcData> iptc;
    ASSERT_TRUE(GetImageFileMetadata(path, exif, iptc));
    ASSERT_TRUE(iptc);
    // Confirms the starting point, since with a marked record there would be nothing to convert.
    EXPECT_FALSE(iptc->IsUtf8Marked());
    ASSERT_TRUE(iptc->PutItem(TIptcField::Keyword, 0, "Öresund"));
    ASSERT_TRUE(MergeMetadata(path, path, nullptr, iptc.get()));
    EXPECT_EQ(RawIptc(path, "Iptc.Application2.City"), "Malm\xC3\xB6");
    EXPECT_EQ(RawIptc(path, "Iptc.Application2.Keywords"), "\xC3\x96resund");
}

TEST(ImageMetadata, RemovingAndReplacingRepeatedDatasets)
{
    TIptcData iptc;
    const QStringList names = {"A", "B", "C"};
    for (int i = 0; i < names.size(); ++i)
        ASSERT_TRUE(iptc.PutItem(TIptcField::ByLine, i, names[i]));
    qint16 count = 0;
    ASSERT_TRUE(iptc.GetCount(TIptcField::ByLine, count));
    EXPECT_EQ(count, 3);
    // Removing from the middle closes the gap: A, B, C becomes A, C, so index 2 no longer exists
    // and the next call fails.
    EXPECT_TRUE(iptc.RemoveItem(TIptcField::ByLine, 1));
    EXPECT_FALSE(iptc.RemoveItem(TIptcField::ByLine, 2));
    // An index below the count replaces the item instead of appending one.
    EXPECT_TRUE(iptc.PutItem(TIptcField::ByLine, 0, "Z"));
    QString first, second;
    iptc.GetItem(TIptcField::ByLine, 0, first);
    iptc.GetItem(TIptcField::ByLine, 1, second);
    EXPECT_EQ(first, "Z");
    EXPECT_EQ(second, "C");
    // An empty text removes a single dataset.
    iptc.PutText(TIptcField::Headline, "News");
    iptc.PutText(TIptcField::Headline, "");
    QString headline;
    EXPECT_FALSE(iptc.GetText(TIptcField::Headline, headline));
    // A list field is not a text and the other way round.
    EXPECT_FALSE(iptc.PutText(TIptcField::Keyword, "x"));
    EXPECT_FALSE(iptc.PutItem(TIptcField::City, 0, "x"));
}

TEST(ImageMetadata, ExifWrittenBackKeepsOtherValues)
{
    const QString dir = MakeTempFolder("exif-write");
    const QString path = MakeImage(dir + "/turn.jpg", "JPG");
    WriteCameraExif(path);
    std::unique_ptr<TExifData> exif;
    std::unique_ptr<TIptcData> iptc;
    ASSERT_TRUE(GetImageFileMetadata(path, exif, iptc));
    // One value changes and the whole block is handed back, so everything else in it, such as the
    // model, has to pass through unharmed.
    ASSERT_TRUE(exif->PutOrientation(8));
    ASSERT_TRUE(MergeMetadata(path, path, exif.get(), nullptr));
    // Reads the file again, so that the checks see what was stored and not the object that was
    // just changed.
    ASSERT_TRUE(GetImageFileMetadata(path, exif, iptc));
    qint32 orientation = 0;
    QString model;
    EXPECT_TRUE(exif->GetInteger(TExifField::Orientation, orientation));
    EXPECT_EQ(orientation, 8);
    EXPECT_TRUE(exif->GetText(TExifField::Model, model));
    EXPECT_EQ(model, "LX-7 Mark II");
}

// A write that puts a new file in place of the old one could easily lose the permissions or turn
// the link into a regular file. Both must survive.
TEST(ImageMetadata, WritingKeepsModeAndLinks)
{
    const QString dir = MakeTempFolder("iptc-links");
    const QString path = MakeImage(dir + "/real.jpg", "JPG");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const QString link = dir + "/link.jpg";
    ASSERT_TRUE(QFile::link(path, link));
    TIptcData iptc;
    iptc.PutText(TIptcField::ObjectName, "Through the link");
    // The link is given as source and target, while the text is later looked up in the real file.
    ASSERT_TRUE(MergeMetadata(link, link, nullptr, &iptc));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask removes the file type from st_mode and leaves the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(RawIptc(path, "Iptc.Application2.ObjectName"), "Through the link");
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(ImageMetadata, RawContentIsNeverWritten)
{
    const QString dir = MakeTempFolder("raw");
    const QString path = MakeTiff(dir + "/camera.tif", 16, 16, COMPRESSION_NONE);
    // A DNG version tag makes the content count as camera raw even though the name still ends in
    // .tif. The plain TIFF at the end shows that the extension is not what decides.
    EditMetadata(path, [](Exiv2::Image &image) {
        Exiv2::Value::AutoPtr version = Exiv2::Value::create(Exiv2::unsignedByte);
        version->read("1 4 0 0");
        // Exiv2 stores a copy of the value, so version keeps its own and frees it at the end of
        // the lambda.
        image.exifData().add(Exiv2::ExifKey("Exif.Image.DNGVersion"), version.get());
    });
    // Taken after the tag was added, so the later comparison shows the effect of MergeMetadata
    // alone.
    const QByteArray before = ReadFile(path);
    EXPECT_TRUE(IsRawImageContent(path));
    TIptcData iptc;
    iptc.PutText(TIptcField::ObjectName, "never");
    QString error;
    EXPECT_FALSE(MergeMetadata(path, path, nullptr, &iptc, &error));
    EXPECT_TRUE(error.contains("raw")) << error.toStdString();
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_FALSE(IsRawImageContent(MakeTiff(dir + "/plain.tif", 16, 16, COMPRESSION_NONE)));
}

TEST(ImageMetadata, FailedWritesLeaveTheFileAlone)
{
    const QString dir = MakeTempFolder("iptc-fail");
    const QString bmp = dir + "/cannot.bmp";
    MakeImage(bmp, "BMP");
    const QString broken = dir + "/broken.jpg";
    // 30 bytes are enough to look like a JPEG at the start, but they do not hold a whole picture.
    WriteFile(broken, ReadFile(MakeImage(dir + "/whole.jpg", "JPG")).left(30));
    TIptcData iptc;
    iptc.PutText(TIptcField::ObjectName, "x");
    // Three different reasons to fail: a format for which the write is refused, a damaged file and
    // a missing one. Each must give an error text and leave the content as before.
    for (const QString &path : {bmp, broken, dir + "/missing.jpg"}) {
        const QByteArray before = ReadFile(path);
        QString error;
        EXPECT_FALSE(MergeMetadata(path, path, nullptr, &iptc, &error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(ReadFile(path), before);
    }
    // The three are cannot.bmp, broken.jpg and whole.jpg. A fourth would be a temporary file, or a
    // missing.jpg created by the failed write.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// Runs without root rights, so that the folder's permissions hold.
KV_TEST_CHILD(WriteIntoReadOnlyFolder)
{
    // The group has to change first, because after setuid the process no longer has the right to
    // change it. The result 2 tells the parent that the rights could not be dropped.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
        return 2;
    TIptcData iptc;
    iptc.PutText(TIptcField::ObjectName, "not allowed");
    QString error;
    // The result is turned round: a refused write is the wanted outcome and gives 0, and a write
    // that got through gives 1.
    return MergeMetadata(args.at(0), args.at(0), nullptr, &iptc, &error) ? 1 : 0;
}

TEST(ImageMetadata, ReadOnlyFolderFailsAndKeepsTheOriginal)
{
    const QString dir = MakeTempFolder("readonly");
    const QString path = MakeImage(dir + "/locked.jpg", "JPG");
    WriteCameraExif(path);
    const QByteArray before = ReadFile(path);
    // The file itself is writable by anyone: only the folder forbids new files,
    // and a writer that rewrote the file in place would get through.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    // The child may run as another user and must be able to pass through each folder above the
    // file. The climb ends at "/", the one path of length 1.
    for (QString folder = dir; folder.size() > 1; folder = QFileInfo(folder).path())
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    // Has to follow the loop, which starts with dir itself and would set it back to 0755.
    ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0555), 0);
    // The folder becomes writable again right after the child ends, before a skip or a failed
    // check can leave the test.
    const int result = RunChild("WriteIntoReadOnlyFolder", {path});
    ::chmod(QFile::encodeName(dir).constData(), 0755);
    if (result == 2)
        GTEST_SKIP() << "cannot drop root rights here";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(path), before);
    // One entry means that the child left no temporary file beside the picture.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(ImageMetadata, DamagedFilesFailTheRead)
{
    const QString dir = MakeTempFolder("damaged");
    const QString source = MakeImage(dir + "/source.jpg", "JPG");
    WriteCameraExif(source);
    TIptcData iptc;
    iptc.PutItem(TIptcField::Keyword, 0, "kept");
    // The source now holds EXIF and IPTC, so the cuts below run through both kinds of segment.
    ASSERT_TRUE(MergeMetadata(source, source, nullptr, &iptc));
    const QByteArray bytes = ReadFile(source);

    std::unique_ptr<TExifData> exif;
    std::unique_ptr<TIptcData> read;
    EXPECT_FALSE(GetImageFileMetadata(dir + "/missing.jpg", exif, read));
    EXPECT_FALSE(GetImageBufferMetadata(QByteArray(2000, '\0'), exif, read));
    EXPECT_FALSE(GetImageBufferMetadata(QByteArray(), exif, read));
    // Every cut through the metadata segments either reads or fails; none crashes.
    for (qsizetype n = 0; n < bytes.size(); n += 3) {
        // The return value is ignored on purpose, as either outcome is fine. What matters is that
        // a block which was handed out can be used without a crash.
        GetImageBufferMetadata(bytes.left(n), exif, read);
        if (exif) {
            QString text;
            exif->GetText(TExifField::Make, text);
            exif->Describe();
        }
    }
    // Overwritten lengths and offsets inside the EXIF segment.
    for (qsizetype at = 2; at < std::min<qsizetype>(bytes.size(), 400); ++at) {
        QByteArray copy = bytes;
        // Flips every bit of one byte, 0x10 to 0xEF for example, so the copy differs from the
        // original at each position tried.
        copy[at] = static_cast<char>(0xFF - static_cast<quint8>(copy[at]));
        if (GetImageBufferMetadata(copy, exif, read) && exif)
            exif->Describe();
    }
}

// Three threads read one file 100 times each, which would bring out state shared between calls.
TEST(ImageMetadata, TwoThreadsReadAtOnce)
{
    const QString dir = MakeTempFolder("threads");
    const QString path = MakeImage(dir + "/shared.jpg", "JPG");
    WriteCameraExif(path);
    EditMetadata(path, [](Exiv2::Image &image) {
        // XMP is included because Exiv2's XMP toolkit works with global state, which makes it the
        // likeliest place for readers to disturb each other.
        image.xmpData()["Xmp.dc.subject"] = "threads";
        image.iptcData()["Iptc.Application2.Keywords"] = "threads";
    });
    std::atomic<int> failures{0};
    auto reader = [&] {
        for (int i = 0; i < 100; ++i) {
            std::unique_ptr<TExifData> exif;
            std::unique_ptr<TIptcData> iptc;
            QString make;
            // The order of the tests matters: a failed read or a null block ends the expression
            // before exif is dereferenced. The thread only counts, and the one check follows after
            // the joins.
            if (!GetImageFileMetadata(path, exif, iptc) || !exif || !exif->GetText(TExifField::Make, make) ||
                make != "Lumenar" || exif->Describe().isEmpty())
                ++failures;
        }
    };
    // The lambda refers to path and failures on this stack, so all threads must be joined before
    // the test returns.
    std::thread a(reader), b(reader), c(reader);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(failures.load(), 0);
}

// Reading every field in one pass gives what each field's getter gives:
// texts decoded alike, lists in order, dates and times as stored.
TEST(ImageMetadata, AllIptcTextsAgreeWithTheFieldGetters)
{
    const QString dir = MakeTempFolder("iptc-all");
    const QString path = MakeImage(dir + "/photo.jpg", "JPG");
    // Keywords, by-lines and reference dates are repeated, and the city is in a single-byte set,
    // so order, duplicates and decoding are all put to the test.
    for (const auto &[key, bytes] : std::vector<std::pair<const char *, std::string>>{
             {"Iptc.Application2.City", "Malm\xF6"},
             {"Iptc.Application2.Keywords", "Sea"},
             {"Iptc.Application2.Keywords", "New York"},
             {"Iptc.Application2.Keywords", "Sea"},
             {"Iptc.Application2.Byline", "Ana Ruiz"},
             {"Iptc.Application2.Byline", "Ines Varga"},
             {"Iptc.Application2.Writer", "Ed"},
             {"Iptc.Application2.DateCreated", "20090603"},
             {"Iptc.Application2.TimeCreated", "124256+0200"},
             {"Iptc.Application2.ReferenceDate", "20010101"},
             {"Iptc.Application2.ReferenceDate", "20020202"},
         })
        AddRawIptc(path, key, bytes);
    std::unique_ptr<TExifData> exif;
    std::unique_ptr<TIptcData> iptc;
    ASSERT_TRUE(GetImageFileMetadata(path, exif, iptc));
    ASSERT_TRUE(iptc);

    const std::vector<QStringList> all = iptc->AllTexts();
    // The result has one entry per field, indexed by the enum value, with ReleaseTime as the last.
    // A field added behind it changes this number.
    ASSERT_EQ(all.size(), static_cast<size_t>(TIptcField::ReleaseTime) + 1);
    int filled = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        const auto field = static_cast<TIptcField>(i);
        QStringList expected;
        if (TIptcData::KindOf(field) == TIptcValueKind::List) {
            qint16 count = 0;
            iptc->GetCount(field, count);
            for (int n = 0; n < count; ++n) {
                QString item;
                if (iptc->GetItem(field, n, item))
                    expected << item;
            }
            EXPECT_EQ(all[i], expected) << TIptcData::NameOf(field);
        } else {
            QString text;
            if (iptc->GetText(field, text))
                expected << text;
            // A file may repeat a dataset that counts as a single text, as with the two reference
            // dates. GetText gives one text, so it is compared with no more than the first entry.
            EXPECT_EQ(all[i].mid(0, 1), expected) << TIptcData::NameOf(field);
        }
        filled += all[i].isEmpty() ? 0 : 1;
    }
    // Two readers that both found nothing would agree as well. Seven different datasets were
    // written, so at least seven fields must hold text.
    EXPECT_GE(filled, 7);
    EXPECT_EQ(all[static_cast<size_t>(TIptcField::City)], QStringList{QString::fromUtf8("Malmö")});
    EXPECT_EQ(all[static_cast<size_t>(TIptcField::Keyword)], QStringList({"Sea", "New York", "Sea"}));
    EXPECT_EQ(all[static_cast<size_t>(TIptcField::TimeCreated)], QStringList{"124256+0200"});

    // An object without any data still returns an entry for City, an empty list, so callers can
    // index by field without checking first.
    EXPECT_TRUE(TIptcData().AllTexts()[static_cast<size_t>(TIptcField::City)].isEmpty());
}
