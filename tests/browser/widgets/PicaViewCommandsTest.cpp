// The thumbnail view's actions and item menu on a real view, a catalogue and
// photos on disk, with a recording main window; and a picture of the view
// with its item menu open.
#include "browser/widgets/PicaViewCommands.h"
#include "browser/FakeBrowserHost.h"
#include "browser/ThumbViewTestSupport.h"
#include "browser/ViewerLauncher.h"
#include "browser/widgets/FramePicaView.h"
#include "database/ScannerTestSupport.h"
#include "platform/IniFile.h"
#include "safes/OpenSafeList.h"
#include "shared/widgets/HintFormMy.h"
#include "shared/widgets/vqz_messages.h"
#include "support/CatalogueLockProbe.h"
#include "support/FakeInfoWindowActions.h"
#include "support/ShippedTexts.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::scanner::TCatalogueFixture;

namespace {

// Every test starts with an empty view and its own temporary folder, and fills the view through
// AddPhoto. Both question hooks are replaced, so no dialog blocks the run: they log what was asked
// in m_asked and reply from m_answer and m_typed, which a test sets before it triggers an action.
class PicaViewCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The trailing slash belongs to the folder name: paths are made by plain appending, and
        // the recorded ScanFolder calls are compared with this exact text.
        m_folder = test::MakeTempFolder(QStringLiteral("summer")) + QLatin1Char('/');
        m_view = std::make_unique<TFrPicaView>(&m_catalogue.Connection(), &m_safes);
        m_view->SetHost(&m_host);
        m_commands = m_view->Commands();
        m_commands->Ask = [this](const QString &text, int, int) {
            m_asked << text;
            return m_answer;
        };
        // The name comes in as the proposal and goes out as the reply, so it has to be logged
        // before it is overwritten. Returning true means the user confirmed.
        m_commands->AskName = [this](QString &name) {
            m_asked << QStringLiteral("name ") + name;
            name = m_typed;
            return true;
        };
        m_view->resize(760, 700);
        m_view->show();
    }
    void TearDown() override
    {
        // The view works on the catalogue, the safe list and the host, so it goes first. The
        // clipboard belongs to the whole application and would carry one test's files into the
        // next.
        m_view.reset();
        QApplication::clipboard()->clear();
    }

    // A photo on disk with its catalogue row, shown in the view.
    TGridItem *AddPhoto(const QString &name, int safeId = 0)
    {
        const QString path = m_folder + name;
        // A real JPEG of 64 by 48 pixels, because the rotation test needs a file that can be
        // decoded and written again.
        EXPECT_TRUE(test::WriteFile(path, test::MakeJpeg(64, 48)));
        const int id = static_cast<int>(m_catalogue.AddRow(m_folder, name));
        TDataBaseHelper helper = m_catalogue.Helper();
        const int imageId = test::StoreThumbnail(helper, test::Photo(id, 800, 600), id);
        TItemStruct item = test::MakeItem(id, imageId, m_folder, name, 45470.0 + id, 0);
        // Only the list item gets the safe id. The catalogue row is added without it and the file
        // stays a plain JPEG, so this is enough for menu tests but not for real decryption.
        item.SafeId = safeId;
        return m_view->pvMain->AddItem(item);
    }

    // Gives the item's own data, so a test can change a path or rating in place. The item must
    // carry data, since the pointer is followed unchecked.
    static TItemDataObj &Data(TGridItem *item) { return *TCustomPicaView::ItemData(item); }

    // Replaces the selection instead of adding to it; an empty list leaves nothing selected.
    void Select(const QList<TGridItem *> &items)
    {
        m_view->pvMain->ClearSelection();
        for (TGridItem *item : items)
            m_view->pvMain->SetSelected(item, true);
    }

    test::TShippedTexts m_texts;
    test::ScopedEnvironment m_env;
    TCatalogueFixture m_catalogue{TCatalogueFixture::TContext::Existing};
    TOpenSafeList m_safes;
    test::TFakeBrowserHost m_host;
    std::unique_ptr<TFrPicaView> m_view;
    TPicaViewCommands *m_commands = nullptr;
    QString m_folder;
    QStringList m_asked;
    int m_answer = mrOk;
    QString m_typed;
};

} // namespace

