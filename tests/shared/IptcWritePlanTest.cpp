/*
 * Checks how a write plan turns the values a dialog showed and the values it ended with into
 * changes in files on disk. Tagged JPEGs are built first, a plan is made for one of the modes
 * replace, changed only or merge, WriteAll runs it over the files, and each file is loaded again
 * for comparison. One result object collects the written count and the failed paths across the
 * whole run, and the last test checks the message built from it.
 */
#include "shared/IptcWritePlan.h"
#include "shared/ImageInfo.h"
#include "shared/IptcWriteResult.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// A JPEG with the given fields in its IPTC record.
QString MakeTagged(const QString &path, const TIptcEditFields &fields)
{
    MakeImage(path, "JPG");
    TImageInfo info;
    info.SetFileName(path);
    // Failures are reported with EXPECT because ASSERT returns without a value and so cannot be
    // used in a function that returns one.
    EXPECT_TRUE(info.LoadFromFile());
    TIPTCHandler &iptc = info.IptcHandler();
    // The creator field is one text for a list of entries; TextToByLine splits it at commas that
    // stand outside quotes.
    iptc.SetByLine(TextToByLine(fields.Creator));
    iptc.SetCaption_Abstract(fields.Caption);
    iptc.SetCopyrightNotice(fields.Copyright);
    iptc.SetObjectName(fields.Title);
    iptc.SetSubLocation(fields.Location);
    iptc.SetKeyword(fields.Keywords);
    EXPECT_TRUE(info.SaveToFile());
    return path;
}

TIptcEditFields Read(const QString &path)
{
    // A fresh TImageInfo is loaded for each call, so the values compared come from the disk and
    // not from the object that wrote them.
    TImageInfo info;
    info.SetFileName(path);
    EXPECT_TRUE(info.LoadFromFile()) << path.toStdString();
    return TIptcEditFields::FromHandler(info.IptcHandler());
}

TIptcEditFields Fields(const QString &creator, const QString &caption, const QString &title,
                       const QStringList &keywords, const QString &copyright = {}, const QString &location = {})
{
    return {creator, caption, copyright, title, location, keywords};
}

// Writes every file as the editor's OK or the importer's loop does.
TIptcWriteResult WriteAll(const TIptcWritePlan &plan, const QStringList &files)
{
    TIptcWriteResult result;
    // One TImageInfo serves all files in turn, so nothing loaded from one file may show up in the
    // next.
    TImageInfo info;
    for (const QString &file : files)
        plan.WriteFile(file, info, result);
    return result;
}

} // namespace

TEST(IptcWritePlan, OneFileGetsExactlyTheDialogsValues)
{
    const QString dir = MakeTempFolder("iptc-plan-one");
    const TIptcEditFields old = Fields("Ana,Bo,Cy", "Old caption", "Old title", {"Beach", "Sea"}, "(c) Ana", "Pier");
    const QString file = MakeTagged(dir + "/one.jpg", old);

    TIptcEditFields edited = Fields("Vava Ruvu", "New caption", "", {"Sun"}, "(c) Vava", "");
    // The creator text differs from the shown one, so it is stored as a single entry. Splitting
    // applies only to a text left as it was shown, which the next test covers.
    const TIptcWriteResult result = WriteAll(TIptcWritePlan(wmReplace, Read(file), edited), {file});
    EXPECT_EQ(result.WrittenCount(), 1);
    EXPECT_FALSE(result.HasFailures());
    const TIptcEditFields now = Read(file);
    EXPECT_EQ(TextToByLine(now.Creator), QStringList({"Vava Ruvu"})) << "typed text is one entry, blank included";
    EXPECT_EQ(now.Caption, "New caption");
    EXPECT_EQ(now.Copyright, "(c) Vava");
    EXPECT_EQ(now.Title, "") << "an empty field clears";
    EXPECT_EQ(now.Location, "");
    EXPECT_EQ(now.Keywords, QStringList({"Sun"}));
}

TEST(IptcWritePlan, UneditedCreatorKeepsItsEntriesAcrossRepeatedOks)
{
    const QString dir = MakeTempFolder("iptc-plan-repeat");
    // The quotes protect the comma inside the first entry, so the text holds three entries and not
    // four.
    const QString file = MakeTagged(dir + "/byline.jpg", Fields("\"Ruiz, Ana\",\"Vava Ruvu\",Bo", "c", "t", {"k"}));
    const QStringList entries{"Ruiz, Ana", "Vava Ruvu", "Bo"};
    ASSERT_EQ(TextToByLine(Read(file).Creator), entries);
    // Each round reads what the round before wrote, so damage would add up. If the unchanged text
    // were taken as typed text, the three entries would become one after the first round.
    for (int ok = 0; ok < 3; ++ok) {
        const TIptcEditFields shown = Read(file);
        WriteAll(TIptcWritePlan(wmReplace, shown, shown), {file});
    }
    EXPECT_EQ(TextToByLine(Read(file).Creator), entries);
}

