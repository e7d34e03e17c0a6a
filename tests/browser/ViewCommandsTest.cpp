/*
 * Exercises the commands a file view offers, namely rename, rate, delete, rotate, the edit menu
 * state and the clipboard data, against real files in a temporary folder and real catalogue rows.
 * The rule tests call functions that need no fixture. The others go through one command object,
 * whose host is a fake that logs its callbacks as text and can cancel the progress gauge at a
 * chosen step. Results are therefore checked in several places at once: on disk, in the catalogue,
 * in the list item and in the host's log.
 */
#include "browser/ViewCommands.h"
#include "browser/RecordingFileQuestions.h"
#include "browser/ViewerLauncher.h"
#include "database/ScannerTestSupport.h"
#include "safes/EncHelper.h"
#include "safes/OpenSafeList.h"
#include "safes/WorkingCopy.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;
using korvane::test::scanner::TCatalogueFixture;

namespace {

const QString k_Password = QStringLiteral("Gezeiten 7");

// Counts the steps shown and stops when told to at a step.
class TFakeProgress final : public TCommandProgress
{
public:
    // The log is held by reference and belongs to the host, so it has to outlive the gauge, whose
    // destructor still writes to it.
    TFakeProgress(QStringList &log, int cancelAt) : m_log(log), m_cancelAt(cancelAt) {}
    // Logging the destruction lets a test see that the command let go of its gauge, also after a
    // cancel.
    ~TFakeProgress() override { m_log << QStringLiteral("closed"); }
    bool Step(const QString &, const QString &label) override
    {
        m_log << label;
        // The count is raised before the comparison, so cancelAt 3 lets steps 1 and 2 pass and
        // stops at the third. With -1 the two never meet. The label is logged first, so a
        // cancelled step still shows up in the log.
        return ++m_steps != m_cancelAt;
    }

private:
    QStringList &m_log;
    int m_cancelAt;
    int m_steps = 0;
};

// Callbacks are appended to Calls in the order they arrive, so comparing the whole list also
// catches an extra or a repeated call.
class TFakeHost final : public TViewCommandHost
{
public:
    QStringList Calls;
    QStringList Progress;
    int CancelAt = -1; // the step at which the user stops

    bool FileExists(const QString &file, int) override { return QFileInfo::exists(file); }
    void ScanFolder(const QString &folder) override { Calls << QStringLiteral("ScanFolder ") + folder; }
    void RowRated(int id) override { Calls << QStringLiteral("RowRated %1").arg(id); }
    void MembershipRemoved(int id) override { Calls << QStringLiteral("MembershipRemoved %1").arg(id); }
    std::unique_ptr<TCommandProgress> StartProgress(const QString &caption, int count) override
    {
        Progress << QStringLiteral("start %1 %2").arg(caption).arg(count);
        // CancelAt is copied when the gauge starts, so a test has to set it before it runs the
        // command.
        return std::make_unique<TFakeProgress>(Progress, CancelAt);
    }
    TFileQuestions &FileQuestions() override { return Questions; }

