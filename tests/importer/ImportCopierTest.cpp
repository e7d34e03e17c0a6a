/*
 * Runs the copier on real temporary files with a scripted user in place of the windows, then
 * compares the result with what is on disk. A card helper writes the source files and builds a
 * strip of one group over them; the scripted user supplies answers, presses Stop and records each
 * call. A test puts earlier copies in the target, fills in the answers and options, and only then
 * calls Run, because the run takes its decisions from them as it goes. Afterwards it checks the
 * result, the target, the sources and the strip, and where given the history or the catalogue.
 * Write faults and a full disk are produced by replacing the run's write and free-space functions.
 */
#include "importer/ImportCopier.h"

#include "database/CatalogueSchema.h"
#include "database/DataBaseObj.h"
#include "database/DbConnection.h"
#include "importer/ImporterDBHelper.h"
#include "importer/StripModel.h"
#include "platform/SpecialFolders.h"
#include "safes/Fingerprint.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <deque>
#include <fcntl.h>
#include <sys/stat.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// A picture whose halves differ, so that a turn or a mirror shows.
QByteArray Jpeg(unsigned seed, int width = 64, int height = 48)
{
    // The same seed gives the same bytes, so tests call this again instead of keeping a copy to
    // compare with. The seed changes only the blue part of the left half: 1 gives 37, 2 gives 74,
    // 7 gives 4.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, x < width / 2 ? qRgb(220, 20, int(seed * 37 % 255)) : qRgb(20, 20, 230));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

// Camera files have old times; a copy must keep them.
void WriteCardFile(const QString &path, const QByteArray &bytes)
{
    // The time must be set after the bytes, as writing would reset it. The two entries are access
    // and modification time; whole seconds compare equal even where a file system stores no
    // fractions.
    WriteTestFile(path, bytes);
    const timespec times[2] = {{1200000000, 0}, {1200000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Tells a replaced file from one left alone when both hold the same bytes: a new file put in its
// place has another inode. Gives 0 when the file cannot be read by stat.
ino_t Inode(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Every temporary file left in a folder tree: there must be none.
QStringList Leftovers(const QString &folder)
{
    // Hidden files are included, since a listing without them would miss a temporary file whose
    // name starts with a dot. The whole tree is searched because a run can create subfolders.
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QStringLiteral(".part-")))
            found << path;
    }
    return found;
}

// Answers the copy run from a script and notes what it was asked.
class TScriptUi : public TImportCopyUi
{
public:
    // One reply is used up per question, in order. A test queues as many as it expects; with none
    // left the answer is Stop, so an unplanned question ends the run and shows in the result.
    std::deque<TFileExistsReply> Answers;
    // The target names at the moment of each question, so both the number of questions and the
    // pictures they were about can be checked.
    QStringList Asked;
    QStringList Failed;
    bool DeleteCopies = false;
    bool LowSpaceAnswer = false;
    int LowSpaceAsked = 0;
    // What the run proposed to remove after a stop, kept whatever the answer is, so a test can
    // check the offer even when it declines.
    QStringList OfferedForDeletion;
    // Stop is pressed when this many files have been shown (0: never) ...
    int StopAtItem = 0;
    // ... or at this per-file progress step of the file shown last.
    int StopAtStep = -1;
    // Counts the files shown so far and drives StopAtItem. A picture that is never shown does not
    // count.
    int Shown = 0;
    // -1 until the first progress call. StopAtStep is likewise off while negative.
    int LastStep = -1;

    bool ConfirmLowSpace(qint64, qint64) override
    {
        ++LowSpaceAsked;
        return LowSpaceAnswer;
    }
    void ShowItem(const TStripItemDataObj &, const QString &, int, int) override { ++Shown; }
    void FileProgress(int step) override { LastStep = step; }
    bool StopRequested() override
    {
        // Once reached, the file condition stays true, as a pressed button does, so the run sees
        // it whenever it next asks. With StopAtItem at 4, the request stands from the moment the
        // fourth file is shown, before its copy is finished.
        return (StopAtItem > 0 && Shown >= StopAtItem) || (StopAtStep >= 0 && LastStep >= StopAtStep && Shown > 0);
    }
    TFileExistsReply AskFileExists(const TStripItemDataObj &item, const QString &) override
    {
        Asked << item.DestName;
        if (Answers.empty())
            return {TFileExistsAnswer::Stop, {}};
        TFileExistsReply reply = Answers.front();
        Answers.pop_front();
        return reply;
    }
    void CopyFailed(const QString &target, const QString &) override { Failed << target; }
    std::vector<TSkippedCopy> Reported;
    // Separates a report that was never made from one made with an empty list, which Reported
    // alone could not show.
    int ReportCount = 0;
    void ReportSkipped(const std::vector<TSkippedCopy> &skipped) override
    {
        ++ReportCount;
        Reported = skipped;
    }
    bool ConfirmDeleteCopies(const QStringList &created) override
    {
        OfferedForDeletion = created;
        return DeleteCopies;
    }
};

// A card with generated pictures, a target folder and the strip over them.
struct TCard
{
    // The model owns the items; Items holds plain pointers in the order of adding. A run that
    // deletes sources takes their items out of the strip, so a test that needs such a path
    // afterwards copies it before the run.
    QString Card = MakeTempFolder(QStringLiteral("card"));
    QString Target = MakeTempFolder(QStringLiteral("target"));
    TStripModel Model;
    TStripGroupDataObj *Group = nullptr;
    std::vector<TStripItemDataObj *> Items;

    TCard()
    {
        auto group = std::make_unique<TStripGroupDataObj>();
        Group = Model.AddGroup(std::move(group), false, true);
    }

    // The source name is usually upper case and the target name is its lower-case form, which
    // keeps the two apart in the checks. With the default orientation the copy is byte for byte;
    // tests pass another value to have the copy turned or mirrored. New items start out checked.
    TStripItemDataObj *Add(const QString &name, const QByteArray &bytes, uint8_t orientation = 255)
    {
        const QString path = Card + QStringLiteral("/DCIM/") + name;
        WriteCardFile(path, bytes);
        auto item = std::make_unique<TStripItemDataObj>();
        item->Path = path;
        item->DestName = name.toLower();
        // Size and time are read back from the file just written, so the strip agrees with the
        // disk as it would after a scan. The key is used without a check, so the file must exist
        // by now.
        item->Size = QFileInfo(path).size();
        item->FileTime = ImportKeyOf(path)->LastWrite;
        item->IsNew = true;
        item->Orientation = orientation;
        Items.push_back(Model.AddItem(Group, std::move(item), false));
        return Items.back();
    }

    QString TargetOf(const QString &name) const { return Target + QLatin1Char('/') + name; }

    // Only the target is set: no history, no catalogue and no replaced write function. A test adds
    // just what it is about.
    TImportCopyOptions Options() const
    {
        TImportCopyOptions options;
        options.TargetFolder = Target;
        return options;
    }
};

// Copies every source to the target first, as an earlier import did.
void CopyBefore(const TCard &card, const QString &name, const QByteArray &bytes)
{
    // Uses the same fixed time as the card files, so equal bytes make a copy that matches its
    // source in time as well. The name is the target's, in lower case.
    WriteCardFile(card.TargetOf(name), bytes);
}

} // namespace

TEST(ImportCopier, FirstImportCopiesCheckedPicturesKeepingTimeAndRecordsThem)
{
    TCard card;
    const QString common = MakeTempFolder(QStringLiteral("common"));
    TImporterDBHelper history(common, SpecialFolders::ProgramFolder());
    ASSERT_TRUE(history.IsOpen());
    card.Add(QStringLiteral("IMG_0001.JPG"), Jpeg(1));
    card.Add(QStringLiteral("IMG_0002.JPG"), Jpeg(2));
    TStripItemDataObj *unchecked = card.Add(QStringLiteral("IMG_0003.JPG"), Jpeg(3));
    // An empty file is among the checked ones and must be copied, dated and recorded like the
    // others.
    card.Add(QStringLiteral("EMPTY.JPG"), QByteArray());
    card.Model.SetChecked(unchecked, false);

    TScriptUi ui;
    TImportCopyOptions options = card.Options();
    options.History = &history;
    // The blanks around the subfolder must be dropped and the missing folders made; the base path
    // comes back with a closing slash, so names can be appended directly.
    options.SubFolder = QStringLiteral("  2008/trip  ");
    const TImportCopyResult result = TImportCopier(card.Model, ui, options).Run();

    EXPECT_FALSE(result.Stopped);
    EXPECT_FALSE(result.Failed);
    EXPECT_EQ(result.TargetBase, card.Target + QStringLiteral("/2008/trip/"));
    // Three of the four pictures are checked. Nothing was there before, so each target is also a
    // created file.
    ASSERT_EQ(result.Targets.size(), 3);
    EXPECT_EQ(result.Created, result.Targets);
    for (TStripItemDataObj *item : card.Items) {
        const QString copy = result.TargetBase + item->DestName;
        // An unchecked picture stays out of the history as well, so a later import still sees it
        // as not imported.
        if (item == unchecked) {
            EXPECT_FALSE(QFile::exists(copy));
            EXPECT_EQ(item->CopyState, 0);
            EXPECT_FALSE(history.IsImported(*ImportKeyOf(item->Path)));
            continue;
        }
        EXPECT_EQ(ReadTestFile(copy), ReadTestFile(item->Path)) << copy.toStdString();
        EXPECT_EQ(QFileInfo(copy).lastModified(), QFileInfo(item->Path).lastModified());
        // A finished copy changes the strip too: state 2, mark cleared, no longer new. Without the
        // cleared mark a second run would copy the picture again.
        EXPECT_EQ(item->CopyState, 2);
        EXPECT_FALSE(card.Model.IsChecked(item));
        EXPECT_FALSE(item->IsNew);
        EXPECT_TRUE(history.IsImported(*ImportKeyOf(item->Path)));
    }
    EXPECT_TRUE(Leftovers(card.Target).isEmpty());
}

TEST(ImportCopier, NothingMarkedDoesNothing)
{
    TCard card;
    // The picture is on the strip but not checked, so the run must end before it shows any file.
    card.Model.SetChecked(card.Add(QStringLiteral("A.JPG"), Jpeg(1)), false);
    TScriptUi ui;
    const TImportCopyResult result = TImportCopier(card.Model, ui, card.Options()).Run();
    EXPECT_TRUE(result.NothingMarked);
    EXPECT_EQ(ui.Shown, 0);
}

TEST(ImportCopier, AnEmptyCheckedFileIsCopied)
{
    TCard card;
    card.Add(QStringLiteral("EMPTY.JPG"), QByteArray());
    TScriptUi ui;
    // The checked files add up to 0 bytes here, so whether there is work to do has to be decided
    // by their number and not by their size.
    const TImportCopyResult result = TImportCopier(card.Model, ui, card.Options()).Run();
    EXPECT_FALSE(result.NothingMarked);
    EXPECT_FALSE(result.Failed);
    ASSERT_EQ(result.Targets.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(result.Targets.first()));
    EXPECT_EQ(QFileInfo(result.Targets.first()).size(), 0);
}

// The progress window's box may be cleared while the copies run: its state
// at the end decides, not the option the run started with.
TEST(ImportCopier, TheDeleteBoxAtTheEndDecides)
{
    // Answers no whatever state it is handed, as if the box had been cleared during the run.
    struct TKeepUi : TScriptUi
    {
        bool DeleteSourcesWanted(bool) override { return false; }
    };
    TCard card;
    // The path is copied before the run, because the item may be taken off the strip if the source
    // is deleted.
    const QString source = card.Add(QStringLiteral("A.JPG"), Jpeg(1))->Path;
    TKeepUi ui;
    TImportCopyOptions options = card.Options();
    options.DeleteSources = true;
    const TImportCopyResult result = TImportCopier(card.Model, ui, options).Run();
    EXPECT_EQ(result.Targets.size(), 1);
    EXPECT_TRUE(result.DeletedSources.isEmpty());
    EXPECT_TRUE(QFile::exists(source));
}

// Whatever was answered for the same picture, another picture of the same
// name is numbered and the file there is left alone.
TEST(ImportCopier, SamePictureFollowsTheAnswerAndAnotherPictureIsNumbered)
{
    struct TCase
    {
        TFileExistsAnswer answer;
        bool replaced;
    };
    // Both forms of each answer must act alike on a single picture; whether they also hold for
    // later ones is tested separately.
    const TCase cases[] = {{TFileExistsAnswer::Skip, false},
                           {TFileExistsAnswer::SkipAll, false},
                           {TFileExistsAnswer::Replace, true},
                           {TFileExistsAnswer::ReplaceAll, true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.answer));
        TCard card;
        card.Add(QStringLiteral("A.JPG"), Jpeg(1));
        card.Add(QStringLiteral("B.JPG"), Jpeg(2));
        // The same picture with the same time: an earlier import's copy.
        CopyBefore(card, QStringLiteral("a.jpg"), Jpeg(1));
        // Two different pictures already hold b.jpg and b(1).jpg, so the new one must go on to
        // b(2).jpg, the first free name.
        CopyBefore(card, QStringLiteral("b.jpg"), Jpeg(7));
        CopyBefore(card, QStringLiteral("b(1).jpg"), Jpeg(8));
        const ino_t oldA = Inode(card.TargetOf(QStringLiteral("a.jpg")));

        TScriptUi ui;
        // Only one answer is queued. If the copier also asked about B it would get Stop, and
        // b(2).jpg would not appear.
        ui.Answers.push_back({c.answer, {}});
        const TImportCopyResult result = TImportCopier(card.Model, ui, card.Options()).Run();

        EXPECT_EQ(ui.Asked, QStringList{QStringLiteral("a.jpg")});
        // The old and new a.jpg hold the same bytes, so only the inode shows whether the file was
        // really replaced.
        EXPECT_EQ(Inode(card.TargetOf(QStringLiteral("a.jpg"))) != oldA, c.replaced);
        EXPECT_EQ(ReadTestFile(card.TargetOf(QStringLiteral("a.jpg"))), Jpeg(1));
        EXPECT_EQ(ReadTestFile(card.TargetOf(QStringLiteral("b.jpg"))), Jpeg(7));
        EXPECT_EQ(ReadTestFile(card.TargetOf(QStringLiteral("b(1).jpg"))), Jpeg(8));
        EXPECT_EQ(ReadTestFile(card.TargetOf(QStringLiteral("b(2).jpg"))), Jpeg(2));
        // A replaced file is listed apart from the created ones. Only created files may be offered
        // for deletion after a stop, so the two lists must not mix.
        EXPECT_EQ(result.Created, QStringList{card.TargetOf(QStringLiteral("b(2).jpg"))});
        EXPECT_EQ(result.Replaced.size(), c.replaced ? 1 : 0);
        // A skipped picture stays checked: it was not imported.
        EXPECT_EQ(card.Model.IsChecked(card.Items[0]), !c.replaced);
        EXPECT_TRUE(Leftovers(card.Target).isEmpty());
    }
}

