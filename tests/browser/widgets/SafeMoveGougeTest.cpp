// The gauge window of a move into a safe, driven by a real run on a
// temporary catalogue: stopping through its Cancel button, the questions it
// asks, and the catalogue lock it holds only while it is shown.
#include "browser/widgets/SafeMoveGouge.h"
#include "browser/widgets/GougeForm.h"
#include "database/ScannerTestSupport.h"
#include "safes/Fingerprint.h"
#include "safes/OpenSafeList.h"
#include "shared/ProgramContext.h"
#include "shared/widgets/vqz_messages.h"
#include "support/CatalogueLockProbe.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace korvane;
using namespace korvane::test;
using korvane::test::scanner::TCatalogueFixture;

namespace {

struct TThreePictures
{
    explicit TThreePictures(TCatalogueFixture &db)
    {
        const QString folder = MakeTempFolder(QStringLiteral("pictures"));
        for (int i = 0; i < 3; ++i) {
            const QString path = folder + QStringLiteral("/p%1.jpg").arg(i);
            WriteFile(path, PatternBytes(20000, i));
            QByteArray fingerprint;
            FileFingerprint(path, 0, fingerprint);
            db.AddRow(folder, QFileInfo(path).fileName(), db.AddImage(fingerprint));
            Paths << path;
        }
        bool isNew = false;
        Safe = db.Helper().AddFoundSafe(PasswordHash(QStringLiteral("pw")), 2, isNew);
        Safes.Add(Safe, QStringLiteral("pw"), 2, false);
        Items = db.Helper().GetFolderTreeItems(folder + QLatin1Char('/'));
    }
    QStringList Paths;
    int Safe = -1;
    TOpenSafeList Safes;
    TItemStructArr Items;
};

} // namespace

// The user presses Cancel while the first of three pictures is moved: asked
// whether to stop, OK leaves one picture in the safe and two plain; Cancel
// goes on with all three.
TEST(SafeMoveGouge, CancelAsksAndStopsOrGoesOn)
{
    struct TCase
    {
        const char *Name;
        int Answer;
        int Done;
    };
    for (const TCase &c : {TCase{"stop", mrOk, 1}, TCase{"go on", mrCancel, 3}}) {
        SCOPED_TRACE(c.Name);
        TCatalogueFixture db;
        TThreePictures pictures(db);
        QWidget owner;
        TSafeMoveGouge window(&owner);
        QStringList asked;
        window.SetAsk([&](const QString &text, int, int) {
            asked << text;
            return c.Answer;
        });
        int afterRuns = 0;
        window.SetAfterRun([&] {
            ++afterRuns;
            EXPECT_EQ(window.Gouge(), nullptr);
        });
        TSafeMoveHooks hooks = window.Hooks();
        const auto progress = hooks.Progress;
        QStringList labels;
        bool heldLock = false;
        hooks.Progress = [&](const QString &caption, const QString &label) {
            progress(caption, label);
            labels << window.Gouge()->lbCaption->text();
            heldLock = window.Gouge()->HoldsLock();
            if (labels.size() == 1)
                window.Gouge()->BtnCancel->click();
        };

        {
            TSafeMover mover(&db.Connection(), &pictures.Safes);
            mover.SetItems(pictures.Items);
            mover.SelectSafe(pictures.Safe);
            mover.SetHooks(hooks);
            const TSafeMoveResult result = mover.EncryptItems(false);
            EXPECT_EQ(result.Done, c.Done);
            EXPECT_EQ(result.Stopped, c.Answer == mrOk);
        }
        EXPECT_EQ(asked, QStringList{QStringLiteral("mess_abort_operation")});
        EXPECT_TRUE(heldLock);
        EXPECT_EQ(labels.first(), QStringLiteral("2 ALS_OF 3"));
        EXPECT_EQ(afterRuns, 1);
        EXPECT_EQ(window.Gouge(), nullptr);
        EXPECT_TRUE(OtherThreadCanTakeCatalogueLock());
        for (int i = 0; i < 3; ++i) {
            const bool moved = i < c.Done;
            EXPECT_EQ(QFileInfo::exists(pictures.Paths[i]), !moved) << i;
            EXPECT_EQ(QFileInfo::exists(pictures.Paths[i] + ".enc"), moved) << i;
        }
    }
}

// A run with skipped files ends with their list; a clean run shows nothing.
TEST(SafeMoveGouge, SkippedFilesAreListedAtTheEnd)
{
    TCatalogueFixture db;
    TThreePictures pictures(db);
    QFile::remove(pictures.Paths[1]);
    QWidget owner;
    TSafeMoveGouge window(&owner);
    QStringList messages;
    window.SetAsk([&](const QString &text, int, int) {
        messages << text;
        return mrOk;
    });
    TSafeMover mover(&db.Connection(), &pictures.Safes);
    mover.SetItems(pictures.Items);
    mover.SelectSafe(pictures.Safe);
    mover.SetHooks(window.Hooks());
    EXPECT_EQ(mover.EncryptItems(false).Done, 2);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(pictures.Paths[1] + QStringLiteral(": mess_skip_file_gone")));
}

// The gauge holds the catalogue lock while it is shown, however it goes
// away, and Escape only asks to stop.
TEST(SafeMoveGouge, TheGaugeHoldsTheLockWhileShown)
{
    const TProgramContext context;
    auto *gouge = new TfmGouge;
    EXPECT_TRUE(OtherThreadCanTakeCatalogueLock());
    gouge->show();
    EXPECT_FALSE(OtherThreadCanTakeCatalogueLock());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(gouge, &escape);
    EXPECT_TRUE(gouge->isVisible());
    EXPECT_TRUE(gouge->Cancelled);
    EXPECT_FALSE(OtherThreadCanTakeCatalogueLock());
    // The operation's close takes it off the screen and frees it.
    QPointer<TfmGouge> watched = gouge;
    gouge->close();
    EXPECT_FALSE(gouge->isVisible());
    EXPECT_TRUE(OtherThreadCanTakeCatalogueLock());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());

    auto *freed = new TfmGouge;
    freed->show();
    delete freed;
    EXPECT_TRUE(OtherThreadCanTakeCatalogueLock());
}
