/*
 * Tests the lists of row keys that decide which lines of the info window are shown. Section 1
 * holds the main keys, section 2 the EXIF keys and section 3 the IPTC keys. Loading takes each
 * section from an ini file or falls back to its defaults, toggling edits the lists in memory, and
 * saving writes to the path remembered from the load. Rows are texts of the form key=value and are
 * matched by the key alone.
 */
#include "shared/InfoVisibleRows.h"
#include "platform/IniFile.h"
#include "shared/ExifIptsObj.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(InfoVisibleRows, MissingSectionsGetDefaultsThatAreWrittenBack)
{
    const QString path = test::MakeTempFolder("visible") + "/InfoRecs.ini";
    {
        // Only section 2 is stored, so the load must keep its two keys and fill sections 1 and 3
        // from the defaults. The scope closes the file before it is read.
        TIniFile ini(path);
        ASSERT_TRUE(ini.WriteString("EXIF_VISIBLE", "Item1", "EXIF_Model"));
        ASSERT_TRUE(ini.WriteString("EXIF_VISIBLE", "Item2", "EXIF_Lens Model"));
    }
    TInfoVisibleRows rows;
    rows.LoadVisibleRows(path);
    EXPECT_EQ(rows.Keys(1), TExifIptsObj::MainKeys());
    EXPECT_EQ(rows.Keys(2), QStringList({"EXIF_Model", "EXIF_Lens Model"}));
    EXPECT_EQ(rows.Keys(3), QStringList({"IPTC_ObjectName", "IPTC_Keywords", "IPTC_ByLine", "IPTC_SubLocation",
                                         "IPTC_CopyrightNotice", "IPTC_Caption_Abstract"}));
    EXPECT_EQ(TInfoVisibleRows::DefaultRows(2).size(), 19);
    EXPECT_EQ(TInfoVisibleRows::DefaultRows(2).first(), "EXIF_Make");

    // Toggling removes a key that is present and appends one that is not, so IPTC_Keywords goes
    // and IPTC_City comes last.
    rows.Toggle(3, "iptc_keywords"); // any case finds the key
    rows.Toggle(3, "IPTC_City");
    ASSERT_TRUE(rows.SaveVisibleRows());

    TInfoVisibleRows again;
    again.LoadVisibleRows(path);
    EXPECT_EQ(again.Keys(1), rows.Keys(1));
    EXPECT_EQ(again.Keys(2), rows.Keys(2));
    EXPECT_EQ(again.Keys(3), QStringList({"IPTC_ObjectName", "IPTC_ByLine", "IPTC_SubLocation", "IPTC_CopyrightNotice",
                                          "IPTC_Caption_Abstract", "IPTC_City"}));
}

TEST(InfoVisibleRows, SetDefaultsAddsAndMinusOneSaves)
{
    const QString path = test::MakeTempFolder("visible") + "/InfoRecs.ini";
    TInfoVisibleRows rows;
    rows.LoadVisibleRows(path);
    rows.SetDefaultVisibleRows(3);
    EXPECT_EQ(rows.Keys(3).size(), 12); // added, not replaced
    rows.SetDefaultVisibleRows(7);      // no such section: nothing
    // -1 adds the defaults once more and saves: section 3 grows from 12 to 18, and section 1
    // reaches 16, twice its own defaults.
    rows.SetDefaultVisibleRows(-1);
    TInfoVisibleRows read;
    read.LoadVisibleRows(path);
    EXPECT_EQ(read.Keys(1).size(), 16);
    EXPECT_EQ(read.Keys(3).size(), 18);
    EXPECT_FALSE(TInfoVisibleRows().SaveVisibleRows()); // no file given
}

TEST(InfoVisibleRows, WhichRowsShow)
{
    TInfoVisibleRows rows;
    rows.SetDefaultVisibleRows(2);
    const QStringList exif = {"EXIF_Make=Lumenar", "EXIF_Orientation=top, left", "EXIF_model=LX-7"};
    // EXIF_Orientation is not among the defaults and is left out. EXIF_model matches EXIF_Model,
    // and the row keeps its own spelling.
    EXPECT_EQ(rows.ShownRows(2, exif, false), QStringList({"EXIF_Make=Lumenar", "EXIF_model=LX-7"}));
    EXPECT_EQ(rows.ShownRows(2, exif, true), exif);
    EXPECT_TRUE(rows.HasHiddenRows(2, exif));
    EXPECT_FALSE(rows.HasHiddenRows(2, {"EXIF_Make=Lumenar"}));
    EXPECT_FALSE(rows.HasHiddenRows(2, {}));
    // Hiding every row of a section leaves nothing to show with the toggle up.
    for (const QString &row : exif)
        if (rows.Contains(2, RowKey(row)))
            rows.Toggle(2, RowKey(row));
    // The loop asks Contains first because toggling the absent EXIF_Orientation would add it, and
    // its row would then show.
    EXPECT_TRUE(rows.ShownRows(2, exif, false).isEmpty());
}

TEST(InfoVisibleRows, CaptionsAndHints)
{
    // Like a language table, this gives back the key itself when it has no text for it. Caption
    // and Hint have to recognise that as "not translated".
    const auto translate = [](const QString &key) {
        if (key == "FILE_SIZE")
            return QString("File size");
        if (key == "FILE_SIZE__DESC")
            return QString("Size on disk");
        return key;
    };
    EXPECT_EQ(TInfoVisibleRows::Caption("FILE_SIZE", translate), "File size");
    // Without a translation an EXIF key loses its prefix, while the IPTC key below stays whole.
    EXPECT_EQ(TInfoVisibleRows::Caption("EXIF_Lens Serial", translate), "Lens Serial");
    EXPECT_EQ(TInfoVisibleRows::Caption("IPTC_City", translate), "IPTC_City");
    EXPECT_EQ(TInfoVisibleRows::Hint("FILE_SIZE", translate), "Size on disk");
    // A hint is looked up under the key plus __DESC, and without a translation it is empty rather
    // than the raw key.
    EXPECT_EQ(TInfoVisibleRows::Hint("IPTC_City", translate), "");
}