    test::TRecordingFileQuestions Questions;
};

// Supplies the launcher with open safes and nothing else: the email stays empty and hash updates
// are dropped. A test opens a safe by adding it to Safes, the same list the command object gets.
class TFakeCatalogue final : public TLauncherCatalogue
{
public:
    const TOpenSafeList *OpenSafes() const override { return &Safes; }
    QString SafeEmail(int) override { return {}; }
    void UpdateItemHash(int, const QByteArray &) override {}
    TOpenSafeList Safes;
};

QSize PictureSize(const QString &path)
{
    QImageReader reader(path);
    // With the automatic transform off, the size is that of the stored pixels. A turn recorded
    // only in an orientation tag would leave 64 x 48 and fail the checks for 48 x 64.
    reader.setAutoTransform(false);
    return reader.size();
}

class ViewCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Sweeping first means that the later checks for an empty copies folder see only what the
        // test itself left there.
        TWorkingCopy::Sweep();
        // The trailing slash is needed: file names are appended directly, the row stores the
        // folder in this form, and the expected ScanFolder entries repeat it.
        m_folder = MakeTempFolder(QStringLiteral("photos")) + QLatin1Char('/');
        m_commands.SetLauncher(&m_launcher);
    }

    // A 64 x 48 JPEG on disk with its catalogue row and a list item for it.
    TItemDataObj *AddPhoto(const QString &name)
    {
        const QString path = m_folder + name;
        EXPECT_TRUE(WriteFile(path, MakeJpeg(64, 48)));
        auto item = std::make_unique<TItemDataObj>();
        item->Id = static_cast<int>(m_catalogue.AddRow(m_folder, name));
        item->FullPath = path;
        item->FileName = name;
        m_items.push_back(std::move(item));
        // The fixture owns the item. The pointer handed out stays valid when the vector grows,
        // because only the unique_ptr moves and not the item it points to.
        return m_items.back().get();
    }

    QString RowPath(int id)
    {
        // Folder and file name are joined in the query, so one comparison covers both columns.
        return m_catalogue.Text("SELECT FOLDERNAME || FILENAME FROM ARCHIV WHERE ID = :ID", {{":ID", id}});
    }

    // Members are built in the order of declaration and destroyed in reverse. The environment
    // comes first, the launcher follows the catalogue and keeper it is built from, and the command
    // object comes after the connection, safe list and host whose addresses it receives.
    ScopedEnvironment m_env;
    TCatalogueFixture m_catalogue;
    TFakeCatalogue m_safes;
    TWorkingCopyKeeper m_keeper{20};
    TViewerLauncher m_launcher{m_safes, m_keeper};
    TFakeHost m_host;
    TViewCommands m_commands{&m_catalogue.Connection(), &m_safes.Safes, &m_host};
    QString m_folder;
    std::vector<std::unique_ptr<TItemDataObj>> m_items;
};

} // namespace

TEST(ViewCommandRules, RenamedPathTakesOneNameAndKeepsTheExtension)
{
    // The typed text replaces the base name only, and the old extension comes back with its case
    // kept, as in .JPG. A leading dot is allowed, while an empty text, the two dot names and
    // whatever contains a slash are refused.
    const struct
    {
        const char *Typed;
        const char *Expected; // empty: refused
    } cases[] = {
        {"holiday", "/p/holiday.JPG"},
        {"two words", "/p/two words.JPG"},
        {".hidden", "/p/.hidden.JPG"},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"a/b", ""},
        {"../escape", ""},
        {"/etc/passwd", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TViewCommands::RenamedPath(QStringLiteral("/p/IMG_1.JPG"), QString::fromUtf8(c.Typed)),
                  QString::fromUtf8(c.Expected))
            << c.Typed;
    // The null character is appended separately because a C string in the table above would end at
    // it.
    EXPECT_EQ(TViewCommands::RenamedPath(QStringLiteral("/p/x.jpg"), QString(QStringLiteral("n")) + QChar(0)),
              QString());
    // 251 characters and ".jpg" fill the 255 a name may take; one more is refused.
    EXPECT_FALSE(TViewCommands::RenamedPath(QStringLiteral("/p/x.jpg"), QString(251, QLatin1Char('a'))).isEmpty());
    EXPECT_TRUE(TViewCommands::RenamedPath(QStringLiteral("/p/x.jpg"), QString(252, QLatin1Char('a'))).isEmpty());
}