// The question is asked on what the file-exists window compares: byte size
// and pixel size. A copy made by other means (with a time of its own) is
// still the same picture; unreadable files of one size are the same only
// when every byte agrees.
TEST(ImportCopier, SamePictureIsToldBySizeAndPixelsNotByFileTime)
{
    // A is a readable picture. The two CR2 files hold no picture, so they can only be told by
    // their bytes: b meets an equal file, while c meets one of the same 4096 bytes in size but
    // with other contents.
    TCard card;
    card.Add(QStringLiteral("A.JPG"), Jpeg(1));
    card.Add(QStringLiteral("B.CR2"), QByteArray(4096, 'b'));
    card.Add(QStringLiteral("C.CR2"), QByteArray(4096, 'c'));
    for (const auto &[name, bytes] :
         {std::pair{QStringLiteral("a.jpg"), Jpeg(1)}, std::pair{QStringLiteral("b.cr2"), QByteArray(4096, 'b')},
          std::pair{QStringLiteral("c.cr2"), QByteArray(4096, 'x')}})
        WriteTestFile(card.TargetOf(name), bytes); // a time of its own: now

    TScriptUi ui;
    ui.Answers = {{TFileExistsAnswer::Skip, {}}, {TFileExistsAnswer::Skip, {}}};
    const TImportCopyResult result = TImportCopier(card.Model, ui, card.Options()).Run();

    // No question is asked about c: its file differs, so the copy is numbered c(1).cr2 and the one
    // already there keeps its bytes.
    EXPECT_EQ(ui.Asked, QStringList({QStringLiteral("a.jpg"), QStringLiteral("b.cr2")}));
    EXPECT_EQ(result.Created, QStringList{card.TargetOf(QStringLiteral("c(1).cr2"))});
    EXPECT_EQ(ReadTestFile(card.TargetOf(QStringLiteral("c.cr2"))), QByteArray(4096, 'x'));
}

