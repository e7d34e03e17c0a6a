/*
 * Covers the IPTC text conversions, the handler that reads and writes single fields, and the image
 * info object that moves the blocks between file and memory. The usual path is to set a file name,
 * load, edit through the handler and save, then load again to see what reached the disk. Setters
 * change only the block in memory, so nothing is in the file before a save succeeds. Other tests
 * cover files that must stay byte for byte the same, and a handler working on a block it does not
 * own.
 */
#include "shared/ImageInfo.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <QDir>
#include <QLocale>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

TEST(IptcDateTime, Conversions)
{
    EXPECT_DOUBLE_EQ(IptcDateToDateTime("20090603"), DateTime::Encode(2009, 6, 3));
    // Empty text means no date and gives 0, while malformed text throws.
    EXPECT_DOUBLE_EQ(IptcDateToDateTime(""), 0);
    EXPECT_DOUBLE_EQ(IptcTimeToDateTime("124256"), (12 * 3600 + 42 * 60 + 56) / 86400.0);
    // The zone offset is checked for form but not applied: with or without +0200 the result is
    // 45776 seconds of the day.
    EXPECT_DOUBLE_EQ(IptcTimeToDateTime("124256+0200"), (12 * 3600 + 42 * 60 + 56) / 86400.0);
    EXPECT_DOUBLE_EQ(IptcTimeToDateTime(""), 0);
    // One text for each way to fail: seven digits, separators, month 13, 30 February and letters.
    for (const char *bad : {"2009060", "2009-06-03", "20091303", "20090230", "abcdefgh"})
        EXPECT_THROW(IptcDateToDateTime(bad), EConvertError) << bad;
    // Five digits, hour 25, minute 60 and colons in the text.
    for (const char *bad : {"12425", "250000", "126000", "12:42:56"})
        EXPECT_THROW(IptcTimeToDateTime(bad), EConvertError) << bad;
}

TEST(IPTCHandler, EditorFieldsRoundTripThroughTheFile)
{
    const QString dir = MakeTempFolder("iptc-handler");
    const QString path = MakeImage(dir + "/edit.jpg", "JPG");
    TImageInfo info;
    info.SetFileName(path);
    ASSERT_TRUE(info.LoadFromFile());
    // No IPTC record yet: an empty list, and an empty block to write into.
    EXPECT_TRUE(info.IptcHandler().Keyword().isEmpty());
    ASSERT_NE(info.IptcHandler().Block(), nullptr);

    // A reference into info, not a copy: the save below must find the edits in the block that info
    // itself holds.
    TIPTCHandler &iptc = info.IptcHandler();
    iptc.SetKeyword({"Beach", "Ærø", "夕焼け"});
    iptc.SetByLine({"Vava Ruvu", "Ana Ruiz"});
    iptc.SetCaption_Abstract("Sunset — from the pier");
    iptc.SetCopyrightNotice("© 2009 Ana Ruiz");
    iptc.SetObjectName("Pier");
    iptc.SetSubLocation("Nørrebro");
    iptc.SetImageOrientation("L");
    ASSERT_TRUE(info.SaveToFile());

    // A second object has nothing in memory from the first, so what it returns was read from the
    // file.
    TImageInfo again;
    again.SetFileName(path);
    ASSERT_TRUE(again.LoadFromFile());
    const TIPTCHandler &read = again.IptcHandler();
    EXPECT_EQ(read.Keyword(), QStringList({"Beach", "Ærø", "夕焼け"}));
    EXPECT_EQ(read.Keyword_Count(), 3);
    EXPECT_EQ(read.ByLine(), QStringList({"Vava Ruvu", "Ana Ruiz"}));
    EXPECT_EQ(read.Caption_Abstract(), "Sunset — from the pier");
    EXPECT_EQ(read.CopyrightNotice(), "© 2009 Ana Ruiz");
    EXPECT_EQ(read.ObjectName(), "Pier");
    EXPECT_EQ(read.SubLocation(), "Nørrebro");
    EXPECT_EQ(read.ImageOrientation(), "L");
    EXPECT_TRUE(read.AsString().contains("ObjectName=Pier"));

    // One by-line replaces the two; an empty caption clears it.
    again.IptcHandler().SetByLine({"Solo"});
    again.IptcHandler().SetCaption_Abstract("");
    ASSERT_TRUE(again.SaveToFile());
    TImageInfo third;
    third.SetFileName(path);
    ASSERT_TRUE(third.LoadFromFile());
    EXPECT_EQ(third.IptcHandler().ByLine(), QStringList({"Solo"}));
    EXPECT_TRUE(third.IptcHandler().Caption_Abstract().isEmpty());
    // The keywords were not set this time, so the save must have carried them over from the loaded
    // block.
    EXPECT_EQ(third.IptcHandler().Keyword().size(), 3);
}