// The menu is filled anew for each row, as its entries depend on three inputs: the kind of view,
// the selection and whether the main window can paste.
TEST_F(PicaViewCommandsTest, ItemMenuFollowsViewKindSelectionAndClipboard)
{
    TGridItem *plain = AddPhoto(QStringLiteral("a.jpg"));
    TGridItem *safe = AddPhoto(QStringLiteral("b.png"), 4);
    // Items covers the entries that need just a selection. Cut also needs a folder view, Encrypt a
    // selected picture outside a safe and Decrypt one inside. The mixed selection of the last row
    // therefore shows both Encrypt and Decrypt.
    const struct
    {
        uint8_t ViewKind;
        QList<TGridItem *> Selection;
        bool Paste;
        bool Items, Cut, Encrypt, Decrypt, Iptc;
    } cases[] = {
        {TCustomPicaView::vkFolder, {}, false, false, false, false, false, false},
        {TCustomPicaView::vkFolder, {plain}, true, true, true, true, false, true},
        {TCustomPicaView::vkCategory, {plain}, false, true, false, true, false, true},
        {TCustomPicaView::vkSafe, {safe}, false, true, false, false, true, false},
        // The list gives its selection in display order: the JPEG is first.
        {TCustomPicaView::vkFolder, {safe, plain}, true, true, true, true, true, true},
    };
    int row = 0;
    for (const auto &c : cases) {
        m_view->pvMain->ViewKind = c.ViewKind;
        m_host.Paste = c.Paste;
        Select(c.Selection);
        m_commands->FillEditMenu();
        // A submenu is checked through its menuAction, because that is the entry in the parent
        // menu; the visibility of the QMenu itself only tells whether it is popped up.
        for (QAction *item :
             {m_commands->miFileInfo, m_commands->miFullView, m_commands->miQuickView, m_commands->miCategory,
              m_commands->miCopy, m_commands->miDelSelected, m_commands->miCopyImage, m_commands->miRenameFile,
              m_commands->miRotateSelected->menuAction(), m_commands->miRatings->menuAction()})
            EXPECT_EQ(item->isVisible(), c.Items) << row << " " << item->text().toStdString();
        EXPECT_EQ(m_commands->miCut->isVisible(), c.Cut) << row;
        // Paste is judged by being enabled, not by being visible as the other entries are.
        EXPECT_EQ(m_commands->miPaste->isEnabled(), c.Paste) << row;
        EXPECT_EQ(m_commands->miEncryptSelected->isVisible(), c.Encrypt) << row;
        EXPECT_EQ(m_commands->miDecryptSelected->isVisible(), c.Decrypt) << row;
        EXPECT_EQ(m_commands->N1->isVisible(), c.Encrypt || c.Decrypt) << row;
        EXPECT_EQ(m_commands->miEditIPTC->isVisible(), c.Iptc) << row;
        ++row;
    }
    // Hiding a menu entry leaves the action itself, which the tool bars show.
    EXPECT_TRUE(m_commands->ActCut->isVisible());
    // An entry shows its action's key without owning it.
    EXPECT_EQ(m_commands->miRenameFile->text(), QStringLiteral("Rename file\tF2"));
    // If the entry held F2 as well as the action, Qt could find the key ambiguous and run neither,
    // so the key is only part of the text.
    EXPECT_TRUE(m_commands->miRenameFile->shortcut().isEmpty());
    EXPECT_EQ(m_commands->ActRenameFile->shortcut(), QKeySequence(Qt::Key_F2));
}

