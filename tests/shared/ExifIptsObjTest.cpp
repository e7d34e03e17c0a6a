/*
 * Checks the rows that TExifIptsObj builds about a picture: file facts in MainList, camera data in
 * ExifList and captions in IptcList, with RowKey and RowValue taking a row apart. Most tests write
 * a JPEG, add metadata, and load it through LoadFile, which sets the options and the name before
 * Load fills the lists. The formatting helpers and the decoder for Exif user comments are also
 * called directly. Expected dates and times come from QLocale at run time, so the results do not
 * hang on the language of the machine.
 */
#include "shared/ExifIptsObj.h"
#include "platform/image/ImageFileInfo.h"
#include "shared/ExifUserComment.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <QFile>
#include <QLocale>

#include <ctime>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Returns the value of the first row with the key. The marker for a missing row keeps it apart
// from a row whose value is empty.
QString ValueOf(const QStringList &rows, const QString &key)
{
    for (const QString &row : rows)
        if (RowKey(row) == key)
            return RowValue(row);
    return QStringLiteral("<none>");
}

// Order and repeated keys are kept, so comparing the result also checks the order of the rows.
QStringList KeysOf(const QStringList &rows)
{
    QStringList keys;
    for (const QString &row : rows)
        keys << RowKey(row);
    return keys;
}

// Works through the sets in the order given; naming a key twice is how the tests store a repeated
// field.
void AddIptc(const QString &path, const std::vector<std::pair<const char *, std::string>> &sets)
{
    for (const auto &[key, bytes] : sets)
        AddRawIptc(path, key, bytes);
}

// All Exif rows are switched on here, so a test about the shortened list has to set up its own
// object.
TExifIptsObj LoadFile(const QString &path)
{
    TExifIptsObj obj;
    obj.SetShowAllExif(true);
    obj.SetFileName(path);
    obj.Load();
    return obj;
}

// The bytes of a literal without its closing zero, so embedded zeros count.
template <size_t N> QByteArray Bytes(const char (&literal)[N])
{
    return QByteArray(literal, N - 1);
}

} // namespace

TEST(InfoTexts, NumberFormats)
{
    // Units change at 1000, not 1024, and Mb is the largest one, so five thousand million bytes
    // give 5000.0Mb. One decimal is kept by rounding: 1049 gives 1.0Kb and 1051 gives 1.1Kb.
    struct
    {
        qint64 Size;
        const char *Text;
    } sizes[] = {{0, "0b"},          {512, "512b"},           {999, "999b"},       {1000, "1.0Kb"},
                 {1049, "1.0Kb"},    {1051, "1.1Kb"},         {999949, "999.9Kb"}, {1000000, "1.0Mb"},
                 {2450000, "2.5Mb"}, {5000000000, "5000.0Mb"}};
    for (const auto &c : sizes)
        EXPECT_EQ(FileSizeText(c.Size), c.Text) << c.Size;

    // Megapixels are width times height over a million. The ratio is reduced and names the longer
    // side first: 3000 by 4500 divides by 1500 to 2:3 and shows as 3:2. A square shows no ratio.
    EXPECT_EQ(ResolutionText(4000, 3000), "4000x3000 (12.0Mp, 4:3)");
    EXPECT_EQ(ResolutionText(3000, 4500), "3000x4500 (13.5Mp, 3:2)");
    EXPECT_EQ(ResolutionText(1920, 1080), "1920x1080 (2.1Mp, 16:9)");
    EXPECT_EQ(ResolutionText(1000, 1000), "1000x1000 (1.0Mp)");
    EXPECT_EQ(ResolutionText(64, 48), "64x48 (0.0Mp, 4:3)");
    EXPECT_EQ(AspectText(0, 10), "");
    // The sizes match 300 pixels per inch: 4000 / 300 = 13.3 inches, and times 2.54 that is 33.9
    // centimetres.
    EXPECT_EQ(PrintSizeText(4000, 3000), "13.3x10.0in / 33.9x25.4");
    EXPECT_EQ(ColorDepthText(24), "24/8");
    EXPECT_EQ(ColorDepthText(8), "8/2");
    EXPECT_EQ(FileTypeText(ifJPG, ""), "JPG");
    // Tabs and line ends are taken off the compression text before it goes into the brackets.
    EXPECT_EQ(FileTypeText(ifTIFF_LZW, "\tLZW\r\n"), "TIFF_LZW (LZW)");
    EXPECT_EQ(FileTypeText(30, "x"), "unknown (x)");
    EXPECT_EQ(FileTypeText(200, ""), "unknown");
}

