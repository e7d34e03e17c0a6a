// The folder menu offscreen on a temporary catalogue and folder tree: which
// items it offers for which folder, and its commands run through its items.
#include "../FakeBrowserHost.h"
#include "SafesTestSupport.h"

#include "browser/widgets/FolderMenu.h"
#include "database/DataBaseHelper.h"
#include "database/DataBaseObj.h"
#include "shared/ZQFileUtils.h"
#include "shared/widgets/PicaView.h"
#include "shared/widgets/vqz_messages.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>

using namespace korvane;
using namespace korvane::test;

namespace {

// One message or question the menu put to the user, kept instead of opening a dialog.
struct TAsked
{
    QString Text;
    int Kind;
};

// Runs the menu's commands against a real temporary folder tree and catalogue, while the main
// window, the dialogs and the safe run are replaced by recorders. Tests set FolderPath, trigger an
// item and then compare host.Calls, asked, the rows and the disk.
class FolderMenu : public TSafesFixture
{
protected:
    void SetUp() override
    {
        TSafesFixture::SetUp();
        root = MakeTempFolder(QStringLiteral("menu"));
        // "_" stands for any one character in an SQL LIKE pattern, so an unescaped "My_Photos"
        // would match MyXPhotos too. The neighbour is there to catch a command that reaches beyond
        // its folder.
        for (const char *folder : {"My_Photos/sub", "MyXPhotos", "empty"})
            ASSERT_TRUE(QDir().mkpath(P(folder)));
        menu = std::make_unique<TForderPopupMenu>(nullptr, &host);
        // answer is read at the time of each question, so a test can change it between two
        // commands.
        menu->SetAsk([this](const QString &text, int kind, int) {
            asked.push_back({text, kind});
            return answer;
        });
        // Only notes the mode and the file names; no file is encrypted or decrypted by these
        // tests.
        menu->SetSafeRun([this](TSafeMoveMode mode, const QStringList &names) {
            runMode = static_cast<int>(mode);
            runNames = names;
        });
    }
    void TearDown() override
    {
        // The menu goes before the base fixture is torn down, in the reverse order of SetUp.
        menu.reset();
        TSafesFixture::TearDown();
    }

    QString P(const char *below) const { return root + QLatin1Char('/') + QLatin1String(below); }

    // Stores a picture in three steps, because the ARCHIV row needs the numbers of the folder and
    // image rows. It writes only to the catalogue and makes no file on disk. safeId 0 marks a
    // picture that is not in a safe.
    qint64 AddRow(const char *folder, const char *file, int safeId = 0)
    {
        TDataBaseHelper helper;
        // Folder names are stored with their closing slash, and the hash below is taken from that
        // same form.
        const QString name = IncludeTrailingSlash(P(folder));
        const int folderId = helper.GetOrAddFolder(name);
        TDataBaseObj db(DM->ArchDatabase());
        // File and folder together form the hash code, so the same file name in two folders still
        // gets two different codes.
        const qint64 image = db.InsertRow("INSERT INTO IMAGES (HASHCODE, ICON, THUMBNAIL) VALUES (:H, 'i', 't')",
                                          {{":H", TDbValue::Text(QByteArray(file) + folder)}});
        return db.InsertRow("INSERT INTO ARCHIV (IMAGE_ID, FOLDER_ID, FILENAME, FOLDERNAME, FOLDERHASH, FILEEXT, "
                            "DATETIME, WIDTH, HEIGHT, FILESIZE, EXIFDATETIME, SAFEID, DELETED) VALUES (:IMG, :FID, "
                            ":FILE, :FOLDER, :HASH, '.JPG', 40000, 64, 48, 100, 40000, :SAFE, 0)",
                            {{":IMG", image},
                             {":FID", folderId},
                             {":FILE", QString::fromLatin1(file)},
                             {":FOLDER", name},
                             {":HASH", GetFolderHash(name).Min},
                             {":SAFE", safeId}});
    }
    bool RowExists(qint64 id)
    {
        return TDataBaseObj(DM->ArchDatabase())
                   .ScalarInt("SELECT COUNT(*) FROM ARCHIV WHERE ID = :ID", {{":ID", id}}) == 1;
    }
    QStringList ExcludedRows()
    {
        QStringList list;
        TDataBaseHelper().GetNotScannedFolders(list, false);
        return list;
    }