TEST(ViewCommandRules, EditMenuFollowsViewKindSafesAndFileType)
{
    TItemDataObj plain;
    plain.FileName = QStringLiteral("a.jpg");
    TItemDataObj safe;
    safe.FileName = QStringLiteral("b.jpg.enc");
    safe.SafeId = 3;
    TItemDataObj png;
    png.FileName = QStringLiteral("c.png");
    // Cut needs items and view kind 0. Encrypt needs at least one plain item and Decrypt at least
    // one safe item, so the mixed selection offers both, and the separator shows when either does.
    // The mixed row also loses Iptc, as does the png.
    const struct
    {
        QList<TItemDataObj *> Items;
        int ViewKind;
        bool HasItems, Cut, Encrypt, Decrypt, Separator, Iptc;
    } cases[] = {
        {{}, 0, false, false, false, false, false, false},   {{&plain}, 0, true, true, true, false, true, true},
        {{&plain}, 1, true, false, true, false, true, true}, {{&plain}, 3, true, false, true, false, true, true},
        {{&safe}, 4, true, false, false, true, true, false}, {{&safe, &plain}, 0, true, true, true, true, true, false},
        {{&png}, 0, true, true, true, false, true, false},
    };
    int row = 0;
    for (const auto &c : cases) {
        // The third argument alternates with the row, false on even ones and true on odd ones,
        // which shows that paste follows it alone and not the selection.
        const TEditMenuState state = EditMenuState(c.Items, c.ViewKind, row % 2 == 1);
        EXPECT_EQ(state.HasItems, c.HasItems) << row;
        EXPECT_EQ(state.Cut, c.Cut) << row;
        EXPECT_EQ(state.Encrypt, c.Encrypt) << row;
        EXPECT_EQ(state.Decrypt, c.Decrypt) << row;
        EXPECT_EQ(state.CryptSeparator, c.Separator) << row;
        EXPECT_EQ(state.Iptc, c.Iptc) << row;
        EXPECT_EQ(state.PasteEnabled, row % 2 == 1) << row;
        ++row;
    }
}

TEST(ViewCommandRules, ClipboardCarriesUrisAndTheCutOrCopyMarker)
{
    const QStringList paths = {QStringLiteral("/home/ann/a b.jpg"), QStringLiteral("/home/ann/ü.png")};
    for (const bool cut : {false, true}) {
        const std::unique_ptr<QMimeData> data = TViewCommands::FileListMimeData(paths, cut);
        ASSERT_EQ(data->urls().size(), 2);
        EXPECT_EQ(data->urls()[0].toLocalFile(), paths[0]);
        EXPECT_EQ(data->urls()[1].toLocalFile(), paths[1]);
        const QList<QByteArray> lines = data->data(QStringLiteral("x-special/gnome-copied-files")).split('\n');
        // Three lines mean the marker and two URIs with no line break at the end; a trailing one
        // would give a fourth, empty element.
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], cut ? QByteArray("cut") : QByteArray("copy"));
        EXPECT_EQ(lines[1], QByteArray("file:///home/ann/a%20b.jpg"));
        // The umlaut is compared after decoding, so the test does not depend on how the URI spells
        // it, whereas the blank in the first path must be %20.
        EXPECT_EQ(QUrl::fromEncoded(lines[2]).toLocalFile(), paths[1]);
    }
}

TEST_F(ViewCommandsTest, RenameMovesFileAndRowAndNeverReplaces)
{
    TItemDataObj *item = AddPhoto(QStringLiteral("IMG_1.JPG"));
    AddPhoto(QStringLiteral("taken.JPG"));
    // Read before the refused attempts, so that the comparison after them shows whether the file
    // already holding the name was touched.
    const QByteArray takenBytes = ReadFile(m_folder + QStringLiteral("taken.JPG"));

    const struct
    {
        const char *Typed;
        // "taken" becomes taken.JPG through the kept extension and so meets the existing file. The
        // other four fail on the name itself.
        TRenameResult Result;
    } refused[] = {{"taken", TRenameResult::NameTaken},
                   {"", TRenameResult::BadName},
                   {"..", TRenameResult::BadName},
                   {"sub/x", TRenameResult::BadName},
                   {"../IMG_1", TRenameResult::BadName}};
    for (const auto &c : refused) {
        EXPECT_EQ(m_commands.RenameItem(*item, item->FullPath, QString::fromUtf8(c.Typed)), c.Result) << c.Typed;
        EXPECT_EQ(item->FullPath, m_folder + QStringLiteral("IMG_1.JPG"));
        EXPECT_EQ(RowPath(item->Id), m_folder + QStringLiteral("IMG_1.JPG"));
    }
    EXPECT_EQ(ReadFile(m_folder + QStringLiteral("taken.JPG")), takenBytes);
    // A refused rename causes no folder scan; the successful one below causes exactly one.
    EXPECT_TRUE(m_host.Calls.isEmpty());

    // On success the file, the catalogue row and both name fields of the list item change
    // together; if one lagged behind, later commands on the item would look for the old path.
    ASSERT_EQ(m_commands.RenameItem(*item, item->FullPath, QStringLiteral("holiday")), TRenameResult::Renamed);
    EXPECT_EQ(item->FullPath, m_folder + QStringLiteral("holiday.JPG"));
    EXPECT_EQ(item->FileName, QStringLiteral("holiday.JPG"));
    EXPECT_EQ(RowPath(item->Id), m_folder + QStringLiteral("holiday.JPG"));
    EXPECT_TRUE(QFileInfo::exists(m_folder + QStringLiteral("holiday.JPG")));
    EXPECT_FALSE(QFileInfo::exists(m_folder + QStringLiteral("IMG_1.JPG")));
    EXPECT_EQ(m_host.Calls, QStringList({QStringLiteral("ScanFolder ") + m_folder}));
}