TEST(InfoTexts, IptcWritableFormats)
{
    // Each code from 0 to 79 is tried, so a format that slips into the writable set shows up as
    // well as one that drops out.
    for (int code = 0; code < 80; ++code) {
        const bool expected = code == 4 || code == 5 || (code >= 18 && code <= 28) || code == 54 || code == 56;
        EXPECT_EQ(IsIptcWritableFormat(code), expected) << code;
    }
}

TEST(InfoTexts, CommaTextQuotesWhatWouldSplit)
{
    // An empty item is written as a pair of quotes. Otherwise a list holding just that item would
    // look the same as an empty list.
    EXPECT_EQ(CommaText({}), "");
    EXPECT_EQ(CommaText({"Beach", "Ærø"}), "Beach,Ærø");
    EXPECT_EQ(CommaText({"New York", "a,b", "say \"hi\"", ""}), "\"New York\",\"a,b\",\"say \"\"hi\"\"\",\"\"");
}

// One table over generated files of each kind the lists treat differently.
TEST(ExifIptsObj, ListsOfGeneratedFiles)
{
    const QString dir = MakeTempFolder("exif-ipts");
    const QString camera = dir + "/camera.jpg";
    WriteTestFile(camera, MakeJpeg(64, 48));
    WriteCameraExif(camera);
    // Some sets are here to be left out: an urgency of 0 and a city of blanks get no row. The
    // others are expected in alphabetical order of their keys, not in the order they are added.
    AddIptc(camera, {{"Iptc.Application2.ObjectName", "Pier"},
                     {"Iptc.Application2.Keywords", "Beach"},
                     {"Iptc.Application2.Keywords", "New York"},
                     {"Iptc.Application2.Byline", "Ana Ruiz"},
                     {"Iptc.Application2.Byline", "Ines Varga"},
                     {"Iptc.Application2.Urgency", "0"},
                     {"Iptc.Application2.City", "   "},
                     {"Iptc.Application2.DateCreated", "20090603"}});
    const QString plain = MakeImage(dir + "/plain.jpg", "JPG", 40, 30);
    const QString png = MakeImage(dir + "/flat.png", "PNG", 40, 30);
    const QString tiff = MakeTiff(dir + "/scan.tif", 30, 20, 5 /* LZW */);
    // The name promises a JPEG but the content is text, so loading has to fail on what the file
    // holds.
    const QString text = dir + "/notes.jpg";
    WriteTestFile(text, "not a picture at all");

    struct
    {
        QString Path;
        const char *Type;
        bool Writable;
        bool HasExif;
        QStringList Iptc;
    } cases[] = {
        {camera, "JPG", true, true, {"IPTC_ByLine", "IPTC_DateCreated", "IPTC_Keywords", "IPTC_ObjectName"}},
        {plain, "JPG", true, false, {}},
        {png, "PNG", false, false, {}},
        {tiff, "TIFF_LZW", true, false, {}},
    };
    for (const auto &c : cases) {
        // Adds the path to the failure messages of this round, since the checks below do not name
        // the file themselves.
        SCOPED_TRACE(c.Path.toStdString());
        const TExifIptsObj obj = LoadFile(c.Path);
        // The main list has the same keys in the same order for each of these formats. A mismatch
        // ends the whole test, since the values below are looked up by those keys.
        ASSERT_EQ(KeysOf(obj.MainList()), TExifIptsObj::MainKeys());
        EXPECT_EQ(ValueOf(obj.MainList(), "ALS_FILE_NAME"), QFileInfo(c.Path).fileName());
        EXPECT_EQ(ValueOf(obj.MainList(), "ALS_PATH"), dir + "/");
        EXPECT_EQ(ValueOf(obj.MainList(), "ALS_FILE_TYPE"), c.Type);
        EXPECT_EQ(ValueOf(obj.MainList(), "FILE_SIZE"), FileSizeText(QFileInfo(c.Path).size()));
        EXPECT_EQ(ValueOf(obj.MainList(), "FILE_COLOR_PROFILE"), "Not embedded");
        EXPECT_EQ(obj.IptcWritable(), c.Writable);
        EXPECT_EQ(!obj.ExifList().isEmpty(), c.HasExif);
        EXPECT_EQ(KeysOf(obj.IptcList()), c.Iptc);
    }

    const TExifIptsObj cam = LoadFile(camera);
    EXPECT_EQ(ValueOf(cam.MainList(), "FILE_RESOLUTION"), "64x48 (0.0Mp, 4:3)");
    EXPECT_EQ(ValueOf(cam.MainList(), "ALS_COLOR_DEPTH"), "24/8");
    // Preferred rows first, in their order, each key prefixed.
    const QStringList exifKeys = KeysOf(cam.ExifList());
    ASSERT_GE(exifKeys.size(), 5);
    EXPECT_EQ(exifKeys.mid(0, 4), QStringList({"EXIF_Make", "EXIF_Model", "EXIF_ISO Speed", "EXIF_Flash"}));
    EXPECT_EQ(ValueOf(cam.ExifList(), "EXIF_Make"), "Lumenar");
    EXPECT_EQ(ValueOf(cam.ExifList(), "EXIF_User Comment"), "Left the tripod at home");
    EXPECT_LT(exifKeys.indexOf("EXIF_Artist"), exifKeys.indexOf("EXIF_Orientation"));
    EXPECT_EQ(exifKeys.indexOf("EXIF_User Comment"), exifKeys.indexOf("EXIF_User Comment Size") + 1);
    // Repeated keywords become one comma text, with New York quoted for its blank. Repeated
    // bylines are joined by line breaks instead.
    EXPECT_EQ(ValueOf(cam.IptcList(), "IPTC_Keywords"), "Beach,\"New York\"");
    EXPECT_EQ(ValueOf(cam.IptcList(), "IPTC_ByLine"), "Ana Ruiz\nInes Varga");
    EXPECT_EQ(ValueOf(cam.IptcList(), "IPTC_DateCreated"),
              QLocale::system().toString(QDate(2009, 6, 3), QLocale::ShortFormat));

    // Without ShowAllExif only the preferred rows stay.
    TExifIptsObj cut;
    cut.SetFileName(camera);
    cut.Load();
    // The preferred names are listed without the prefix, so mid(5) cuts off "EXIF_" before the
    // lookup.
    for (const QString &key : KeysOf(cut.ExifList()))
        EXPECT_TRUE(TExifIptsObj::PreferredExifRows().contains(key.mid(5))) << key.toStdString();

    // Missing and unreadable files give empty lists.
    for (const QString &path : {QString(dir + "/gone.jpg"), text, dir}) {
        const TExifIptsObj none = LoadFile(path);
        EXPECT_TRUE(none.MainList().isEmpty() && none.ExifList().isEmpty() && none.IptcList().isEmpty());
        EXPECT_FALSE(none.IptcWritable());
    }
}