TEST(IptcWritePlan, SeveralFilesGetOnlyTheChangedFields)
{
    const QString dir = MakeTempFolder("iptc-plan-several");
    // The second file shares only Sea with the first and the third is empty, so writing the first
    // file's whole keyword list to all of them would show.
    const QStringList files{
        MakeTagged(dir + "/a.jpg", Fields("Ana", "Caption A", "Title A", {"Beach", "Sea"}, "(c) A", "Pier")),
        MakeTagged(dir + "/b.jpg", Fields("Bo", "Caption B", "Title B", {"Mountain", "Sea"}, "(c) B", "")),
        MakeTagged(dir + "/c.jpg", Fields("", "", "", {})),
    };
    // The dialog shows the first file; the user changes the title, removes
    // Sea and adds Sun; the other fields are left as shown.
    const TIptcEditFields shown = Read(files[0]);
    TIptcEditFields edited = shown;
    edited.Title = "Holiday";
    // Measured against the shown Beach and Sea, this removes Sea and adds Sun. Applied to Mountain
    // and Sea it gives Mountain and Sun; applied to the empty list it gives Sun. Beach was not
    // changed, so it is not added to the other files.
    edited.Keywords = {"Beach", "Sun"};
    const TIptcWritePlan plan(wmChangedOnly, shown, edited);
    EXPECT_TRUE(plan.Changed(efTitle));
    EXPECT_TRUE(plan.Changed(efKeywords));
    EXPECT_FALSE(plan.Changed(efCaption));
    EXPECT_FALSE(plan.Changed(efCreator));

    const TIptcWriteResult result = WriteAll(plan, files);
    EXPECT_EQ(result.WrittenCount(), 3);
    EXPECT_FALSE(result.HasFailures());
    // The title is left out of the table because every file gets the same new one.
    const struct
    {
        QString creator, caption, copyright, location;
        QStringList keywords;
    } expected[] = {
        {"Ana", "Caption A", "(c) A", "Pier", {"Beach", "Sun"}},
        {"Bo", "Caption B", "(c) B", "", {"Mountain", "Sun"}},
        {"", "", "", "", {"Sun"}},
    };
    for (int i = 0; i < 3; ++i) {
        const TIptcEditFields now = Read(files[i]);
        EXPECT_EQ(now.Title, "Holiday") << i;
        EXPECT_EQ(now.Creator, expected[i].creator) << i;
        EXPECT_EQ(now.Caption, expected[i].caption) << i;
        EXPECT_EQ(now.Copyright, expected[i].copyright) << i;
        EXPECT_EQ(now.Location, expected[i].location) << i;
        EXPECT_EQ(now.Keywords, expected[i].keywords) << i;
    }
}

TEST(IptcWritePlan, SeveralFilesAndAClearedFieldClearItEverywhere)
{
    const QString dir = MakeTempFolder("iptc-plan-clear");
    const QStringList files{MakeTagged(dir + "/a.jpg", Fields("Ana", "Caption A", "Title A", {"Beach"})),
                            MakeTagged(dir + "/b.jpg", Fields("Bo", "Caption B", "Title B", {"Sea"}))};
    const TIptcEditFields shown = Read(files[0]);
    TIptcEditFields edited = shown;
    // An emptied field differs from what was shown, so it counts as a change and clears every
    // file. In merge mode an empty field means keep instead.
    edited.Caption.clear();
    edited.Creator = "Vava Ruvu";
    WriteAll(TIptcWritePlan(wmChangedOnly, shown, edited), files);
    for (const QString &file : files) {
        const TIptcEditFields now = Read(file);
        EXPECT_EQ(now.Caption, "");
        EXPECT_EQ(TextToByLine(now.Creator), QStringList({"Vava Ruvu"}));
    }
    // These differ from the first file's values, so they prove that unchanged fields shown in the
    // dialog were not copied over.
    EXPECT_EQ(Read(files[1]).Title, "Title B");
    EXPECT_EQ(Read(files[1]).Keywords, QStringList({"Sea"}));
}

TEST(IptcWritePlan, SeveralFilesWithoutChangesAreNotRewritten)
{
    const QString dir = MakeTempFolder("iptc-plan-nochange");
    const QStringList files{MakeTagged(dir + "/a.jpg", Fields("Ana", "A", "T", {"Beach"})),
                            MakeTagged(dir + "/b.jpg", Fields("Bo", "B", "U", {"Sea"}))};
    // The second file is compared byte by byte: even saving it again with equal tags could alter
    // it, and the shown values belong to the first file.
    const QByteArray before = ReadTestFile(files[1]);
    const TIptcEditFields shown = Read(files[0]);
    const TIptcWriteResult result = WriteAll(TIptcWritePlan(wmChangedOnly, shown, shown), files);
    EXPECT_FALSE(result.HasFailures());
    EXPECT_EQ(ReadTestFile(files[1]), before);
}