    // The names of the items the menu offers, separators included.
    QStringList Offered()
    {
        // Decides which items are visible without opening the menu, so the names can be read
        // offscreen.
        menu->UpdateItems();
        QStringList names;
        // Cuts the leading "mi" from each object name, so miScan is listed as "Scan" and the
        // expected strings stay short.
        for (QAction *item : menu->Items())
            if (item->isVisible())
                names << item->objectName().mid(2);
        return names;
    }

    QString root;
    // Declared before the menu, which holds a pointer to it, so it is destroyed after the menu.
    TFakeBrowserHost host;
    std::unique_ptr<TForderPopupMenu> menu;
    std::vector<TAsked> asked;
    int answer = mrYes;
    // -1 means that no safe run has been started.
    int runMode = -1;
    QStringList runNames;
};

} // namespace

TEST_F(FolderMenu, HasItsEighteenItemsInOrderWithTheirTexts)
{
    const QList<QAction *> items = menu->Items();
    // ASSERT, because the checks that follow make no sense if the items themselves are missing.
    ASSERT_EQ(items.size(), 18);
    EXPECT_EQ(menu->actions(), items);
    const QStringList separators{QStringLiteral("miSep1"), QStringLiteral("miSep2"), QStringLiteral("miSep3")};
    for (QAction *item : items)
        EXPECT_EQ(item->isSeparator(), separators.contains(item->objectName())) << item->objectName().toStdString();
    EXPECT_EQ(menu->miCreate->text(), QStringLiteral("Create folder"));
    EXPECT_EQ(menu->miRemoveFavorite->text(), QStringLiteral("Remove from favourites"));
    EXPECT_EQ(menu->miPaste->shortcut(), QKeySequence(QStringLiteral("Ctrl+V")));
    // The pictures come with the first opening.
    menu->UpdateItems();
    EXPECT_FALSE(menu->miCreate->icon().isNull());
    EXPECT_FALSE(menu->miEncrypt->icon().isNull());
    EXPECT_TRUE(menu->miScan->icon().isNull());
}

