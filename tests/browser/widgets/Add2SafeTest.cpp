// The add-to-safe dialog on a temporary catalogue with real pictures: choosing
// the safe, its password prompt, the run with its gauge, stopping half way,
// the list of skipped files, and the way back out of the safe.
#include "SafesTestSupport.h"

#include "browser/widgets/FmAdd2Safe.h"
#include "browser/widgets/GougeForm.h"
#include "database/DataBaseHelper.h"
#include "database/DataBaseObj.h"
#include "safes/Fingerprint.h"
#include "safes/OpenSafeList.h"
#include "safes/widgets/FmPassword.h"
#include "shared/ZQFileUtils.h"
#include "shared/widgets/ProgramDesign.h"
#include "shared/widgets/vqz_messages.h"
#include "support/TestFiles.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

#include <thread>

using namespace korvane;
using namespace korvane::test;

namespace {

// The helpers set up files and rows together and then count both, since a move into a safe changes
// the name on disk as well as the SAFEID in the catalogue.
class Add2Safe : public TSafesFixture
{
protected:
    // The dialog's buttons show the program's pictures.
    std::unique_ptr<TProgramPart> Design() override { return std::make_unique<TProgramDesign>(); }

    // Pictures on disk, each with its catalogue row, as the scanner leaves them.
    QStringList MakePictures(int count)
    {
        const QString folder = MakeTempFolder(QStringLiteral("pictures"));
        TDataBaseHelper helper;
        const QString folderName = IncludeTrailingSlash(folder);
        const int folderId = helper.GetOrAddFolder(folderName);
        TDataBaseObj db(DM->ArchDatabase());
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString path = folder + QStringLiteral("/photo%1.jpg").arg(i);
            QImage image(64, 48, QImage::Format_RGB32);
            // Hues step by 60 degrees and repeat from the seventh picture on; the number drawn on
            // top still makes each image different, so the fingerprints come from different
            // contents.
            image.fill(QColor::fromHsv(i * 60 % 360, 200, 220));
            // The painter is a temporary that ends with this statement, so painting is finished
            // before the image is saved.
            QPainter(&image).drawText(8, 30, QString::number(i));
            EXPECT_TRUE(image.save(path, "JPEG"));
            QByteArray fingerprint;
            EXPECT_TRUE(FileFingerprint(path, 0, fingerprint));
            // The IMAGES row comes first because its key goes into the ARCHIV row. Icon and
            // thumbnail are mere words, so nothing may try to decode them.
            const qint64 imageId =
                db.InsertRow("INSERT INTO IMAGES (HASHCODE, ICON, THUMBNAIL) VALUES (:H, 'icon', 'thumb')",
                             {{":H", TDbValue::Text(fingerprint)}});
            // SAFEID 0 puts the picture outside any safe, the state RowsInSafe measures against.
            // FILESIZE is a fixed 100, not the size on disk.
            db.InsertRow("INSERT INTO ARCHIV (IMAGE_ID, FOLDER_ID, FILENAME, FOLDERNAME, FOLDERHASH, FILEEXT, "
                         "DATETIME, WIDTH, HEIGHT, FILESIZE, EXIFDATETIME, SAFEID, DELETED) VALUES (:IMG, :FID, "
                         ":FILE, :FOLDER, :HASH, '.JPG', 40000, 64, 48, 100, 40000, 0, 0)",
                         {{":IMG", imageId},
                          {":FID", folderId},
                          {":FILE", QFileInfo(path).fileName()},
                          {":FOLDER", folderName},
                          {":HASH", GetFolderHash(folderName).Min}});
            paths << path;
        }
        return paths;
    }
    TItemStructArr Items(const QStringList &paths)
    {
        // An Id of -1 means the catalogue has no row for the path. The item is appended all the
        // same, so the result keeps the order and length of the paths.
        TDataBaseHelper helper;
        TItemStructArr items;
        for (const QString &path : paths) {
            items.append(helper.GetItem(path, -1, -1));
            EXPECT_NE(items.last().Id, -1) << path.toStdString();
        }
        return items;
    }
    int RowsInSafe(int safeId)
    {
        return static_cast<int>(TDataBaseObj(DM->ArchDatabase())
                                    .ScalarInt("SELECT COUNT(*) FROM ARCHIV WHERE SAFEID = :S", {{":S", safeId}}));
    }
    bool OtherThreadGetsLock()
    {
        // The attempt is made on a second thread because a thread that already holds the lock
        // could not tell from its own try whether others are kept out. A lock gained is given back
        // at once, so asking changes nothing, and the join makes the result ready to read.
        bool got = false;
        std::thread other([&] {
            got = Lock().TryLockFolderLists();
            if (got)
                Lock().UnlockFolderLists();
        });
        other.join();
        return got;
    }
    // The extension is added to the full name, not put in place of the old one: photo0.jpg becomes
    // photo0.jpg.enc.
    static QStringList WithSafeExtension(const QStringList &paths)
    {
        QStringList result;
        for (const QString &path : paths)
            result << path + QStringLiteral(".enc");
        return result;
    }
    static int CountExisting(const QStringList &paths)
    {
        int count = 0;
        for (const QString &path : paths)
            count += QFileInfo::exists(path) ? 1 : 0;
        return count;
    }
};