TEST_F(PicaViewCommandsTest, EnterInTheListOpensTheViewerForTheSelection)
{
    TGridItem *a = AddPhoto(QStringLiteral("a.jpg"));
    AddPhoto(QStringLiteral("b.jpg"));
    QStringList opened;
    // No launcher is set in this test, so the request to open is observed through the view's
    // signal.
    QObject::connect(m_view.get(), &TFrPicaView::OnFullScreen,
                     [&opened](const QString &file, int) { opened << QFileInfo(file).fileName(); });
    Select({a});
    // The Enter key of the number pad arrives with KeypadModifier set. That flag must not count as
    // a modifier key, or the second open would be missing.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent press(QEvent::KeyPress, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QApplication::sendEvent(m_view->pvMain, &press);
    }
    EXPECT_EQ(opened, (QStringList{QStringLiteral("a.jpg"), QStringLiteral("a.jpg")}));
    // Enter with a modifier is not the viewer's.
    QKeyEvent shifted(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier);
    // The count stays at two, one for each plain key above.
    QApplication::sendEvent(m_view->pvMain, &shifted);
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(PicaViewCommandsTest, ActionsReachFilesCatalogueAndMainWindow)
{
    TGridItem *a = AddPhoto(QStringLiteral("a.jpg"));
    TGridItem *b = AddPhoto(QStringLiteral("b.jpg"));
    const QString aPath = Data(a).FullPath;

    Select({a, b});
    m_commands->actRating3->trigger();
    EXPECT_EQ(Data(a).Rating, 3);
    EXPECT_EQ(Data(b).Rating, 3);
    EXPECT_TRUE(m_host.Calls.contains(QStringLiteral("ItemUpdated %1").arg(Data(b).Id)));

    // Forgets the calls of the rating, because the rotation's calls are compared as a complete
    // list below.
    m_host.Calls.clear();
    Select({a});
    m_commands->actRotate90->trigger();
    QImageReader reader(aPath);
    // With the automatic transform off, the size is that of the stored pixels. It turns from 64 by
    // 48 into 48 by 64 only if the picture data was rotated; a changed orientation tag alone would
    // not do it.
    reader.setAutoTransform(false);
    EXPECT_EQ(reader.size(), QSize(48, 64));
    EXPECT_EQ(m_host.Calls, QStringList({QStringLiteral("ScanFolder ") + m_folder, QStringLiteral("ViewsStale")}));

    m_commands->ActCut->trigger();
    // The clipboard owns this object, so it is read before anything else is copied.
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->urls().size(), 1);
    EXPECT_EQ(clip->urls().first().toLocalFile(), aPath);
    // The first line of this format tells file managers whether pasting moves or copies the files.
    // The URL list alone cannot say that.
    EXPECT_TRUE(clip->data(QStringLiteral("x-special/gnome-copied-files")).startsWith("cut\n"));

    m_commands->actSelectAll->trigger();
    EXPECT_EQ(m_view->pvMain->SelectedCount(), 2);
    m_commands->actClearSelection->trigger();
    EXPECT_EQ(m_view->pvMain->SelectedCount(), 0);
    Select({a});
    // With a selected out of two pictures, inverting leaves exactly b.
    m_commands->actInvertSelection->trigger();
    EXPECT_EQ(m_view->pvMain->SelectedItems(), QList<TGridItem *>({b}));
}