TEST_F(ViewCommandsTest, RatingStopsWhereTheGaugeIsCancelled)
{
    QList<TItemDataObj *> items;
    for (int i = 0; i < 4; ++i)
        items << AddPhoto(QStringLiteral("r%1.jpg").arg(i));
    // The gauge steps before an item is rated, so stopping at step 3 leaves two items rated. Those
    // two keep their rating: a cancel does not undo finished work.
    m_host.CancelAt = 3;
    EXPECT_EQ(m_commands.RateItems(items, 4), 2);
    for (int i = 0; i < 4; ++i) {
        const int expected = i < 2 ? 4 : 0;
        EXPECT_EQ(items[i]->Rating, expected) << i;
        // The row is read as well as the item, since the rating has to reach both.
        EXPECT_EQ(m_catalogue.Int("SELECT RATING FROM ARCHIV WHERE ID = :ID", {{":ID", items[i]->Id}}), expected) << i;
    }
    EXPECT_EQ(m_host.Calls, QStringList({QStringLiteral("RowRated %1").arg(items[0]->Id),
                                         QStringLiteral("RowRated %1").arg(items[1]->Id)}));
    EXPECT_EQ(m_host.Progress.first(), QStringLiteral("start ALS_WAIT 4"));
    EXPECT_EQ(m_host.Progress.last(), QStringLiteral("closed"));
    // Entry 0 is the start line and entry 1 the first step, so index 2 holds the second.
    EXPECT_EQ(m_host.Progress[2], QStringLiteral("2 ALS_OF 4"));

    // One item shows no gauge.
    m_host.Progress.clear();
    EXPECT_EQ(m_commands.RateItems({items[3]}, 1), 1);
    EXPECT_TRUE(m_host.Progress.isEmpty());
    // A rating of 6 is refused: nothing is counted and the 1 given just before stays.
    EXPECT_EQ(m_commands.RateItems({items[3]}, 6), 0);
    EXPECT_EQ(items[3]->Rating, 1);
}