TEST(ImportCopier, AnswerForAllIsAskedOnce)
{
    struct TCase
    {
        TFileExistsAnswer answer;
        int questions;
        int replaced;
    };
    // Three known pictures are met in a row. An answer for all is asked once and applied to all
    // three; a plain Skip is asked three times.
    const TCase cases[] = {
        {TFileExistsAnswer::SkipAll, 1, 0}, {TFileExistsAnswer::ReplaceAll, 1, 3}, {TFileExistsAnswer::Skip, 3, 0}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.answer));
        TCard card;
        for (unsigned i = 1; i <= 3; ++i) {
            const QString name = QStringLiteral("P%1.JPG").arg(i);
            card.Add(name, Jpeg(i));
            CopyBefore(card, name.toLower(), Jpeg(i));
        }
        // Has no file in the target, so it must be copied even after Skip for all: that answer
        // covers only pictures already there.
        card.Add(QStringLiteral("NEW.JPG"), Jpeg(9));
        TScriptUi ui;
        // Three answers are ready in each case, so a count of one question comes from the copier
        // remembering the answer and not from the script running out.
        for (int i = 0; i < 3; ++i)
            ui.Answers.push_back({c.answer, {}});
        const TImportCopyResult result = TImportCopier(card.Model, ui, card.Options()).Run();
        EXPECT_EQ(ui.Asked.size(), c.questions);
        EXPECT_EQ(result.Replaced.size(), c.replaced);
        EXPECT_EQ(result.Created, QStringList{card.TargetOf(QStringLiteral("new.jpg"))});
    }
}