TEST(ExifIptsObj, TimesShowAloneAndDamagedValuesShowAsStored)
{
    const QString path = MakeTempFolder("exif-ipts") + "/times.jpg";
    WriteTestFile(path, MakeJpeg(32, 24));
    // The offset +0200 is not applied, so the time shows as 12:42:56. In 20091345 the month is 13
    // and the day 45, which is no date, so the stored digits are shown.
    AddIptc(path, {{"Iptc.Application2.TimeCreated", "124256+0200"},
                   {"Iptc.Application2.ReleaseTime", "000000+0000"},
                   {"Iptc.Application2.ReleaseDate", "2009"},
                   {"Iptc.Application2.ExpirationDate", "20091345"},
                   {"Iptc.Application2.Headline", "Still here"}});
    const TExifIptsObj obj = LoadFile(path);
    const QString time = ValueOf(obj.IptcList(), "IPTC_TimeCreated");
    EXPECT_EQ(time, QLocale::system().toString(QTime(12, 42, 56), QLocale::LongFormat).trimmed());
    // A time alone is a date-time on day 0, which lies in 1899, so that year would appear if the
    // date part were formatted too.
    EXPECT_FALSE(time.contains("1899")) << time.toStdString();
    // Midnight is the date-time 0, which the list leaves out.
    EXPECT_EQ(ValueOf(obj.IptcList(), "IPTC_ReleaseTime"), "<none>");
    // A damaged date costs only its own row.
    EXPECT_EQ(ValueOf(obj.IptcList(), "IPTC_ExpirationDate"), "20091345");
    EXPECT_EQ(ValueOf(obj.IptcList(), "IPTC_Headline"), "Still here");
}

TEST(ExifIptsObj, UserCommentRowFollowsItsSize)
{
    const QString path = MakeTempFolder("exif-ipts") + "/comment.jpg";
    WriteTestFile(path, MakeJpeg(32, 24));
    EditMetadata(path, [](Exiv2::Image &image) {
        image.exifData()["Exif.Image.Make"] = "Lumenar";
        // Exiv2 takes "charset=Unicode" as the encoding to store the comment in and not as part of
        // its text, so the row shows only the words behind it.
        image.exifData()["Exif.Photo.UserComment"] = "charset=Unicode Grüße aus Köln";
    });
    const TExifIptsObj obj = LoadFile(path);
    EXPECT_EQ(ValueOf(obj.ExifList(), "EXIF_User Comment"), "Grüße aus Köln");

    // A size that is no number keeps its row and gets no comment.
    const QStringList rows = TExifIptsObj::ExifRows({"Make: Lumenar", "User Comment Size: lots"}, nullptr, true);
    EXPECT_EQ(rows, QStringList({"EXIF_Make=Lumenar", "EXIF_User Comment Size=lots"}));
    // Tabs go, the first colon splits, values are trimmed.
    EXPECT_EQ(TExifIptsObj::ExifRows({"Date Time:\t2009:06:03 12:42:56 "}, nullptr, true),
              QStringList({"EXIF_Date Time=2009:06:03 12:42:56"}));
}