TEST_F(PicaViewCommandsTest, RenameTakesTheTypedNameOrSaysWhyNot)
{
    TGridItem *a = AddPhoto(QStringLiteral("IMG_1.JPG"));
    AddPhoto(QStringLiteral("taken.JPG"));
    Select({a});

    // The name is typed without an extension, just as IMG_1 is offered without one. The old .JPG
    // is put back, so this attempt clashes with taken.JPG.
    m_typed = QStringLiteral("taken");
    m_commands->ActRenameFile->trigger();
    // The refusal comes through the Ask hook, hence the second entry after the name question.
    EXPECT_EQ(m_asked, QStringList({QStringLiteral("name IMG_1"), LangText(QStringLiteral("mess_err_rename"))}));
    EXPECT_EQ(Data(a).FileName, QStringLiteral("IMG_1.JPG"));

    m_asked.clear();
    m_typed = QStringLiteral("holiday");
    m_commands->ActRenameFile->trigger();
    EXPECT_EQ(m_asked, QStringList({QStringLiteral("name IMG_1")}));
    // The upper-case extension survives the rename, and the caption and the file on disk change
    // together.
    EXPECT_EQ(a->Caption(), QStringLiteral("holiday.JPG"));
    EXPECT_TRUE(QFileInfo::exists(m_folder + QStringLiteral("holiday.JPG")));
}