TEST(ImportCopier, RenameTakesTheNewNameAndAnEmptyNameAsksAgain)
{
    TCard card;
    TStripItemDataObj *item = card.Add(QStringLiteral("A.JPG"), Jpeg(1));
    CopyBefore(card, QStringLiteral("a.jpg"), Jpeg(1));
    TScriptUi ui;
    // The first reply gives no name, which cannot be used, so the question comes back; the second
    // reply settles it. The strip item takes over the new name as well.
    ui.Answers = {{TFileExistsAnswer::Rename, {}}, {TFileExistsAnswer::Rename, QStringLiteral("holiday.jpg")}};
    const TImportCopyResult result = TImportCopier(card.Model, ui, card.Options()).Run();
    EXPECT_EQ(ui.Asked.size(), 2);
    EXPECT_EQ(item->DestName, QStringLiteral("holiday.jpg"));
    EXPECT_EQ(result.Created, QStringList{card.TargetOf(QStringLiteral("holiday.jpg"))});
    EXPECT_EQ(ReadTestFile(card.TargetOf(QStringLiteral("holiday.jpg"))), Jpeg(1));
}

TEST(ImportCopier, TurnsAndMirrorsTheCopyNotTheSource)
{
    TCard card;
    // Two different orientation values, each of which must bring the left half to the right
    // without changing the size.
    TStripItemDataObj *turned = card.Add(QStringLiteral("T.JPG"), Jpeg(1), 2);
    TStripItemDataObj *mirrored = card.Add(QStringLiteral("M.JPG"), Jpeg(2), 3);
    const QString common = MakeTempFolder(QStringLiteral("common"));
    TImporterDBHelper history(common, SpecialFolders::ProgramFolder());
    TScriptUi ui;
    TImportCopyOptions options = card.Options();
    options.History = &history;
    const TImportCopyResult result = TImportCopier(card.Model, ui, options).Run();
    ASSERT_EQ(result.Targets.size(), 2) << result.Failures.join(QLatin1Char('\n')).toStdString();
    for (TStripItemDataObj *item : {turned, mirrored}) {
        // The sampled columns 2 and 61 lie near the edges, far from the border between the halves
        // at 32, and the limit of 150 leaves room for JPEG losses against the drawn 220 and 230.
        const QImage copy(card.TargetOf(item->DestName));
        ASSERT_FALSE(copy.isNull());
        EXPECT_EQ(copy.size(), QSize(64, 48));
        // The red half moved to the right in both.
        EXPECT_GT(qBlue(copy.pixel(2, 24)), 150);
        EXPECT_GT(qRed(copy.pixel(61, 24)), 150);
        // The source must keep its exact bytes; only the copy is turned.
        EXPECT_EQ(ReadTestFile(item->Path), Jpeg(item == turned ? 1 : 2));
        EXPECT_EQ(item->CopyState, 2);
        // Unlike a plain copy, a turned one leaves the picture checked and out of the history,
        // although its state is 2.
        EXPECT_TRUE(card.Model.IsChecked(item));
        EXPECT_FALSE(history.IsImported(*ImportKeyOf(item->Path)));
    }
    // The turned copy is a newly encoded file, yet it must still carry the time of its source.
    EXPECT_EQ(QFileInfo(card.TargetOf(QStringLiteral("t.jpg"))).lastModified(), QFileInfo(turned->Path).lastModified());
    EXPECT_TRUE(Leftovers(card.Target).isEmpty());
}