TEST(ExifUserComment, DecodedByItsCharacterSet)
{
    // Some literals are split in two because a hex escape swallows each hex digit that follows:
    // "\xdf" with an e right behind it would be read as \xdfe.
    struct
    {
        // The block starts with eight bytes that name the character set, filled up with zeros, and
        // the text follows. Text ends at its first zero character, so what lies behind it is
        // dropped, and blanks at the end go too. Eight zero bytes name no set, and the text is
        // still read.
        QByteArray Raw;
        // The byte order matters for UNICODE only, where 30 53 in big-endian order is U+3053. A
        // byte order mark in the text overrules it: FF FE reads as little-endian although the flag
        // says big.
        bool BigEndian;
        // Without a known set in front the bytes are read from the very start up to the first
        // zero. So "Odd", too short for a set name, comes back whole, and XYZ gives its own name
        // and not the tail.
        QString Text;
    } cases[] = {
        {Bytes("ASCII\0\0\0Left at home   "), false, "Left at home"},
        {Bytes("ASCII\0\0\0Grüße\0junk"), false, "Grüße"},
        {Bytes("ASCII\0\0\0Gr\xfc\xdf"
               "e"),
         false, "Grüße"}, // Windows-1252
        {Bytes("UNICODE\0H\0i\0!\0\0\0x\0"), false, "Hi!"},
        {Bytes("UNICODE\0\0H\0i"), true, "Hi"},
        // A writer that ignored the block's byte order: the zeros tell.
        {Bytes("UNICODE\0\0H\0i"), false, "Hi"},
        {Bytes("UNICODE\0\xff\xfe"
               "A\0"),
         true, "A"},
        {Bytes("UNICODE\0\x30\x53\x30\x93"), true, "こん"},
        {Bytes("JIS\0\0\0\0\0\x24\x33\x24\x73"), false, "こん"},
        {Bytes("JIS\0\0\0\0\0\x1b$B\x24\x33\x24\x73\x1b(B"), false, "こん"},
        {Bytes("\0\0\0\0\0\0\0\0Note"), false, "Note"},
        {Bytes("\0\0\0\0\0\0\0\0        "), false, ""},
        {Bytes("Odd"), false, "Odd"},
        {Bytes("XYZ\0\0\0\0\0tail"), false, "XYZ"},
        {QByteArray(), false, ""},
    };
    // The bytes are printed as hex since they hold zeros and control characters.
    for (const auto &c : cases)
        EXPECT_EQ(DecodeExifUserComment(c.Raw, c.BigEndian), c.Text) << c.Raw.toHex().toStdString();
}

// A day whose midnight the clocks skip (summer time began at 00:00 there)
// still shows as that day alone: the date is a calendar date, not an instant.
TEST(ExifIptsObj, DateOnADayWithoutMidnightShowsAsTheDate)
{
    const QString path = MakeTempFolder("exif-ipts") + "/skipped-midnight.jpg";
    WriteTestFile(path, MakeJpeg(32, 24));
    // The second date is an ordinary day in the same zone, to compare with the one whose midnight
    // is skipped.
    AddIptc(path, {{"Iptc.Application2.DateCreated", "20181104"}, {"Iptc.Application2.ReleaseDate", "20180603"}});
    // The environment belongs to the whole process, so the zone must be put back. An unset
    // variable and an empty one both read as empty bytes, hence the separate flag.
    const QByteArray saved = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "America/Sao_Paulo");
    // Makes the C library read the zone again, as a changed variable alone may go unnoticed. The
    // same is needed after the old value is back.
    tzset();
    // Only the load runs in the changed zone. No check stands between the change and its undoing,
    // so a failing one cannot leave the zone behind for other tests.
    const TExifIptsObj obj = LoadFile(path);
    if (hadZone)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
    tzset();
    EXPECT_EQ(ValueOf(obj.IptcList(), "IPTC_DateCreated"),
              QLocale::system().toString(QDate(2018, 11, 4), QLocale::ShortFormat));
    EXPECT_EQ(ValueOf(obj.IptcList(), "IPTC_ReleaseDate"),
              QLocale::system().toString(QDate(2018, 6, 3), QLocale::ShortFormat));
}