// One action has three outcomes, chosen by the navigation kind: nothing in a search, removal from
// the category with the file kept, or the trash for a folder. The steps share one picture, so the
// folder part, which takes the file away, must come last.
TEST_F(PicaViewCommandsTest, DeleteAsksInCategoriesAndDoesNothingInSearches)
{
    TGridItem *a = AddPhoto(QStringLiteral("a.jpg"));
    const QString path = Data(a).FullPath;
    Select({a});

    m_view->SetNavKind(TNavKind::Search);
    m_commands->actDeleteFiles->trigger();
    EXPECT_TRUE(m_asked.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(path));

    m_view->SetNavKind(TNavKind::Category);
    m_answer = mrCancel;
    m_commands->actDeleteFiles->trigger();
    // The number in brackets is how many pictures are selected.
    EXPECT_EQ(m_asked, QStringList({LangText(QStringLiteral("mess_delete_from_category")) + QStringLiteral(" (1)")}));
    EXPECT_TRUE(m_host.Calls.isEmpty());

    TDataBaseHelper helper = m_catalogue.Helper();
    const int category = helper.AddVirtualFolder(0, QStringLiteral("Trips"), QStringLiteral("Trips"));
    // AddPhoto puts the picture in no category. The membership row made here is what the confirmed
    // delete removes, and the item has to know its id through VirtualId.
    Data(a).VirtualId = helper.AddItemToVirtualFolder(path, QStringLiteral("Trips"), category, Data(a).Id);
    m_answer = mrOk;
    m_commands->actDeleteFiles->trigger();
    EXPECT_EQ(m_host.Calls, QStringList({QStringLiteral("ItemRemoved %1 1").arg(Data(a).Id)}));
    // The membership is gone while the picture file remains.
    EXPECT_EQ(m_catalogue.Int("SELECT COUNT(*) FROM VIRTUALARCHIV"), 0);
    EXPECT_TRUE(QFileInfo::exists(path));

    // A folder view asks the trash question; No leaves everything.
    m_host.Calls.clear();
    m_asked.clear();
    m_view->SetNavKind(TNavKind::Folder);
    // The trash question goes through the main window's Questions, not through the Ask hook, so
    // m_asked stays empty in this part.
    m_host.Questions.TrashAnswer = false;
    m_commands->actDeleteFiles->trigger();
    EXPECT_EQ(m_host.Questions.Asked, QStringList({QStringLiteral("trash ") + path}));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(m_host.Calls.isEmpty());
    EXPECT_TRUE(m_asked.isEmpty());

    m_host.Questions.TrashAnswer = true;
    m_commands->actDeleteFiles->trigger();
    // Two entries, because the question that was answered with No is still in the list.
    EXPECT_EQ(m_host.Questions.Asked.size(), 2);
    EXPECT_TRUE(m_asked.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
    // After a trash delete the main window gets a folder scan, not the ItemRemoved call of the
    // category case.
    EXPECT_EQ(m_host.Calls, QStringList({QStringLiteral("ScanFolder ") + m_folder}));
}

TEST_F(PicaViewCommandsTest, EmptySpaceAsksForTheFolderMenuAndMissingFilesAreReported)
{
    AddPhoto(QStringLiteral("a.jpg"));
    QStringList folderMenu;
    QObject::connect(m_commands, &TPicaViewCommands::FolderMenuRequested,
                     [&](const QString &folder, TCustomPicaView *, const QPoint &) { folderMenu << folder; });
    // Five pixels from the lower right corner of a large view holding a single thumbnail, the
    // point is on no item, so the folder menu is asked for instead of the item menu.
    m_commands->ContextPopup(QPoint(m_view->pvMain->viewport()->width() - 5, m_view->pvMain->viewport()->height() - 5));
    EXPECT_EQ(folderMenu, QStringList({m_folder}));

    // No file was ever written under this name, so the quick view has to report it through the Ask
    // hook.
    m_commands->ShowQuickView(m_folder + QStringLiteral("gone.jpg"));
    EXPECT_EQ(m_asked, QStringList({LangText(QStringLiteral("ER_FILE_NOT_FOUND"))}));
}

TEST_F(PicaViewCommandsTest, InformationWindowShowsTheItemAndItsButtonsActOnIt)
{
    TGridItem *a = AddPhoto(QStringLiteral("a.jpg"));
    TGridItem *b = AddPhoto(QStringLiteral("b.jpg"));
    test::TFakeInfoWindowActions actions;
    TfmHintMy hint(actions);
    m_host.Hint = &hint;
    // The selection is b while the window is opened for a. The two differ so that the checks can
    // tell which one the display follows and which one the buttons act on.
    Select({b});
    m_commands->ShowInfoWindow(a, QPoint(40, 40), true);
    EXPECT_TRUE(hint.isVisible());
    EXPECT_TRUE(hint.Pinned());
    EXPECT_EQ(hint.GetFileName(), Data(a).FullPath);
    EXPECT_EQ(hint.ItemId, Data(a).Id);

    // The window's rating buttons rate what the commands act on.
    ASSERT_TRUE(hint.OnRate);
    hint.OnRate(5);
    EXPECT_EQ(Data(b).Rating, 5);
    EXPECT_EQ(Data(a).Rating, 0);
    hint.close();
    EXPECT_FALSE(m_commands->Busy());
}

TEST_F(PicaViewCommandsTest, APinnedInformationWindowFollowsClicksButNotOntoAPictureWhoseFileIsGone)
{
    TGridItem *a = AddPhoto(QStringLiteral("a.jpg"));
    TGridItem *b = AddPhoto(QStringLiteral("b.jpg"));
    TGridItem *c = AddPhoto(QStringLiteral("c.jpg"));
    // The id is copied now, because the item may no longer be usable once its missing file has
    // been noticed.
    const int cId = Data(c).Id;
    test::TFakeInfoWindowActions actions;
    TfmHintMy hint(actions);
    m_host.Hint = &hint;
    // Sends press and release straight to the viewport. The release names the left button as its
    // cause but reports none as held, as Qt does. Both are handled before sendEvent returns, so
    // the result can be checked at once.
    const auto click = [this](TGridItem *item) {
        QWidget *viewport = m_view->pvMain->viewport();
        const QPoint at = m_view->pvMain->ItemRect(item).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
    };

    m_commands->ShowInfoWindow(a, QPoint(40, 40), true);
    ASSERT_TRUE(hint.isVisible());
    click(b);
    EXPECT_TRUE(hint.isVisible());
    EXPECT_EQ(hint.GetFileName(), Data(b).FullPath);
    EXPECT_EQ(hint.ItemId, Data(b).Id);

    // The file went behind the program's back: the window keeps what it
    // showed, and the main window drops the picture.
    ASSERT_TRUE(QFile::remove(Data(c).FullPath));
    click(c);
    EXPECT_EQ(hint.GetFileName(), Data(b).FullPath);
    // The complete list holds one call, so the clicks on existing files made none.
    EXPECT_EQ(m_host.Calls, QStringList({QStringLiteral("CheckItemExists %1 gone").arg(cId)}));

    // Unpinned, a click does not refill it.
    hint.SetPinned(false);
    // The file of a still exists, so only the missing pin explains why the window stays on b.
    click(a);
    EXPECT_EQ(hint.GetFileName(), Data(b).FullPath);
    hint.close();
}

TEST_F(PicaViewCommandsTest, CategoryViewsActOnTheCataloguedFile)
{
    TGridItem *a = AddPhoto(QStringLiteral("a.jpg"));
    // Kept before the item's path is replaced, since the viewer and the clipboard are both
    // expected to come back to this disk file.
    const QString file = Data(a).FullPath;
    // In a category view the list holds the category path.
    Data(a).FullPath = QStringLiteral("cap_my_albums/Trips/a.jpg");
    m_view->pvMain->ViewKind = TCustomPicaView::vkCategory;
    QStringList viewed;
    QObject::connect(m_view.get(), &TFrPicaView::OnFullScreen,
                     [&](const QString &path, int mode) { viewed << QStringLiteral("%1 %2").arg(path).arg(mode); });
    Select({a});
    m_commands->ActFullScreen->trigger();
    EXPECT_EQ(viewed, QStringList({file + QStringLiteral(" 2")}));
    // A double-click runs the same command.
    emit m_view->pvMain->ItemDoubleClicked(a);
    EXPECT_EQ(viewed, QStringList({file + QStringLiteral(" 2"), file + QStringLiteral(" 2")}));

    m_commands->ActCopyToClipboard->trigger();
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    ASSERT_NE(clip, nullptr);
    // An empty URL list would give an empty path here and fail the comparison instead of reading
    // past the end.
    EXPECT_EQ(clip->urls().value(0).toLocalFile(), file);
    EXPECT_TRUE(clip->data(QStringLiteral("x-special/gnome-copied-files")).startsWith("copy\n"));
}

TEST_F(PicaViewCommandsTest, CancelledGaugeStopsTheRatingAndGivesBackTheCatalogueLock)
{
    TGridItem *a = AddPhoto(QStringLiteral("a.jpg"));
    TGridItem *b = AddPhoto(QStringLiteral("b.jpg"));
    // True while the lock is held: the probe tries to take it from another thread and the answer
    // is turned round.
    const auto lockedElsewhere = [] { return !test::OtherThreadCanTakeCatalogueLock(); };
    bool lockedWhileShown = false;
    // Queued before the action starts, because trigger returns only when the rating has ended. The
    // timer fires as soon as the progress window lets events through, notes the lock and presses
    // Cancel. If no such window is visible at that moment, lockedWhileShown stays false and the
    // test fails.
    QTimer::singleShot(0, [&] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *gouge = qobject_cast<TfmGouge *>(window); gouge && gouge->isVisible()) {
                lockedWhileShown = lockedElsewhere();
                gouge->BtnCancel->click();
            }
    });
    Select({a, b});
    m_commands->actRating4->trigger();
    EXPECT_TRUE(lockedWhileShown);
    EXPECT_FALSE(lockedElsewhere());
    // Ratings start at zero and are not negative, so a sum of zero means that neither picture was
    // rated.
    EXPECT_EQ(Data(a).Rating + Data(b).Rating, 0);
    EXPECT_TRUE(m_host.Calls.isEmpty());
    for (QWidget *window : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TfmGouge *>(window) && window->isVisible());
}