TEST(ImportCopier, CopyHistoryTableIsMadeAndGetsOneRowPerKnownPicture)
{
    TCard card;
    // Only K gets a row in IMAGES; U is unknown to the catalogue. Both are copied, but only K may
    // get a history row, since that row refers to an image id.
    TStripItemDataObj *known = card.Add(QStringLiteral("K.JPG"), Jpeg(1));
    card.Add(QStringLiteral("U.JPG"), Jpeg(2));
    QByteArray fingerprint;
    ASSERT_TRUE(FileFingerprint(known->Path, 0, fingerprint));

    TDbConnection connection;
    ASSERT_TRUE(connection.Create(MakeTempFolder(QStringLiteral("cat")) + QStringLiteral("/korvane.dat")));
    ASSERT_TRUE(connection.ExecuteScript(CatalogueSchema::CatalogueTables()));
    TDataBaseObj catalogue(&connection);
    // Makes sure the table is not part of the basic schema, so finding it later proves that the
    // run made it.
    ASSERT_FALSE(catalogue.Exists("SELECT 1 FROM sqlite_master WHERE name = 'COPY_HISTORY'"));
    const qint64 id =
        catalogue.InsertRow("INSERT INTO IMAGES (HASHCODE) VALUES (:HASHCODE)", {{":HASHCODE", QString(fingerprint)}});
    ASSERT_GT(id, 0);

    TScriptUi ui;
    TImportCopyOptions options = card.Options();
    options.Catalogue = &catalogue;
    options.UseCopyHistory = true;
    const TImportCopyResult result = TImportCopier(card.Model, ui, options).Run();
    ASSERT_EQ(result.Targets.size(), 2);
    // The run computed the fingerprint itself and left it on the item; it matches the one in
    // IMAGES, which is how the image id is found.
    EXPECT_EQ(known->Hash, QString(fingerprint));
    EXPECT_EQ(catalogue.ScalarInt("SELECT COUNT(*) FROM COPY_HISTORY"), 1);
    EXPECT_EQ(catalogue.ScalarInt("SELECT ID_IMAGE FROM COPY_HISTORY"), id);
    EXPECT_EQ(catalogue.ScalarText("SELECT DEST_PATH FROM COPY_HISTORY"), card.TargetOf(QStringLiteral("k.jpg")));
}

TEST(ImportCopier, DeletesOnlySourcesWhoseCopyIsComplete)
{
    TCard card;
    TStripItemDataObj *plain = card.Add(QStringLiteral("A.JPG"), Jpeg(1));
    // Not a picture: the turn fails, so this source must stay.
    TStripItemDataObj *broken = card.Add(QStringLiteral("B.JPG"), QByteArray("no picture at all"), 2);
    // Both paths are taken now, because the item of a deleted source leaves the strip during the
    // run.
    const QString plainPath = plain->Path, brokenPath = broken->Path;
    TScriptUi ui;
    TImportCopyOptions options = card.Options();
    options.DeleteSources = true;
    const TImportCopyResult result = TImportCopier(card.Model, ui, options).Run();
    // A picture that cannot be turned is passed over and does not make the whole run fail. Its
    // source, its strip item and its place in the target stay as they were, with no half-made
    // b.jpg.
    EXPECT_FALSE(result.Failed);
    EXPECT_EQ(result.DeletedSources, QStringList{plainPath});
    EXPECT_FALSE(QFile::exists(plainPath));
    EXPECT_EQ(ReadTestFile(card.TargetOf(QStringLiteral("a.jpg"))), Jpeg(1));
    EXPECT_TRUE(QFile::exists(brokenPath));
    EXPECT_FALSE(QFile::exists(card.TargetOf(QStringLiteral("b.jpg"))));
    EXPECT_EQ(card.Model.ItemCount(), 1);
    EXPECT_EQ(card.Model.FindItem(brokenPath), broken);
    EXPECT_TRUE(Leftovers(card.Target).isEmpty());
}

TEST(ImportCopier, StopRemovesOnlyTheCopiesThisRunCreated)
{
    for (bool confirm : {true, false}) {
        SCOPED_TRACE(confirm);
        TCard card;
        for (unsigned i = 1; i <= 5; ++i)
            card.Add(QStringLiteral("P%1.JPG").arg(i), Jpeg(i));
        // The first picture replaces an earlier copy. That file belongs to an older import, so it
        // must not be offered for deletion when the run is stopped.
        CopyBefore(card, QStringLiteral("p1.jpg"), Jpeg(1));
        TScriptUi ui;
        ui.Answers.push_back({TFileExistsAnswer::Replace, {}});
        // p1 is replaced, p2 and p3 are created, and Stop is seen while p4 is shown. So exactly p2
        // and p3 are offered, and p4 never gets its name.
        ui.StopAtItem = 4;
        ui.DeleteCopies = confirm;
        TImportCopyOptions options = card.Options();
        // Switched on to show that a stop overrides it: even the sources already copied stay on
        // the card.
        options.DeleteSources = true;
        const TImportCopyResult result = TImportCopier(card.Model, ui, options).Run();
        EXPECT_TRUE(result.Stopped);
        EXPECT_FALSE(result.Failed);
        EXPECT_EQ(ui.OfferedForDeletion,
                  QStringList({card.TargetOf(QStringLiteral("p2.jpg")), card.TargetOf(QStringLiteral("p3.jpg"))}));
        EXPECT_EQ(QFile::exists(card.TargetOf(QStringLiteral("p2.jpg"))), !confirm);
        EXPECT_EQ(QFile::exists(card.TargetOf(QStringLiteral("p3.jpg"))), !confirm);
        EXPECT_EQ(ReadTestFile(card.TargetOf(QStringLiteral("p1.jpg"))), Jpeg(1));
        EXPECT_FALSE(QFile::exists(card.TargetOf(QStringLiteral("p4.jpg"))));
        // No source is deleted after a stop and the strip keeps every item.
        EXPECT_EQ(card.Model.ItemCount(), 5);
        for (unsigned i = 1; i <= 5; ++i)
            EXPECT_EQ(ReadTestFile(card.Items[i - 1]->Path), Jpeg(i));
    }
}