// Gives the first visible gauge, or null. One that is hidden but not yet destroyed does not count,
// so null can stand for a finished run.
TfmGouge *ShownGouge()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *gouge = qobject_cast<TfmGouge *>(widget); gouge && gouge->isVisible())
            return gouge;
    return nullptr;
}

} // namespace

// The whole way of five pictures into a closed safe and back: no safe chosen
// is refused; the password of another safe opens neither safe; the safe's own
// password opens it, the user confirms, and the run moves every picture and
// its catalogue row. Decrypting brings all five back as they were.
TEST_F(Add2Safe, PicturesGoIntoTheChosenSafeAndComeBackOut)
{
    const int holidays = AddSafe(QStringLiteral("Holidays"), QStringLiteral("alpha"));
    const int work = AddSafe(QStringLiteral("Work"), QStringLiteral("beta"));
    // With no safe open, the dialog must ask for the password. The tests below leave this step out
    // and meet no prompt.
    Open().Clear();
    const QStringList pictures = MakePictures(5);
    // The contents are read before the move, as the plain files are gone afterwards; the end of
    // the test compares against them byte by byte.
    QList<QByteArray> bytes;
    for (const QString &path : pictures) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bytes << file.readAll();
    }
    TRecordingHost host;
    QStringList asked;
    // Answers OK to every question and logs its text. The log is cleared between stages, so each
    // comparison covers one stage and also fails on a question too many.
    auto answerOk = [&](const QString &text, int, int) {
        asked << text;
        return int(mrOk);
    };

    {
        TfmAdd2Safe dialog(nullptr, &host);
        dialog.SetAsk(answerOk);
        dialog.SetMode(TSafeMoveMode::EncryptItems);
        dialog.SetItems(Items(pictures));
        // The dialog holds the folder list lock for as long as it exists, not just while it is
        // visible: the lock is still held after the run has hidden the dialog, and free once the
        // block ends.
        EXPECT_FALSE(OtherThreadGetsLock());
        // The dialog is not shown yet, so isVisible would be false for everything in it;
        // isVisibleTo tells what would appear once it is.
        EXPECT_FALSE(dialog.FrSafes->btnClose->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.BtnNext->text(), Lang().GetText("menu_encrypt_files"));

        dialog.BtnNextClick();
        EXPECT_EQ(asked, QStringList{Lang().GetText("mess_sel_safe")});

        asked.clear();
        dialog.show();
        dialog.SelectSafe(holidays);
        bool wrongRejected = false;
        QString promptLabel;
        // Set up before the click, because the click returns only after the prompt has been
        // answered and the run is over. The first try is the password of Work and must leave the
        // prompt open with its message; the second is the right one and lets the run begin.
        WhenOpen<TfmPassword>([&](TfmPassword *prompt) {
            promptLabel = prompt->lbCaption->text();
            prompt->EdPassword->setText(QStringLiteral("beta"));
            prompt->BtnOk->click();
            wrongRejected = prompt->isVisible() && prompt->lbMsg->isVisible();
            prompt->EdPassword->setText(QStringLiteral("alpha"));
            prompt->BtnOk->click();
        });
        dialog.BtnNext->click();

        EXPECT_TRUE(wrongRejected);
        EXPECT_TRUE(promptLabel.contains(QStringLiteral("\"Holidays\"")));
        // The first password tried belongs to Work, so this shows that a wrong answer for one safe
        // does not open the other as a side effect.
        EXPECT_FALSE(Open().IsSafeOpen(work));
        EXPECT_TRUE(Open().IsSafeOpen(holidays));
        // The confirmation is the only entry, which also means that no list of skipped files came
        // up.
        EXPECT_EQ(asked, QStringList{Lang().GetText("mess_add_to_safe") + QStringLiteral("  \"Holidays\" ?")});
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(CountExisting(pictures), 0);
        EXPECT_EQ(CountExisting(WithSafeExtension(pictures)), 5);
        EXPECT_EQ(RowsInSafe(holidays), 5);
        // At least one of each; how often the host is told to refresh is left open.
        EXPECT_GE(host.Refills, 1);
        EXPECT_GE(host.ListReloads, 1);
        EXPECT_FALSE(OtherThreadGetsLock());
    }
    EXPECT_TRUE(OtherThreadGetsLock());

    asked.clear();
    {
        // No safe is selected and no prompt is awaited here: the first run left Holidays open, and
        // the items come from it.
        TfmAdd2Safe dialog(nullptr, &host);
        dialog.SetAsk(answerOk);
        dialog.SetMode(TSafeMoveMode::DecryptItems);
        // Plain pictures in a decryption are left out.
        TItemStructArr items = Items(WithSafeExtension(pictures));
        dialog.SetItems(items + Items(MakePictures(1)));
        EXPECT_EQ(dialog.Mover().Items().size(), 5);
        EXPECT_FALSE(dialog.plMain->isVisibleTo(&dialog));
        dialog.BtnNext->click();
        EXPECT_EQ(asked, QStringList{Lang().GetText("mess_remove_from_safe")});
        EXPECT_EQ(dialog.windowTitle(), Lang().GetText("menu_decrypt_files"));
    }
    EXPECT_EQ(CountExisting(WithSafeExtension(pictures)), 0);
    EXPECT_EQ(RowsInSafe(holidays), 0);
    for (int i = 0; i < pictures.size(); ++i) {
        QFile file(pictures[i]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << i;
        EXPECT_EQ(file.readAll(), bytes[i]) << i;
    }
}