TEST_F(ViewCommandsTest, DeleteTrashesFilesOrOnlyMemberships)
{
    TItemDataObj *a = AddPhoto(QStringLiteral("a.jpg"));
    TItemDataObj *b = AddPhoto(QStringLiteral("b.jpg"));

    // Cancelled while the files are collected: nothing goes.
    m_host.CancelAt = 2;
    TDeleteOutcome outcome = m_commands.DeleteItems({a, b}, 0);
    EXPECT_TRUE(outcome.Cancelled);
    EXPECT_TRUE(QFileInfo::exists(a->FullPath));
    EXPECT_TRUE(QFileInfo::exists(b->FullPath));
    EXPECT_TRUE(m_host.Calls.isEmpty());

    // A category view removes the memberships and leaves the files.
    TDataBaseHelper helper = m_catalogue.Helper();
    const int category = helper.AddVirtualFolder(0, QStringLiteral("Trips"), QStringLiteral("Trips"));
    // The id returned belongs to the membership row, not the picture. Removal from a category
    // works on that row, which is why the item has to carry it.
    a->VirtualId = helper.AddItemToVirtualFolder(a->FullPath, QStringLiteral("Trips"), category, a->Id);
    ASSERT_GT(a->VirtualId, 0);
    // Back to -1, or the cancel point set above would still apply to the calls that follow.
    m_host.CancelAt = -1;
    outcome = m_commands.DeleteItems({a}, 1);
    EXPECT_EQ(outcome.Removed, 1);
    EXPECT_EQ(m_catalogue.Int("SELECT COUNT(*) FROM VIRTUALARCHIV WHERE ID = :ID", {{":ID", a->VirtualId}}), 0);
    EXPECT_TRUE(QFileInfo::exists(a->FullPath));
    EXPECT_EQ(m_host.Calls, QStringList({QStringLiteral("MembershipRemoved %1").arg(a->Id)}));

    // A folder view asks first; declined, every file stays.
    m_host.Calls.clear();
    m_host.Questions.TrashAnswer = false;
    outcome = m_commands.DeleteItems({a, b}, 0);
    EXPECT_TRUE(outcome.Cancelled);
    EXPECT_EQ(outcome.Removed, 0);
    // Asked is not cleared anywhere in this test, so a single entry also proves that neither the
    // cancelled run nor the category removal put the question. Both files are covered by one
    // question.
    EXPECT_EQ(m_host.Questions.Asked, QStringList({QStringLiteral("trash %1 %2").arg(a->FullPath, b->FullPath)}));
    EXPECT_TRUE(QFileInfo::exists(a->FullPath));
    EXPECT_TRUE(QFileInfo::exists(b->FullPath));
    EXPECT_TRUE(m_host.Calls.isEmpty());

    // Agreed, the files go to the trash and the folder is scanned.
    m_host.Questions.TrashAnswer = true;
    outcome = m_commands.DeleteItems({a, b}, 0);
    EXPECT_EQ(outcome.Removed, 2);
    EXPECT_FALSE(outcome.Failed);
    EXPECT_FALSE(QFileInfo::exists(a->FullPath));
    EXPECT_FALSE(QFileInfo::exists(b->FullPath));
    // The trash lies under the data home of the test environment.
    EXPECT_TRUE(QFileInfo::exists(m_env.DataHome() + QStringLiteral("/Trash/files/a.jpg")));
    // Two files from one folder lead to one scan, not two.
    EXPECT_EQ(m_host.Calls, QStringList({QStringLiteral("ScanFolder ") + m_folder}));
}

TEST_F(ViewCommandsTest, RotateTurnsPlainFilesAndKeepsTheirTimes)
{
    TItemDataObj *a = AddPhoto(QStringLiteral("a.jpg"));
    // Only the last extension makes a safe file.
    TItemDataObj *b = AddPhoto(QStringLiteral("b.enc.jpg"));
    // The date is set years back, because a file written a moment ago could keep the same second
    // by chance even if its time were not restored.
    ASSERT_TRUE(SetModified(a->FullPath, LocalTime(2020, 3, 4, 5, 6, 7)));
    const timespec before = Modified(a->FullPath);
    TItemDataObj gone;
    gone.FullPath = m_folder + QStringLiteral("gone.jpg");

    // The missing file is skipped and the run goes on, as the turned picture after it shows.
    const TRotateOutcome outcome = m_commands.RotateItems({a, &gone, b}, 0, 1);
    EXPECT_EQ(outcome.Rotated, 2);
    EXPECT_EQ(outcome.Skipped, 1);
    EXPECT_EQ(PictureSize(a->FullPath), QSize(48, 64));
    EXPECT_EQ(PictureSize(b->FullPath), QSize(48, 64));
    EXPECT_EQ(Modified(a->FullPath).tv_sec, before.tv_sec);
    EXPECT_EQ(m_host.Calls, QStringList({QStringLiteral("ScanFolder ") + m_folder}));

    EXPECT_EQ(m_commands.RotateItems({a}, 0, 3).Rotated, 1);
    // Turn 3 leaves the sides as they are, 48 x 64 before and after, whereas turn 1 swapped them.
    EXPECT_EQ(PictureSize(a->FullPath), QSize(48, 64));
}

