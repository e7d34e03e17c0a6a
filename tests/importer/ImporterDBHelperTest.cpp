#include "importer/ImporterDBHelper.h"

#include "database/DbConnection.h"
#include "platform/SpecialFolders.h"
#include "shared/ZQFileUtils.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

using namespace korvane;
using namespace korvane::test;

namespace {

// A function, not a constant: the date conversion is not ready before main.
TDateTime Time()
{
    return DateTime::Encode(2008, 3, 5, 14, 7, 9);
}
constexpr qint64 k_GiB = qint64(1) << 30;

qint64 Rows(const TImporterDBHelper &history)
{
    return history.ScalarInt("SELECT COUNT(*) FROM TAB_ImageImport");
}

// A common folder of its own and the build's folder with the prepared file.
struct THistoryFolders
{
    QString Common = MakeTempFolder(QStringLiteral("common"));
    QString Program = SpecialFolders::ProgramFolder();
};

} // namespace

TEST(ImportHistory, KnowsPicturesByNameSizeAndTime)
{
    THistoryFolders folders;
    TImporterDBHelper history(folders.Common, folders.Program);
    ASSERT_TRUE(history.IsOpen()) << history.ErrorMessage().toStdString();
    EXPECT_TRUE(QFile::exists(folders.Common + QStringLiteral("/Import.dat")));

    EXPECT_FALSE(history.IsImported(QStringLiteral("IMG_0001.JPG"), 123456, Time()));
    ASSERT_TRUE(history.AddImported(QStringLiteral("IMG_0001.JPG"), 123456, Time()));
    ASSERT_TRUE(history.AddImported(QStringLiteral("IMG_0001.JPG"), 123456, Time()));
    EXPECT_EQ(Rows(history), 1);

    struct TCase
    {
        const char *name;
        QString file;
        qint64 size;
        TDateTime time;
        bool known;
    };
    const TCase cases[] = {
        {"same picture", "IMG_0001.JPG", 123456, Time(), true},
        {"another size", "IMG_0001.JPG", 123457, Time(), false},
        {"another time", "IMG_0001.JPG", 123456, Time() + 1.0 / 86400, false},
        {"another name", "IMG_0002.JPG", 123456, Time(), false},
        {"name in another case", "img_0001.jpg", 123456, Time(), false},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(history.IsImported(c.file, c.size, c.time), c.known) << c.name;
}

// Sizes keep all 64 bits: a 5 GiB video is not the 1 GiB file of the same name.
TEST(ImportHistory, LargeSizes)
{
    THistoryFolders folders;
    TImporterDBHelper history(folders.Common, folders.Program);
    ASSERT_TRUE(history.AddImported(QStringLiteral("MVI_0001.MOV"), 5 * k_GiB, Time()));
    EXPECT_TRUE(history.IsImported(QStringLiteral("MVI_0001.MOV"), 5 * k_GiB, Time()));
    EXPECT_FALSE(history.IsImported(QStringLiteral("MVI_0001.MOV"), 1 * k_GiB, Time()));
    ASSERT_TRUE(history.AddImported(QStringLiteral("MVI_0001.MOV"), 1 * k_GiB, Time()));
    EXPECT_EQ(Rows(history), 2);
}

// Names are values, never SQL text.
TEST(ImportHistory, NamesAreBoundAsValues)
{
    THistoryFolders folders;
    TImporterDBHelper history(folders.Common, folders.Program);
    const QString name = QStringLiteral("it's'; DROP TABLE TAB_ImageImport; --.jpg");
    ASSERT_TRUE(history.AddImported(name, 1, Time()));
    EXPECT_TRUE(history.IsImported(name, 1, Time()));
    EXPECT_EQ(Rows(history), 1);
}

TEST(ImportHistory, RowsSurviveReopening)
{
    THistoryFolders folders;
    {
        TImporterDBHelper history(folders.Common, folders.Program);
        ASSERT_TRUE(history.AddImported(QStringLiteral("a.jpg"), 10, Time()));
    }
    TImporterDBHelper again(folders.Common, folders.Program);
    ASSERT_TRUE(again.IsOpen());
    EXPECT_TRUE(again.IsImported(QStringLiteral("a.jpg"), 10, Time()));
}

TEST(ImportHistory, TableIsMadeWhenMissing)
{
    // A history file that lacks its table, and a start without any prepared file.
    THistoryFolders withoutTable;
    {
        TDbConnection connection;
        ASSERT_TRUE(connection.Create(withoutTable.Common + QStringLiteral("/Import.dat")));
        ASSERT_TRUE(connection.ExecuteScript("CREATE TABLE OTHER (X INTEGER);"));
    }
    const QString noProgramFiles = MakeTempFolder(QStringLiteral("program"));
    for (const QString &common : {withoutTable.Common, MakeTempFolder(QStringLiteral("common"))}) {
        TImporterDBHelper history(common, noProgramFiles);
        ASSERT_TRUE(history.IsOpen()) << history.ErrorMessage().toStdString();
        ASSERT_TRUE(history.AddImported(QStringLiteral("a.jpg"), 10, Time()));
        EXPECT_TRUE(history.IsImported(QStringLiteral("a.jpg"), 10, Time()));
    }
}

// A file that is no database is left as it is, and the history answers
// "not known" and "not added" instead of failing.
TEST(ImportHistory, ForeignFileIsNotTouched)
{
    THistoryFolders folders;
    const QString path = folders.Common + QStringLiteral("/Import.dat");
    const QByteArray foreign(4096, 'x');
    WriteTestFile(path, foreign);
    TImporterDBHelper history(folders.Common, folders.Program);
    EXPECT_FALSE(history.IsOpen());
    EXPECT_FALSE(history.ErrorMessage().isEmpty());
    EXPECT_FALSE(history.IsImported(QStringLiteral("a.jpg"), 10, Time()));
    EXPECT_FALSE(history.AddImported(QStringLiteral("a.jpg"), 10, Time()));
    EXPECT_EQ(ReadTestFile(path), foreign);
}

// The key of a file: its name, size and last-write time, found again after a
// restart and lost when the file is written anew.
TEST(ImportHistory, KeysOfFiles)
{
    THistoryFolders folders;
    const QString card = MakeTempFolder(QStringLiteral("card"));
    const QString path = card + QStringLiteral("/IMG_0001.JPG");
    WriteTestFile(path, QByteArray(1000, 'j'));
    TFileTimes times = GetFileTimes(path);
    times.LastWrite = {static_cast<time_t>(DateTime::ToQDateTime(Time()).toSecsSinceEpoch()), 0};
    ASSERT_TRUE(SetFileTimes(path, times));

    const std::optional<TImportKey> key = ImportKeyOf(path);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->Name, "IMG_0001.JPG");
    EXPECT_EQ(key->Size, 1000);
    EXPECT_DOUBLE_EQ(key->LastWrite, Time());
    // The scan reads file times through QFileInfo; a sub-second time must
    // come out as the very same value, or the history would never match.
    const QString fine = card + QStringLiteral("/IMG_0002.JPG");
    WriteTestFile(fine, "j");
    TFileTimes fineTimes = GetFileTimes(fine);
    fineTimes.LastWrite.tv_nsec = 987654321;
    ASSERT_TRUE(SetFileTimes(fine, fineTimes));
    EXPECT_EQ(ImportKeyOf(fine)->LastWrite, DateTime::FromQDateTime(QFileInfo(fine).lastModified()));
    EXPECT_FALSE(ImportKeyOf(card + QStringLiteral("/missing.jpg")).has_value());
    EXPECT_FALSE(ImportKeyOf(card).has_value());

    {
        TImporterDBHelper history(folders.Common, folders.Program);
        ASSERT_TRUE(history.AddImported(*key));
    }
    TImporterDBHelper history(folders.Common, folders.Program);
    EXPECT_TRUE(history.IsImported(*ImportKeyOf(path)));
    times.LastWrite.tv_sec += 2;
    ASSERT_TRUE(SetFileTimes(path, times));
    EXPECT_FALSE(history.IsImported(*ImportKeyOf(path)));
}
