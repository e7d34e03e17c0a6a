/*
 * Checks how the path of a help page is put together from program folder, language and page name,
 * and when a program folder counts as having help. The first is a plain table of strings; the
 * second uses a temporary folder.
 */
#include "browser/HelpLocation.h"

#include "support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace korvane;

TEST(HelpLocation, PageOfTheLanguageFolderInCapitals)
{
    struct TCase
    {
        QString Folder;
        QString Language;
        QString Expected;
    };
    // A trailing slash on the folder is not doubled, while an empty language leaves its place
    // empty and so gives two slashes in a row.
    const TCase cases[] = {
        {QStringLiteral("/opt/k"), QStringLiteral("English"), QStringLiteral("/opt/k/HELP/ENGLISH/index.html")},
        {QStringLiteral("/opt/k/"), QStringLiteral("deutsch"), QStringLiteral("/opt/k/HELP/DEUTSCH/index.html")},
        {QStringLiteral("/opt/k"), QString(), QStringLiteral("/opt/k/HELP//index.html")},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(HelpLocation::PagePath(c.Folder, c.Language, QStringLiteral("index.html")), c.Expected);
}

TEST(HelpLocation, HelpFolderExistsOnlyForAFolderNamedHelp)
{
    const QString program = test::MakeTempFolder(QStringLiteral("program"));
    EXPECT_FALSE(HelpLocation::HelpFolderExists(program));
    // A file of that name is no help folder.
    test::WriteTestFile(program + QStringLiteral("/HELP"), "x");
    EXPECT_FALSE(HelpLocation::HelpFolderExists(program));
    // The file has to go first, since mkpath cannot create a folder where a file has the name.
    QFile::remove(program + QStringLiteral("/HELP"));
    ASSERT_TRUE(QDir(program).mkpath(QStringLiteral("HELP/ENGLISH")));
    EXPECT_TRUE(HelpLocation::HelpFolderExists(program));
    EXPECT_TRUE(HelpLocation::HelpFolderExists(program + QLatin1Char('/')));
}