TEST_F(ViewCommandsTest, RotateSafeFileThroughAWorkingCopy)
{
    TItemDataObj *a = AddPhoto(QStringLiteral("s.jpg"));
    TEncHelper helper;
    const QString safe = helper.EncryptFile(a->FullPath, 2, k_Password, QString(), false);
    ASSERT_FALSE(safe.isEmpty());
    // The extension in any case.
    const QString upper = m_folder + QStringLiteral("s.jpg.ENC");
    // Renaming to .ENC checks that a safe file is recognised whatever the case of its extension.
    ASSERT_TRUE(QFile::rename(safe, upper));
    a->FullPath = upper;
    // Adding the safe with its password is what makes it open. The 2 matches the method the file
    // was encrypted with.
    m_safes.Safes.Add(5, k_Password, 2, false);

    ASSERT_EQ(m_commands.RotateItems({a}, 4, 2).Rotated, 1);
    // The check decrypts into a folder of its own, so that its output does not appear in the
    // listing of the photo folder below.
    const QString out = MakeTempFolder() + QStringLiteral("/plain.jpg");
    ASSERT_TRUE(helper.DecryptFile(upper, out, k_Password));
    EXPECT_EQ(PictureSize(out), QSize(48, 64));
    EXPECT_EQ(QDir(TWorkingCopy::CopiesFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 0);
    // The single entry shows that the extension keeps its case and that neither a plain picture
    // nor a temporary file stays beside the safe file.
    EXPECT_EQ(FolderEntries(m_folder), QStringList({QStringLiteral("s.jpg.ENC")}));
}

TEST_F(ViewCommandsTest, FailedSafeRotationLeavesNoWorkingCopyAndTheSafeFileAsItWas)
{
    // A safe file whose picture cannot be turned (not an image at all).
    const QString plain = m_folder + QStringLiteral("broken.jpg");
    // These bytes encrypt and decrypt like any others but are no picture, so the failure comes at
    // the turning step, when a decrypted copy has already been made.
    ASSERT_TRUE(WriteFile(plain, PatternBytes(3000)));
    TEncHelper helper;
    const QString safe = helper.EncryptFile(plain, 2, k_Password, QString(), false);
    ASSERT_FALSE(safe.isEmpty());
    const QByteArray safeBytes = ReadFile(safe);
    TItemDataObj item;
    item.FullPath = safe;
    m_safes.Safes.Add(5, k_Password, 2, false);

    const TRotateOutcome outcome = m_commands.RotateItems({&item}, 4, 1);
    EXPECT_EQ(outcome.Rotated, 0);
    EXPECT_EQ(outcome.Skipped, 1);
    EXPECT_EQ(ReadFile(safe), safeBytes);
    EXPECT_EQ(QDir(TWorkingCopy::CopiesFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 0);
    EXPECT_EQ(FolderEntries(m_folder), QStringList({QStringLiteral("broken.jpg.enc")}));
}

TEST_F(ViewCommandsTest, ClosedSafeStopsTheRotationAfterTheFilesBeforeIt)
{
    TItemDataObj *first = AddPhoto(QStringLiteral("first.jpg"));
    TItemDataObj *locked = AddPhoto(QStringLiteral("locked.jpg"));
    TItemDataObj *last = AddPhoto(QStringLiteral("last.jpg"));
    TEncHelper helper;
    // The safe is not added to the open list, so the password is not available. The item now
    // points at the encrypted file.
    locked->FullPath = helper.EncryptFile(locked->FullPath, 2, k_Password, QString(), false);
    ASSERT_FALSE(locked->FullPath.isEmpty());
    const QByteArray lockedBytes = ReadFile(locked->FullPath);

    // A closed safe ends the run, unlike a missing file, which is merely skipped. The first
    // picture stays turned, the last is not reached, and the caller learns the reason from
    // SafeClosed.
    const TRotateOutcome outcome = m_commands.RotateItems({first, locked, last}, 0, 1);
    EXPECT_TRUE(outcome.SafeClosed);
    EXPECT_EQ(outcome.Rotated, 1);
    EXPECT_EQ(PictureSize(first->FullPath), QSize(48, 64));
    EXPECT_EQ(PictureSize(last->FullPath), QSize(64, 48));
    EXPECT_EQ(ReadFile(locked->FullPath), lockedBytes);
}