TEST(IPTCHandler, DatesTimesAndReferenceDates)
{
    const QString dir = MakeTempFolder("iptc-dates");
    const QString path = MakeImage(dir + "/dated.jpg", "JPG");
    // The values go into the file without the handler's setters, which allows a damaged date such
    // as 2009XX03.
    AddRawIptc(path, "Iptc.Application2.DateCreated", "20090603");
    AddRawIptc(path, "Iptc.Application2.TimeCreated", "124256+0200");
    AddRawIptc(path, "Iptc.Application2.ReferenceDate", "20080115");
    AddRawIptc(path, "Iptc.Application2.ReleaseDate", "2009XX03");
    TImageInfo info;
    info.SetFileName(path);
    ASSERT_TRUE(info.LoadFromFile());
    const TIPTCHandler &iptc = info.IptcHandler();
    EXPECT_DOUBLE_EQ(iptc.DateCreated(), DateTime::Encode(2009, 6, 3));
    EXPECT_DOUBLE_EQ(iptc.TimeCreated(), (12 * 3600 + 42 * 60 + 56) / 86400.0);
    // Reference dates come back as display text in the system's short format, so the expected text
    // is built from the same locale and the test holds on any machine.
    EXPECT_EQ(iptc.ReferenceDate(),
              QStringList({QLocale::system().toString(QDate(2008, 1, 15), QLocale::ShortFormat)}));
    EXPECT_EQ(iptc.ReleaseDate(), 0.0) << "a damaged date reads as no date";
    EXPECT_EQ(iptc.ExpirationDate(), 0.0);
    EXPECT_TRUE(iptc.ExtendedRecord().isEmpty());
    EXPECT_EQ(iptc.ExtendedRecord_Count(), 0);
}

TEST(IPTCHandler, LentBlockStaysTheCallers)
{
    // The test owns this block and the handler only borrows it. Had the handler freed it at the
    // end of the inner scope, the GetText below would read freed memory.
    auto block = std::make_unique<TIptcData>();
    block->PutText(TIptcField::City, "Lund");
    {
        TIPTCHandler handler;
        handler.Lend(block.get());
        EXPECT_EQ(handler.City(), "Lund");
    }
    QString city;
    EXPECT_TRUE(block->GetText(TIptcField::City, city));
    // Without a block, reading gives empty results and setting does nothing, so callers need no
    // check of their own.
    TIPTCHandler empty;
    EXPECT_TRUE(empty.City().isEmpty());
    EXPECT_TRUE(empty.Keyword().isEmpty());
    empty.SetKeyword({"ignored"});
    EXPECT_EQ(empty.Keyword_Count(), 0);
}

TEST(ImageInfo, LoadingAnotherFileReplacesTheBlocks)
{
    const QString dir = MakeTempFolder("imageinfo-reload");
    const QString first = MakeImage(dir + "/first.jpg", "JPG");
    AddRawIptc(first, "Iptc.Application2.Keywords", "first");
    const QString broken = dir + "/broken.jpg";
    // The extension promises a JPEG, but the content is 64 equal bytes that no reader accepts.
    WriteFile(broken, QByteArray(64, '\x01'));
    const QByteArray brokenBytes = ReadFile(broken);

    TImageInfo info;
    info.SetFileName(first);
    ASSERT_TRUE(info.LoadFromFile());
    EXPECT_EQ(info.IptcHandler().Keyword(), QStringList({"first"}));
    // An unreadable file drops the first file's blocks, so nothing of it can be
    // written into the second.
    info.SetFileName(broken);
    EXPECT_FALSE(info.IsSupported());
    EXPECT_FALSE(info.LoadFromFile());
    EXPECT_EQ(info.IptcHandler().Block(), nullptr);
    EXPECT_TRUE(info.IptcHandler().Keyword().isEmpty());
    // With no blocks loaded the save has to fail before it touches the file, which the byte
    // comparison proves.
    QString error;
    EXPECT_FALSE(info.SaveToFile(&error));
    EXPECT_EQ(ReadFile(broken), brokenBytes);
}

TEST(ImageInfo, RawFilesAreNeverWritten)
{
    const QString dir = MakeTempFolder("imageinfo-raw");
    // A picture under a raw camera's extension: readable, never written.
    const QString path = dir + "/DSC_0001.NEF";
    ASSERT_TRUE(QFile::rename(MakeImage(dir + "/tmp.jpg", "JPG"), path));
    const QByteArray before = ReadFile(path);
    TImageInfo info;
    info.SetFileName(path);
    ASSERT_TRUE(info.LoadFromFile());
    // The edit in memory is accepted. The refusal comes only when saving, with a reason in the
    // error text.
    info.IptcHandler().SetKeyword({"never"});
    QString error;
    EXPECT_FALSE(info.SaveToFile(&error));
    EXPECT_TRUE(error.contains("raw"));
    EXPECT_EQ(ReadFile(path), before);
    // Still a single entry, hidden ones included: the refused save left no temporary or side file
    // behind.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A plain TIFF shares its extension with two cameras' raws and is written.
    const QString tiff = MakeTiff(dir + "/scan.tif", 16, 16, COMPRESSION_LZW);
    // The same object goes on with a writable file, so the refusal must not stick to it.
    info.SetFileName(tiff);
    ASSERT_TRUE(info.LoadFromFile());
    info.IptcHandler().SetKeyword({"scan"});
    EXPECT_TRUE(info.SaveToFile());
    // Loading again replaces the edited block, so the keyword checked next comes from the file.
    info.LoadFromFile();
    EXPECT_EQ(info.IptcHandler().Keyword(), QStringList({"scan"}));
}

TEST(ImageInfo, PngTakesIptcToo)
{
    const QString dir = MakeTempFolder("imageinfo-png");
    const QString path = MakeImage(dir + "/web.png", "PNG");
    TImageInfo info;
    info.SetFileName(path);
    ASSERT_TRUE(info.LoadFromFile());
    info.IptcHandler().SetKeyword({"web"});
    ASSERT_TRUE(info.SaveToFile());
    ASSERT_TRUE(info.LoadFromFile());
    EXPECT_EQ(info.IptcHandler().Keyword(), QStringList({"web"}));
    // The picture still reports its width after the metadata was rewritten.
    EXPECT_EQ(info.InfoHandler().Width(), 64u);
}