namespace {

// Satisfies the launcher for pictures outside safes: no safe is open, no address is known and new
// hashes are dropped.
class TNoSafes final : public TLauncherCatalogue
{
public:
    const TOpenSafeList *OpenSafes() const override { return &Safes; }
    QString SafeEmail(int) override { return {}; }
    void UpdateItemHash(int, const QByteArray &) override {}
    TOpenSafeList Safes;
};

} // namespace

TEST_F(PicaViewCommandsTest, SeveralPicturesGoToTheViewerWithTheFirstSelectedShownFirst)
{
    TGridItem *a = AddPhoto(QStringLiteral("a.jpg"));
    TGridItem *b = AddPhoto(QStringLiteral("b.jpg"));
    TGridItem *c = AddPhoto(QStringLiteral("c.jpg"));
    QFile::remove(Data(c).FullPath); // gone since the list was filled
    const QString viewer = test::MakeTempFolder(QStringLiteral("viewer")) + QStringLiteral("/KorvaneViewer");
    ASSERT_TRUE(test::WriteFile(viewer, "#!/bin/sh\nexit 0\n"));
    // The script must be executable to be started and readable for the shell to run it. It ends at
    // once, so no window opens.
    QFile::setPermissions(viewer, QFile::ReadOwner | QFile::ExeOwner);
    // The launcher is given the catalogue and the keeper, so both are declared before it and
    // outlive it.
    TNoSafes catalogue;
    TWorkingCopyKeeper keeper(20);
    TViewerLauncher launcher(catalogue, keeper);
    launcher.SetViewerProgram(viewer);
    m_commands->SetLauncher(&launcher);

    Select({a, b, c});
    m_commands->ActFullScreen->trigger();
    const TIniFile session(TViewerLauncher::SessionFileName());
    // The missing c.jpg is left out, and the numbering starts at 1 without a gap: three selected
    // pictures give two entries.
    EXPECT_EQ(session.ReadSectionValues(QStringLiteral("FileList")),
              QStringList({QStringLiteral("FileCount=2"), QStringLiteral("File1=") + Data(a).FullPath,
                           QStringLiteral("File2=") + Data(b).FullPath}));
    EXPECT_EQ(session.ReadString(QStringLiteral("Files"), QStringLiteral("CurrentFile"), QString()), Data(a).FullPath);
    // The launcher ends with this test body, but the commands live on until TearDown, so the
    // pointer is taken back.
    m_commands->SetLauncher(nullptr);
}