// Cancel in the gauge during the third picture asks whether to stop; OK stops
// before the fourth, and the pictures done stay in the safe.
TEST_F(Add2Safe, StoppingHalfWayKeepsWhatIsDone)
{
    const int safe = AddSafe(QStringLiteral("Holidays"), QStringLiteral("alpha"));
    const QStringList pictures = MakePictures(5);
    TRecordingHost host;
    QStringList asked;
    TfmAdd2Safe dialog(nullptr, &host);
    dialog.SetAsk([&](const QString &text, int, int) {
        asked << text;
        return int(mrOk);
    });
    int checked = 0;
    bool gougeHeldLock = false;
    // The check is called from within the run, which makes it the place to act while the gauge is
    // up. On the third call it presses Cancel and still returns true, so the third picture is
    // completed before the stop.
    dialog.SetFileCheck([&](const TItemStruct &item) {
        if (++checked == 3) {
            TfmGouge *gouge = ShownGouge();
            // Not an ASSERT: that leaves with a plain return, which does not compile in a lambda
            // that returns a value. Hence the separate test for null below.
            EXPECT_NE(gouge, nullptr);
            if (gouge) {
                gougeHeldLock = gouge->HoldsLock();
                gouge->BtnCancel->click();
            }
        }
        return QFileInfo::exists(item.FullPath);
    });
    dialog.SetMode(TSafeMoveMode::EncryptItems);
    dialog.SetItems(Items(pictures));
    dialog.SelectSafe(safe);
    dialog.show();
    dialog.BtnNext->click();

    EXPECT_TRUE(gougeHeldLock);
    // The first question is the confirmation before the run, the second the one about stopping.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1], Lang().GetText("mess_abort_operation"));
    EXPECT_EQ(ShownGouge(), nullptr);
    // photo0 to photo2 are in the safe under their new names; photo3 and photo4 still lie there as
    // plain files.
    EXPECT_EQ(RowsInSafe(safe), 3);
    EXPECT_EQ(CountExisting(WithSafeExtension(pictures.mid(0, 3))), 3);
    EXPECT_EQ(CountExisting(pictures.mid(3)), 2);
    EXPECT_FALSE(dialog.isVisible());
}