TEST(ImportCopier, StopDuringACopyLeavesNoFileUnderItsName)
{
    TCard card;
    // Large enough for several chunks.
    QByteArray big = Jpeg(1);
    // Adds 3 MiB behind the picture, so that the copy takes more than one write and can be stopped
    // in between. The copier moves bytes and does not care that they are no longer a clean JPEG.
    big += QByteArray(3 << 20, 'x');
    card.Add(QStringLiteral("BIG.JPG"), big);
    TScriptUi ui;
    // Stop is requested from progress step 8 of this single file, when writing has begun but the
    // file does not yet have its name.
    ui.StopAtStep = 8;
    ui.DeleteCopies = true;
    const TImportCopyResult result = TImportCopier(card.Model, ui, card.Options()).Run();
    // Being stopped is not a failure: no error is shown, and the half-written temporary file is
    // removed without counting as a created copy.
    EXPECT_TRUE(result.Stopped);
    EXPECT_FALSE(result.Failed);
    EXPECT_TRUE(ui.Failed.isEmpty());
    EXPECT_FALSE(QFile::exists(card.TargetOf(QStringLiteral("big.jpg"))));
    EXPECT_EQ(ReadTestFile(card.Items[0]->Path), big);
    EXPECT_TRUE(Leftovers(card.Target).isEmpty());
}

// A write error or a full disk in the middle of a file: the run stops with
// the error, every source is whole, nothing half-written carries a final
// name, and a file that was being replaced is still the old one.
TEST(ImportCopier, WriteFaultsLeaveSourcesAndTargetsWhole)
{
    struct TCase
    {
        int error;
        qint64 failAfter; // bytes of the whole run written before the fault
        bool shortWrite;  // the disk takes part of a chunk, then nothing
    };
    // The first case fails on the very first write, the second once 1 MiB has been written, the
    // third after 1 MiB and 5000 bytes with the last write cut short. Each limit lies below the 3
    // MiB that every picture here exceeds.
    const TCase cases[] = {{EIO, 0, false}, {EIO, 1 << 20, false}, {ENOSPC, (1 << 20) + 5000, true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.failAfter);
        TCard card;
        QByteArray big = Jpeg(1) + QByteArray(3 << 20, 'y');
        card.Add(QStringLiteral("A.JPG"), big);
        card.Add(QStringLiteral("B.JPG"), Jpeg(2) + QByteArray(3 << 20, 'z'));
        // The target already holds b.jpg with the bytes of its source, so any whole version passes
        // the later check and only a damaged or missing one fails it.
        CopyBefore(card, QStringLiteral("b.jpg"), Jpeg(2) + QByteArray(3 << 20, 'z'));
        qint64 written = 0;
        TImportCopyOptions options = card.Options();
        options.DeleteSources = true;
        // Stands in for write and keeps its contract: the number of bytes taken, or -1 with errno
        // set. It refers to the local counter and case, so these must outlive the run.
        options.Writer = [&](int fd, const char *data, size_t size) -> ssize_t {
            qint64 room = c.failAfter - written;
            if (room <= 0) {
                errno = c.error;
                return -1;
            }
            // With 5000 bytes of room left, a larger write takes only 5000 and returns that. The
            // copier has to come back with the rest, and that next call finds no room and gets the
            // error.
            if (c.shortWrite)
                size = std::min<size_t>(size, static_cast<size_t>(room));
            const ssize_t n = ::write(fd, data, size);
            if (n > 0)
                written += n;
            return n;
        };
        TScriptUi ui;
        ui.Answers.push_back({TFileExistsAnswer::Replace, {}});
        const TImportCopyResult result = TImportCopier(card.Model, ui, options).Run();
        EXPECT_TRUE(result.Failed);
        // Unlike a picture that cannot be turned, a write error ends the run, and it is reported
        // once and not again for every file that follows.
        EXPECT_TRUE(result.Stopped);
        EXPECT_EQ(ui.Failed.size(), 1);
        EXPECT_FALSE(result.Failures.isEmpty());
        EXPECT_EQ(ReadTestFile(card.Items[0]->Path), big);
        EXPECT_EQ(ReadTestFile(card.Items[1]->Path), Jpeg(2) + QByteArray(3 << 20, 'z'));
        EXPECT_TRUE(result.DeletedSources.isEmpty());
        // Either a.jpg is complete or it does not exist.
        const QString a = card.TargetOf(QStringLiteral("a.jpg"));
        // Both outcomes are allowed, because how much goes into one write decides whether A was
        // finished before the fault. A part of A under its final name is not.
        EXPECT_TRUE(!QFile::exists(a) || ReadTestFile(a) == big);
        EXPECT_EQ(ReadTestFile(card.TargetOf(QStringLiteral("b.jpg"))), Jpeg(2) + QByteArray(3 << 20, 'z'));
        EXPECT_TRUE(Leftovers(card.Target).isEmpty());
    }
}