// What the menu offers follows the folder, the favourites, the exclusions,
// the owner and the view.
TEST_F(FolderMenu, OffersTheItemsThatFitTheFolder)
{
    TPicaView grouped;
    grouped.AddGroup(QStringLiteral("2024"));
    TPicaView empty;
    TPicaView category;
    category.ViewKind = TCustomPicaView::vkCategory;
    category.AddGroup(QStringLiteral("Family"));

    // %1 is the place of the favourites item, since a folder offers either adding or removing,
    // never both.
    const QString all = QStringLiteral("ScanExclusion Scan Encrypt Decrypt Sep1 %1 Sep2 Create Delete Rename Refresh "
                                       "Copy Cut Paste");
    // Tag is 1 when the menu belongs to the folder tree and 0 when it belongs to a picture view.
    struct TCase
    {
        const char *Name;
        QString Folder;
        int Tag;
        TPicaView *View;
        bool Favourite;
        QString Expected;
    };
    // Expand and Collapse need both Tag 0 and a view with groups, so the tree case lacks them even
    // though its view has a group. A vanished folder offers no favourites item, even when it is a
    // favourite. The root cannot be deleted or renamed, and a category view has no copy, cut or
    // paste.
    const std::vector<TCase> cases = {
        {"tree", P("My_Photos"), 1, &grouped, false, all.arg(QStringLiteral("AddFavorite"))},
        {"tree, favourite", P("My_Photos"), 1, nullptr, true, all.arg(QStringLiteral("RemoveFavorite"))},
        {"view with groups", P("My_Photos"), 0, &grouped, false,
         all.arg(QStringLiteral("AddFavorite")) + QStringLiteral(" Sep3 Expand Collapse")},
        {"view without groups", P("My_Photos"), 0, &empty, false, all.arg(QStringLiteral("AddFavorite"))},
        {"vanished, tree", P("gone"), 1, &grouped, false, QStringLiteral("Sep1 Sep2 Refresh Copy Cut Paste")},
        {"vanished, view", P("gone"), 0, &grouped, true,
         QStringLiteral("Sep1 Sep2 Refresh Copy Cut Paste Sep3 Expand Collapse")},
        {"drive root", QStringLiteral("/"), 1, nullptr, false,
         QStringLiteral("ScanExclusion Scan Encrypt Decrypt Sep1 AddFavorite Sep2 Create Refresh Copy Cut Paste")},
        {"category view", P("My_Photos"), 0, &category, false,
         QStringLiteral("ScanExclusion Scan Encrypt Decrypt Sep1 AddFavorite Sep2 Create Delete Rename Refresh Sep3 "
                        "Expand Collapse")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Set anew for each case, so a favourite from one case does not carry over to the next.
        host.Favorites = c.Favourite ? QStringList{c.Folder} : QStringList{};
        menu->FolderPath = c.Folder;
        menu->Tag = c.Tag;
        menu->View = c.View;
        EXPECT_EQ(Offered().join(QLatin1Char(' ')), c.Expected);
    }
}

TEST_F(FolderMenu, ExclusionItemAndPasteFollowTheMainWindow)
{
    menu->FolderPath = P("My_Photos");
    menu->UpdateItems();
    EXPECT_FALSE(menu->miScanExclusion->isChecked());
    EXPECT_EQ(menu->miScanExclusion->text(), QStringLiteral("Do not scan this folder"));
    EXPECT_FALSE(menu->miPaste->isEnabled());

    // The exclusion ends in a slash while FolderPath has none; the menu must still see them as the
    // same folder.
    host.Excluded = {P("My_Photos/")};
    host.Paste = true;
    menu->UpdateItems();
    EXPECT_TRUE(menu->miScanExclusion->isChecked());
    EXPECT_EQ(menu->miScanExclusion->text(), QStringLiteral("Scan this folder again"));
    EXPECT_TRUE(menu->miPaste->isEnabled());

    // Showing the menu decides afresh.
    host.Excluded.clear();
    // The item is still checked from the last update, so only a new decision made while opening
    // can clear it.
    menu->popup(QPoint(10, 10));
    EXPECT_FALSE(menu->miScanExclusion->isChecked());
    menu->close();
}

// Excluding through the menu removes the subtree's rows only, stores the entry
// with its "/", and has the main window reload its list; taking it back
// removes the entry again.
TEST_F(FolderMenu, ExcludingAndTakingBackThroughTheMenu)
{
    // One row in the folder itself, one in a folder below it and one in the neighbour that an
    // unescaped "_" would also match.
    const qint64 inside = AddRow("My_Photos", "a.jpg");
    const qint64 below = AddRow("My_Photos/sub", "b.jpg");
    const qint64 neighbour = AddRow("MyXPhotos", "c.jpg");
    // The catalogue's default exclusions.
    const QStringList before = ExcludedRows();
    menu->FolderPath = P("My_Photos");
    menu->UpdateItems();
    menu->miScanExclusion->trigger();
    EXPECT_FALSE(RowExists(inside));
    EXPECT_FALSE(RowExists(below));
    EXPECT_TRUE(RowExists(neighbour));
    // The default exclusions must stay as they were, with the new entry added after them.
    EXPECT_EQ(ExcludedRows(), before + QStringList{P("My_Photos/")});
    EXPECT_EQ(host.Calls, (QStringList{QStringLiteral("LoadExcludedFolders"), QStringLiteral("FoldersChanged 1"),
                                       QStringLiteral("RestartTreeRepaint")}));

    host.Calls.clear();
    // The host only records the request to reload, so the test puts the new entry into its list by
    // hand.
    host.Excluded = {P("My_Photos/")};
    menu->miScanExclusion->trigger();
    // Excluded folders above it go too (the test's folders lie below "/tmp/").
    QStringList kept;
    for (const QString &entry : before)
        if (!P("My_Photos/").startsWith(entry))
            kept << entry;
    // The folder's own entry is not in before, so this also proves that it was removed.
    EXPECT_EQ(ExcludedRows(), kept);
    EXPECT_EQ(host.Calls, (QStringList{QStringLiteral("LoadExcludedFolders"), QStringLiteral("FoldersChanged 1"),
                                       QStringLiteral("RestartTreeRepaint")}));
}

TEST_F(FolderMenu, CreatesOnlyAValidNewName)
{
    menu->FolderPath = P("My_Photos");
    QString typed;
    // Stands in for the name dialog and returns true as if confirmed. typed is captured by
    // reference, so each pass of the loop supplies its own name.
    menu->SetAskName([&typed](const QString &, QString &name) {
        name = typed;
        return true;
    });
    // In turn: nothing, the parent folder, a name with a path separator, a folder that already
    // exists, and a control character.
    for (const char *bad : {"", "..", "a/b", "sub", "x\ty"}) {
        SCOPED_TRACE(bad);
        typed = QString::fromLatin1(bad);
        asked.clear();
        menu->miCreate->trigger();
        // Each bad name gives exactly one message and does not reach the main window.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Kind, 3);
        EXPECT_TRUE(host.Calls.isEmpty());
    }
    // Looks at the disk as well, since a folder could have been made in spite of the message.
    EXPECT_EQ(QDir(P("My_Photos")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"sub"});

    // "%" and "_" have a meaning in SQL patterns but are ordinary characters in a folder name, so
    // the name must be accepted and used unchanged.
    typed = QStringLiteral("50%_off");
    asked.clear();
    menu->miCreate->trigger();
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(QFileInfo(P("My_Photos/50%_off")).isDir());
    EXPECT_EQ(host.Calls, (QStringList{QStringLiteral("FoldersChanged 0"),
                                       QStringLiteral("OpenFolder %1  1").arg(P("My_Photos/50%_off"))}));
}

TEST_F(FolderMenu, RenameAsksTheMainWindowOnlyForAValidNewName)
{
    // With the closing slash on purpose: the name offered for editing and both paths passed on
    // must come out without it.
    menu->FolderPath = P("My_Photos/");
    QString shown;
    bool confirm = false;
    // name goes both ways: it arrives holding the current name and leaves holding the typed one.
    // The return value says whether the user confirmed.
    menu->SetAskName([&](const QString &, QString &name) {
        shown = name;
        name = QStringLiteral("Holiday_2024");
        return confirm;
    });
    menu->miRename->trigger();
    EXPECT_EQ(shown, QStringLiteral("My_Photos"));
    // The dialog did change the name, but it returned false, so nothing may happen.
    EXPECT_TRUE(host.Calls.isEmpty());

    confirm = true;
    menu->miRename->trigger();
    EXPECT_EQ(host.Calls, QStringList{QStringLiteral("RenameFolder %1 %2").arg(P("My_Photos"), P("Holiday_2024"))});

    host.Calls.clear();
    menu->SetAskName([](const QString &, QString &name) {
        // This folder already exists beside the one being renamed.
        name = QStringLiteral("MyXPhotos");
        return true;
    });
    menu->miRename->trigger();
    EXPECT_TRUE(host.Calls.isEmpty());
    // asked was not cleared, so a count of 1 also shows that the cancelled and the valid rename
    // gave no message.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].Text.contains(QStringLiteral("MyXPhotos"))) << asked[0].Text.toStdString();
}

// The folder goes to the trash only when the user says yes, and its rows
// leave the catalogue only then; the neighbour's rows stay.
TEST_F(FolderMenu, DeleteAsksThenTrashesAndDropsTheRows)
{
    const qint64 inside = AddRow("My_Photos/sub", "a.jpg");
    const qint64 neighbour = AddRow("MyXPhotos", "c.jpg");
    menu->FolderPath = P("My_Photos");
    // With No, the folder, its row and the main window must all be left alone.
    answer = mrNo;
    menu->miDelete->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Kind, 0);
    EXPECT_TRUE(QFileInfo(P("My_Photos")).isDir());
    EXPECT_TRUE(RowExists(inside));
    EXPECT_TRUE(host.Calls.isEmpty());

    answer = mrYes;
    menu->miDelete->trigger();
    EXPECT_FALSE(QFileInfo::exists(P("My_Photos")));
    EXPECT_FALSE(RowExists(inside));
    EXPECT_TRUE(RowExists(neighbour));
    // The deleted folder can no longer be shown, so the view is sent to its parent, here the root
    // of the test tree.
    EXPECT_EQ(host.Calls,
              (QStringList{QStringLiteral("FoldersChanged 1"), QStringLiteral("OpenFolder %1  1").arg(root)}));
}

