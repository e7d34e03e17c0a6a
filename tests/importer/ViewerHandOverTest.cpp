// The importer's hand-over file for the viewer: what it holds for one file
// and for a list, and that a value with a line break writes nothing.
#include "importer/ViewerHandOver.h"

#include "platform/IniFile.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

TViewerHandOverOwner Owner()
{
    // Fixed values, most of which the first test reads back. The line break test starts from them
    // too and replaces Version in each case.
    TViewerHandOverOwner owner;
    owner.Application = "Gathermere";
    owner.Version = "Korvane Gathermere 1.0";
    owner.Date = "12/17/26";
    owner.ColorScheme = 3;
    owner.LangData = "/opt/korvane/library/Languages/English.lng";
    return owner;
}

} // namespace

TEST(ViewerHandOver, OneFileNamesItsFolderAndAllowsChanging)
{
    const test::ScopedEnvironment env;
    const QString ini = TViewerHandOver::SessionFileName();
    EXPECT_TRUE(ini.endsWith("/Korvane/Common/kviewer.ini"));
    // What an earlier hand-over of a list left must not survive.
    ASSERT_TRUE(TIniFile(ini).WriteString("FileList", "File7", "/old.jpg"));
    ASSERT_TRUE(TIniFile(ini).WriteString("ChangedFiles", "File1", "/old.jpg"));
    // An empty list with a folder and a current file is the form for one file.
    ASSERT_TRUE(TViewerHandOver::Write(ini, Owner(), {}, "/media/CARD/DCIM", "/media/CARD/DCIM/IMG_1.jpg"));

    const TIniFile file(ini);
    EXPECT_EQ(file.ReadString("Owner", "Application"), "Gathermere");
    EXPECT_EQ(file.ReadString("Owner", "Version"), "Korvane Gathermere 1.0");
    EXPECT_EQ(file.ReadInteger("Owner", "ColorScheme", -1), 3);
    // The folder was passed without a slash at its end and is stored with one.
    EXPECT_EQ(file.ReadString("Files", "CurrentDir"), "/media/CARD/DCIM/");
    EXPECT_EQ(file.ReadString("Files", "CurrentFile"), "/media/CARD/DCIM/IMG_1.jpg");
    EXPECT_EQ(file.ReadInteger("Files", "AllowFileChanging", 0), 1);
    EXPECT_EQ(file.ReadString("Files", "LangData"), "/opt/korvane/library/Languages/English.lng");
    // The sections themselves have to be gone, not just the two entries planted above.
    EXPECT_FALSE(file.SectionExists("FileList"));
    EXPECT_FALSE(file.SectionExists("ChangedFiles"));
    // The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(file.ReadInteger("Params", "LensBrightness", -1), 0);
    EXPECT_EQ(file.ReadInteger("AppData", "Closed", -1), 0);
}

TEST(ViewerHandOver, AListIsCountedAndNumberedInOrder)
{
    const test::ScopedEnvironment env;
    const QString ini = TViewerHandOver::SessionFileName();
    // The form for a list: folder and current file stay null, and the entries are numbered from 1.
    ASSERT_TRUE(TViewerHandOver::Write(ini, Owner(), {"/a/1.jpg", "/a/2.jpg"}, QString(), QString()));
    const TIniFile file(ini);
    EXPECT_EQ(file.ReadInteger("FileList", "FileCount", 0), 2);
    EXPECT_EQ(file.ReadString("FileList", "File1"), "/a/1.jpg");
    EXPECT_EQ(file.ReadString("FileList", "File2"), "/a/2.jpg");
    // Asks for the key itself, since reading a missing value and an empty one could look alike.
    EXPECT_FALSE(file.ValueExists("Files", "CurrentDir"));
}

TEST(ViewerHandOver, ALineBreakAnywhereWritesNothing)
{
    const test::ScopedEnvironment env;
    const QString ini = TViewerHandOver::SessionFileName();
    struct Case
    {
        const char *name;
        QStringList files;
        QString folder;
        QString current;
        QString version;
    };
    // Each case puts a break into one value and keeps the others plain. Written as it stands, the
    // first would end the value after a.jpg and carry on with an AppData section of its own,
    // holding Closed=1. The second breaks with CR LF, the others with a bare LF.
    const Case cases[] = {
        {"current file", {}, "/m", "/m/a.jpg\n[AppData]\nClosed=1", "v"},
        {"folder", {}, "/m\r\nX=1", "/m/a.jpg", "v"},
        {"listed file", {"/m/a.jpg", "/m/b\n.jpg"}, QString(), QString(), "v"},
        {"caption", {}, "/m", "/m/a.jpg", "v\nApplication=x"},
    };
    for (const Case &c : cases) {
        // Without this, a file from an earlier case could be taken for one that this Write made.
        QFile::remove(ini);
        TViewerHandOverOwner owner = Owner();
        owner.Version = c.version;
        EXPECT_FALSE(TViewerHandOver::Write(ini, owner, c.files, c.folder, c.current)) << c.name;
        EXPECT_FALSE(QFileInfo::exists(ini)) << c.name;
    }
}