TEST(ImportCopier, TooLittleSpaceAsksFirst)
{
    for (bool goOn : {false, true}) {
        TCard card;
        card.Add(QStringLiteral("A.JPG"), Jpeg(1));
        TScriptUi ui;
        ui.LowSpaceAnswer = goOn;
        TImportCopyOptions options = card.Options();
        // 10 bytes are less than the picture needs, so the question must come, whatever the real
        // disk has free.
        options.FreeSpace = [](const QString &) { return qint64(10); };
        const TImportCopyResult result = TImportCopier(card.Model, ui, options).Run();
        EXPECT_EQ(ui.LowSpaceAsked, 1);
        // A refusal ends the run with its own flag and before anything is written; agreeing lets
        // the copy go ahead, and here it succeeds on the real disk.
        EXPECT_EQ(result.LowSpaceRefused, !goOn);
        EXPECT_EQ(QFile::exists(card.TargetOf(QStringLiteral("a.jpg"))), goOn);
    }
}

TEST(ImportCopier, SizesAndSpaceAreSixtyFourBit)
{
    TStripModel model;
    TStripGroupDataObj *group = model.AddGroup(std::make_unique<TStripGroupDataObj>(), false, true);
    // No such files exist on disk: the sum is taken from the sizes held by the strip items, which
    // are checked when added.
    for (int i = 0; i < 3; ++i) {
        auto item = std::make_unique<TStripItemDataObj>();
        item->Path = QStringLiteral("/card/MVI_%1.MP4").arg(i);
        item->Size = (qint64(4) << 30) + 1; // a 4 GiB video
        model.AddItem(group, std::move(item), false);
    }
    // The true sum is 12884901891. Kept in 32 bits, each size would shrink to 1 and the sum to 3,
    // and the space check would let far too much through.
    EXPECT_EQ(TImportCopier::MarkedSize(model), 3 * ((qint64(4) << 30) + 1));
    // A folder the copy is still to make is measured at its parent.
    const QString folder = MakeTempFolder(QStringLiteral("space"));
    EXPECT_GT(TImportCopier::AvailableSpace(folder + QStringLiteral("/not/yet/made")), 0);
    // The number goes before the extension of the file name. The dot in the folder x.y must not be
    // taken for one, so a name without an extension gets the number at its end.
    EXPECT_EQ(TImportCopier::NumberedName(QStringLiteral("/t/x.y/name.jpg"), 2), QStringLiteral("/t/x.y/name(2).jpg"));
    EXPECT_EQ(TImportCopier::NumberedName(QStringLiteral("/t/x.y/name"), 1), QStringLiteral("/t/x.y/name(1)"));
}

// The target folder is the card's own: a picture is never copied onto itself,
// so deleting the sources afterwards cannot lose it.
TEST(ImportCopier, NeverCopiesAPictureOntoItself)
{
    TCard card;
    // The name is already in lower case, so source and target are the same path once the target
    // folder is the card's own.
    TStripItemDataObj *item = card.Add(QStringLiteral("same.jpg"), Jpeg(1));
    TScriptUi ui;
    // Even a user who agrees to replace must not cause the copy. With no target recorded there is
    // also no source to delete, although deleting is switched on.
    ui.Answers.push_back({TFileExistsAnswer::Replace, {}});
    TImportCopyOptions options = card.Options();
    options.TargetFolder = card.Card + QStringLiteral("/DCIM");
    options.DeleteSources = true;
    const TImportCopyResult result = TImportCopier(card.Model, ui, options).Run();
    EXPECT_TRUE(result.Targets.isEmpty());
    EXPECT_TRUE(result.DeletedSources.isEmpty());
    EXPECT_EQ(ReadTestFile(item->Path), Jpeg(1));
}

// Copies are flushed and named in batches: a full disk late in a long run
// leaves every named copy complete, names nothing after the fault, and keeps
// every source.
TEST(ImportCopier, FullDiskLateInALongRunKeepsEveryNamedCopyWhole)
{
    TCard card;
    const int count = 40;
    for (int i = 0; i < count; ++i)
        card.Add(QStringLiteral("P%1.JPG").arg(i), Jpeg(unsigned(i) + 1, 16, 16));
    // The size of the first picture serves as the measure. The others may differ a little with
    // their seed, which is why the number of copies is checked as a range below.
    const qint64 sizeEach = card.Items[0]->Size;
    qint64 written = 0;
    TImportCopyOptions options = card.Options();
    options.DeleteSources = true;
    options.Writer = [&](int fd, const char *data, size_t size) -> ssize_t {
        // The limit is tested before each write and equality still passes. With pictures of equal
        // size written in one go, 30 of them reach the limit exactly, the 31st is still taken and
        // the 32nd fails.
        if (written > sizeEach * 30) {
            errno = ENOSPC;
            return -1;
        }
        const ssize_t n = ::write(fd, data, size);
        written += n > 0 ? n : 0;
        return n;
    };
    TScriptUi ui;
    const TImportCopyResult result = TImportCopier(card.Model, ui, options).Run();
    EXPECT_TRUE(result.Failed);
    // The copies before the fault are named, none after it.
    EXPECT_GE(result.Created.size(), 20);
    // At most 31 pictures fit. The lower bound of 20 makes sure that batches finished before the
    // fault keep their names and are not thrown away with the failed one.
    EXPECT_LT(result.Created.size(), 32);
    for (qsizetype i = 0; i < result.Created.size(); ++i)
        EXPECT_EQ(result.Created[i], card.TargetOf(QStringLiteral("p%1.jpg").arg(i)));
    // Even the sources of complete, named copies stay, because deleting waits for a run that ended
    // without a fault.
    EXPECT_TRUE(result.DeletedSources.isEmpty());
    for (int i = 0; i < count; ++i) {
        const QString copy = card.TargetOf(QStringLiteral("p%1.jpg").arg(i));
        // The list and the folder must agree both ways: no file that is not listed, and no listed
        // name without its file.
        EXPECT_EQ(QFile::exists(copy), result.Created.contains(copy)) << i;
        if (QFile::exists(copy)) {
            EXPECT_EQ(ReadTestFile(copy), ReadTestFile(card.Items[size_t(i)]->Path));
        }
        EXPECT_EQ(ReadTestFile(card.Items[size_t(i)]->Path), Jpeg(unsigned(i) + 1, 16, 16));
    }
    EXPECT_TRUE(Leftovers(card.Target).isEmpty());
}