// Dropping files on a safe (by names, no question): a name the catalogue does
// not know is skipped and named at the end; the others are moved.
TEST_F(Add2Safe, DroppedNamesWithoutARowAreListedAtTheEnd)
{
    const int safe = AddSafe(QStringLiteral("Holidays"), QStringLiteral("alpha"));
    const QStringList pictures = MakePictures(2);
    const QString stranger = MakeTempFolder(QStringLiteral("elsewhere")) + QStringLiteral("/stranger.jpg");
    // The file exists on disk, so only the missing row can be the reason for skipping it.
    WriteFile(stranger, QByteArray(500, 'x'));
    QStringList asked;
    TfmAdd2Safe dialog;
    dialog.SetAsk([&](const QString &text, int, int) {
        asked << text;
        return int(mrOk);
    });
    dialog.SetMode(TSafeMoveMode::EncryptNames);
    dialog.SetFileNames(pictures + QStringList{stranger, pictures[0] + QStringLiteral(".enc")});
    // Four names go in and three stay: the one already ending in .enc is left out at once.
    EXPECT_EQ(dialog.Mover().FileNames().size(), 3);
    dialog.SelectSafe(safe);
    dialog.BtnNext->click();

    // The single message is the closing list, so this mode asked for no confirmation.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(Lang().GetText("mess_skipped_files")));
    EXPECT_TRUE(asked[0].contains(stranger + QStringLiteral(": ") + Lang().GetText("mess_skip_no_row")));
    // Covers the .enc name as well, since that name contains this path; it was dropped silently
    // and not listed as skipped.
    EXPECT_FALSE(asked[0].contains(pictures[0]));
    EXPECT_TRUE(QFileInfo::exists(stranger));
    EXPECT_EQ(RowsInSafe(safe), 2);
}

// The dialog as the user meets it: the safes to choose from, one of them open
// and chosen. Written to <build>/pictures/add_to_safe.png.
TEST_F(Add2Safe, Picture)
{
    AddSafe(QStringLiteral("Holidays 2025"), QStringLiteral("alpha"));
    const int family = AddSafe(QStringLiteral("Family"), QStringLiteral("beta"));
    const int papers = AddSafe(QStringLiteral("Scanned papers"), QStringLiteral("gamma"));
    // Takes one safe off the open list, so that the picture shows a closed safe beside the open
    // ones.
    Open().Remove(papers);
    {
        TfmAdd2Safe dialog;
        dialog.SetMode(TSafeMoveMode::EncryptItems);
        dialog.FrSafes->FillSafes(false);
        dialog.SelectSafe(family);
        dialog.show();
        const QPixmap shot = dialog.grab();
        EXPECT_TRUE(!shot.isNull() && shot.save(PictureFolder() + QStringLiteral("/add_to_safe.png")));
        EXPECT_EQ(dialog.windowTitle(), Lang().GetText("menu_encrypt_files"));
        EXPECT_TRUE(dialog.BtnNext->font().bold());
    }
}