TEST(IptcWritePlan, ImporterMergesIntoWhatEachFileHas)
{
    const QString dir = MakeTempFolder("iptc-plan-merge");
    // These two files stay as patterns; every case below works on fresh copies of them.
    const QString tagged = MakeTagged(dir + "/tagged.jpg", Fields("Ana", "Old caption", "Old title", {"Beach"}));
    const QString bare = MakeTagged(dir + "/bare.jpg", Fields("", "", "", {}));
    // Each row gives the dialog's input, then the result for the tagged file and for the bare one.
    // Keywords merge without regard to case: beach is already present as Beach and keeps the
    // file's spelling, but is added as typed to the bare file, and the blank keyword is dropped. A
    // creator containing blanks reads back in quotes, hence the escaped ones.
    const struct
    {
        const char *name;
        TIptcEditFields dialog;
        TIptcEditFields tagged, bare;
    } cases[] = {
        {"empty fields keep the file's values", Fields("", "", "", {"beach", "Sun", "  "}),
         Fields("Ana", "Old caption", "Old title", {"Beach", "Sun"}), Fields("", "", "", {"beach", "Sun"})},
        {"texts replace, creator set", Fields("Vava Ruvu", "New caption", "New title", {}),
         Fields("\"Vava Ruvu\"", "New caption", "New title", {"Beach"}),
         Fields("\"Vava Ruvu\"", "New caption", "New title", {})},
        {"blank creator keeps the file's", Fields("   ", "", "", {}),
         Fields("Ana", "Old caption", "Old title", {"Beach"}), Fields("\"   \"", "", "", {})},
    };
    for (const auto &c : cases) {
        const QString a = dir + "/a.jpg", b = dir + "/b.jpg";
        // QFile::copy does not overwrite an existing file, so the copies of the previous case have
        // to go first.
        QFile::remove(a);
        QFile::remove(b);
        ASSERT_TRUE(QFile::copy(tagged, a));
        ASSERT_TRUE(QFile::copy(bare, b));
        // The shown values come from the first copy only, yet both results must follow what each
        // file itself holds.
        const TIptcWriteResult result = WriteAll(TIptcWritePlan(wmMerge, Read(a), c.dialog), {a, b});
        EXPECT_EQ(result.WrittenCount(), 2) << c.name;
        EXPECT_EQ(Read(a), c.tagged) << c.name;
        EXPECT_EQ(Read(b), c.bare) << c.name;
    }
}

TEST(IptcWritePlan, FilesThatCannotBeWrittenAreListedAndTheRestWritten)
{
    const QString dir = MakeTempFolder("iptc-plan-fail");
    const QString good = MakeTagged(dir + "/good.jpg", Fields("", "", "", {}));
    const QString broken = dir + "/broken.jpg";
    // This file exists but holds no image, the next path is never created, and the camera raw file
    // is a real one that must be refused.
    WriteTestFile(broken, QByteArray(200, '\x01'));
    const QString missing = dir + "/missing.jpg";
    const QString raw = dir + "/camera.dng";
    ASSERT_TRUE(WriteDng(raw, 64, 48, 1, 32));
    const QByteArray rawBefore = ReadTestFile(raw);
    // Placed after the failing files, so it is written only if the loop goes on past them.
    const QString later = MakeTagged(dir + "/later.jpg", Fields("", "", "", {}));

    TIptcEditFields edited = Fields("", "Caption", "", {});
    for (const TIptcWriteMode mode : {wmReplace, wmChangedOnly, wmMerge}) {
        const TIptcWriteResult result =
            WriteAll(TIptcWritePlan(mode, TIptcEditFields(), edited), {good, broken, missing, raw, later});
        EXPECT_EQ(result.WrittenCount(), 2) << mode;
        // Failed paths keep the order in which the files were handed in.
        EXPECT_EQ(result.Failed(), QStringList({broken, missing, raw})) << mode;
        EXPECT_EQ(result.Reasons().size(), 3);
        EXPECT_EQ(Read(later).Caption, "Caption");
    }
    EXPECT_EQ(ReadTestFile(broken), QByteArray(200, '\x01'));
    EXPECT_EQ(ReadTestFile(raw), rawBefore) << "camera raw files are never written";
}

TEST(IptcWriteResult, FailureTextListsTheFilesInOneMessage)
{
    TIptcWriteResult result;
    result.AddWritten("/p/ok.jpg");
    for (int i = 1; i <= 4; ++i)
        result.AddFailed(QString("/p/%1.jpg").arg(i), "why");
    // The last argument limits the listed files. Four failures fit into ten, so no closing line
    // appears; with a limit of two, 4 - 2 = 2 are counted as more.
    EXPECT_EQ(result.FailureText("Not written:", "and %d more", 10),
              "Not written:\n/p/1.jpg\n/p/2.jpg\n/p/3.jpg\n/p/4.jpg");
    EXPECT_EQ(result.FailureText("Not written:", "and %d more", 2), "Not written:\n/p/1.jpg\n/p/2.jpg\nand 2 more");
    // A translation whose placeholder does not fit still gives the number.
    EXPECT_EQ(result.FailureText("H", "and %s%s more", 3), "H\n/p/1.jpg\n/p/2.jpg\n/p/3.jpg\n... (+1)");
    // Clear resets both halves of the result, the failures and the written count.
    result.Clear();
    EXPECT_FALSE(result.HasFailures());
    EXPECT_EQ(result.WrittenCount(), 0);
}