// Copying needs no decoding: a picture whose thumbnail could not be made
// (the strip marks it "!") is copied like the others, and nothing is listed.
TEST(ImportCopier, APictureWithoutThumbnailIsCopiedLikeTheOthers)
{
    TCard card;
    card.Add(QStringLiteral("IMG_0001.JPG"), Jpeg(1));
    TStripItemDataObj *damaged = card.Add(QStringLiteral("IMG_0002.JPG"), QByteArray("\xFF\xD8 no picture here"));
    // The state of an item after its thumbnail has failed. The mark stands where a fingerprint
    // would be, so the copier must not take it as a reason to skip the file.
    damaged->Hash = QStringLiteral("!");
    damaged->Loaded = true;
    damaged->InCatalogue = true;
    TScriptUi ui;
    const TImportCopyResult result = TImportCopier(card.Model, ui, card.Options()).Run();
    EXPECT_FALSE(result.Failed);
    ASSERT_EQ(result.Targets.size(), 2);
    EXPECT_EQ(ReadTestFile(card.TargetOf(QStringLiteral("img_0002.jpg"))), ReadTestFile(damaged->Path));
    EXPECT_EQ(damaged->CopyState, 2);
    EXPECT_TRUE(result.Skipped.empty());
    // With nothing skipped the report is not made at all, so the user gets no empty list.
    EXPECT_EQ(ui.ReportCount, 0);
}

// Whatever the reason, a checked picture that was not copied is listed at the
// end of the run with that reason, in the strip's order.
TEST(ImportCopier, EveryCheckedPictureNotCopiedIsListedWithItsReason)
{
    TCard card;
    const QByteArray same = Jpeg(1);
    const QString exists = card.Add(QStringLiteral("A.JPG"), same)->Path;
    // Same bytes and time as the source, so the question comes up for A and the one queued answer
    // skips it.
    CopyBefore(card, QStringLiteral("a.jpg"), same);
    card.Add(QStringLiteral("B.JPG"), Jpeg(2));
    // A flip of a file that holds no picture cannot be written.
    const QString unturnable = card.Add(QStringLiteral("C.JPG"), QByteArray("not a picture"), 2)->Path;
    TStripItemDataObj *nameless = card.Add(QStringLiteral("D.JPG"), Jpeg(4));
    nameless->DestName.clear(); // no name: nothing to write it under
    card.Add(QStringLiteral("E.JPG"), Jpeg(5));
    const QString notReached = card.Add(QStringLiteral("F.JPG"), Jpeg(6))->Path;
    // Not checked, so it must be missing from the list although it was not copied either.
    card.Model.SetChecked(card.Add(QStringLiteral("G.JPG"), Jpeg(7)), false);
    TScriptUi ui;
    ui.Answers.push_back({TFileExistsAnswer::Skip, {}});
    // Shown are A, B, C and E, which makes E the fourth. C is shown before its flip fails, so it
    // counts.
    ui.StopAtItem = 4; // pressed while E is shown (D, without a name, is never shown)
    const TImportCopyResult result = TImportCopier(card.Model, ui, card.Options()).Run();

    EXPECT_TRUE(result.Stopped);
    // B is missing because it was copied. E and F share one reason: to the user it makes no
    // difference whether the stop came during a picture or before it.
    const std::vector<TSkippedCopy> expected = {
        {exists, QString::fromLatin1(ImportCopyText::k_SkipExists)},
        {unturnable, QString::fromLatin1(ImportCopyText::k_SkipFailed)},
        {nameless->Path, QString::fromLatin1(ImportCopyText::k_SkipNoName)},
        {card.Items[4]->Path, QString::fromLatin1(ImportCopyText::k_SkipStopped)},
        {notReached, QString::fromLatin1(ImportCopyText::k_SkipStopped)},
    };
    EXPECT_EQ(result.Skipped, expected);
    // The window gets the same list as the result, in one call at the end and not one call per
    // picture.
    EXPECT_EQ(ui.ReportCount, 1);
    EXPECT_EQ(ui.Reported, expected);
}

TEST(ImportCopier, TheSkippedListIsCutShortWithACount)
{
    std::vector<TSkippedCopy> skipped;
    skipped.reserve(TImportCopier::k_MaxSkippedLines + 3);
    // Three entries more than the list may show, so that the cut takes place and the number left
    // out is known.
    for (int i = 0; i < TImportCopier::k_MaxSkippedLines + 3; ++i)
        skipped.push_back({QStringLiteral("/card/IMG_%1.JPG").arg(i), QStringLiteral("IMP_SKIP_FAILED")});
    const QStringList lines = TImportCopier::SkippedText(skipped).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), TImportCopier::k_MaxSkippedLines + 2);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("/card/IMG_0.JPG: ")));
    EXPECT_TRUE(lines.last().contains(QLatin1Char('3'))) << lines.last().toStdString();
}