TEST_F(PicaViewCommandsTest, PictureOfTheItemMenu)
{
    for (int i = 0; i < 7; ++i)
        AddPhoto(QStringLiteral("IMG_%1.jpg").arg(2200 + i));
    m_host.Paste = true;
    // Takes the second item of the first group. An empty list has no group and gives null, which
    // the next line reports.
    TGridItem *item = m_view->pvMain->Group(0) ? m_view->pvMain->GroupItem(m_view->pvMain->Group(0), 1) : nullptr;
    ASSERT_NE(item, nullptr);
    Select({item});
    m_view->pvMain->viewport()->repaint();
    QApplication::processEvents();
    const QPoint at = m_view->pvMain->ItemRect(item).center();
    m_commands->FillEditMenu();
    // popup returns at once, unlike exec, so the test can go on and take the picture while the
    // menu is open.
    m_commands->pmEdit->popup(m_view->pvMain->viewport()->mapToGlobal(at));
    QApplication::processEvents();

    // Grabbing the view leaves out the menu, which is a window of its own; it is drawn on top at
    // its place relative to the view.
    QPixmap shot = m_view->grab();
    {
        // The inner block ends the painter before the pixmap is saved.
        QPainter painter(&shot);
        const QPixmap menu = m_commands->pmEdit->grab();
        const QPoint place = m_view->mapFromGlobal(m_commands->pmEdit->pos());
        painter.drawPixmap(place, menu);
    }
    m_commands->pmEdit->hide();
    const QString path = test::PictureFolder() + QStringLiteral("/PicaViewCommands_item_menu.png");
    // Only the saving is checked; the picture itself is for looking at.
    EXPECT_TRUE(shot.save(path));
}