TEST_F(FolderMenu, SafeItemsRunOnTheFittingFilesOrSayThereAreNone)
{
    AddRow("My_Photos", "a.jpg");
    AddRow("My_Photos/sub", "b.jpg");
    AddRow("MyXPhotos", "c.jpg");
    menu->FolderPath = P("My_Photos");
    // The rows all have safe number 0, so there is nothing to decrypt and the menu only gives a
    // message.
    menu->miDecrypt->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, LangText(QStringLiteral("ALS_ENC_IMAGES_NOT_FOUND")));
    EXPECT_EQ(asked[0].Kind, 3);
    EXPECT_EQ(runMode, -1);

    menu->miEncrypt->trigger();
    EXPECT_EQ(runMode, static_cast<int>(TSafeMoveMode::EncryptNames));
    // Sorted first, because the order in which the catalogue returns the files is not part of the
    // test.
    runNames.sort();
    // Includes the file in the subfolder but not the one in MyXPhotos.
    EXPECT_EQ(runNames, (QStringList{P("My_Photos/a.jpg"), P("My_Photos/sub/b.jpg")}));

    asked.clear();
    // The folder exists on disk but has no rows, which is what decides here.
    menu->FolderPath = P("empty");
    menu->miEncrypt->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, LangText(QStringLiteral("ALS_IMAGES_NOT_FOUND")));
}

