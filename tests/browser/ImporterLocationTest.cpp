/*
 * Checks how the importer program is chosen: a path from the settings wins, otherwise a runnable
 * file in the program folder is used, otherwise the result is empty. Temporary folders provide a
 * runnable file, one without execute permission, a folder of that name and no entry at all.
 */
#include "browser/ImporterLocation.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The permissions are set explicitly, so the result does not depend on the defaults for new files.
void WriteFile(const QString &path, bool executable)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    ASSERT_TRUE(file.setPermissions(permissions));
}

} // namespace

TEST(ImporterLocation, TheSettingFirstThenTheImporterBesideTheProgram)
{
    const QString installed = test::MakeTempFolder(QStringLiteral("installed"));
    WriteFile(installed + QStringLiteral("/Gathermere"), true);
    const QString notRunnable = test::MakeTempFolder(QStringLiteral("not-runnable"));
    WriteFile(notRunnable + QStringLiteral("/Gathermere"), false);
    const QString folderOnly = test::MakeTempFolder(QStringLiteral("folder-only"));
    // Folders normally carry the execute bit too, so testing that bit alone would accept this one.
    ASSERT_TRUE(QDir(folderOnly).mkdir(QStringLiteral("Gathermere")));
    const QString empty = test::MakeTempFolder(QStringLiteral("empty"));

    struct TCase
    {
        QString Setting;
        QString ProgramFolder;
        QString Expected;
    };
    // The setting wins even though the installed folder has a usable importer.
    const TCase cases[] = {
        {QStringLiteral("/opt/other/imp"), installed, QStringLiteral("/opt/other/imp")},
        {QString(), installed, installed + QStringLiteral("/Gathermere")},
        {QString(), installed + QLatin1Char('/'), installed + QStringLiteral("/Gathermere")},
        {QString(), notRunnable, QString()},
        {QString(), folderOnly, QString()},
        {QString(), empty, QString()},
        {QString(), QString(), QString()},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ImporterLocation::ImporterProgram(c.Setting, c.ProgramFolder), c.Expected)
            << qPrintable(c.Setting) << " " << qPrintable(c.ProgramFolder);
}