TEST_F(FolderMenu, SimpleItemsCallTheMainWindow)
{
    menu->FolderPath = P("My_Photos");
    menu->miScan->trigger();
    menu->miAddFavorite->trigger();
    menu->miRemoveFavorite->trigger();
    // The same Refresh item is run once as the tree's menu and once as the view's. ScanFolder
    // appears only once in the list below, so the two owners are not treated alike.
    menu->Tag = 1;
    menu->miRefresh->trigger();
    menu->Tag = 0;
    menu->miRefresh->trigger();
    const QString f = P("My_Photos");
    EXPECT_EQ(host.Calls, (QStringList{QStringLiteral("ScanFolderTree ") + f, QStringLiteral("AddFavorite ") + f,
                                       QStringLiteral("RemoveFavorite ") + f, QStringLiteral("RefreshFavorites"),
                                       QStringLiteral("FoldersChanged 0"), QStringLiteral("ScanFolder ") + f}));
    std::vector<bool> expand;
    // Sender and receiver share a thread, so the lambda runs inside trigger and the vector can be
    // checked right after.
    QObject::connect(menu.get(), &TForderPopupMenu::OnExpandGroups, [&expand](bool e) { expand.push_back(e); });
    menu->miExpand->trigger();
    menu->miCollapse->trigger();
    EXPECT_EQ(expand, (std::vector<bool>{true, false}));
}

// Copy or cut puts the folder on the clipboard for the desktop's file
// managers too; paste copies (or moves) it in without overwriting anything.
TEST_F(FolderMenu, CopyCutAndPasteAFolder)
{
    // A file inside shows that the contents are carried along, not just the folder.
    WriteTestFile(P("My_Photos/sub/p.jpg"), "picture");
    menu->FolderPath = P("My_Photos/sub");
    menu->miCopy->trigger();
    const QMimeData *data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(P("My_Photos/sub"))});
    // GNOME's format starts with a line naming the operation, which tells a file manager whether
    // to copy or to move.
    EXPECT_TRUE(data->data(QStringLiteral("x-special/gnome-copied-files")).startsWith("copy\n"));

    menu->FolderPath = P("MyXPhotos");
    menu->miPaste->trigger();
    // The second paste finds "sub" taken and has to use "sub_1", leaving the first copy alone. It
    // also shows that a copy stays on the clipboard for more than one paste.
    menu->miPaste->trigger();
    EXPECT_EQ(ReadTestFile(P("MyXPhotos/sub/p.jpg")), "picture");
    EXPECT_EQ(ReadTestFile(P("MyXPhotos/sub_1/p.jpg")), "picture");
    EXPECT_TRUE(QFileInfo::exists(P("My_Photos/sub/p.jpg")));

    menu->FolderPath = P("My_Photos/sub");
    menu->miCut->trigger();
    menu->FolderPath = P("empty");
    // After a cut the folder is moved, so it must appear here and be gone from My_Photos.
    menu->miPaste->trigger();
    EXPECT_EQ(ReadTestFile(P("empty/sub/p.jpg")), "picture");
    EXPECT_FALSE(QFileInfo::exists(P("My_Photos/sub")));
    // None of the pastes, not even the one with a name clash, asked the user anything.
    EXPECT_TRUE(asked.empty());
    // Pasting a cut twice would find nothing the second time.
    EXPECT_FALSE(QApplication::clipboard()->mimeData() &&
                 QApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("x-special/gnome-copied-files")));
}
