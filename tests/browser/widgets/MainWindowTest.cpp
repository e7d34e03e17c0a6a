/*
 * Drives the browser's main window from start to shutdown: a test stores settings and catalogue
 * rows, builds the window, acts on it through keys, actions, messages or files, and then looks at
 * the panels, the settings store and the catalogue. The fixture builds the window lazily, because
 * it reads its stored layout and folders while it is constructed. What the scanner, the watchers
 * and other threads report arrives through the event loop, so the tests wait by turning that loop.
 * Many tests put the scanner's start off by a minute, so that it leaves hand-made rows without
 * files alone.
 */
#include "browser/BrowserMessages.h"
#include "browser/FileQuestions.h"
#include "browser/ScanIndicator.h"
#include "browser/ThumbViewTestSupport.h"
#include "browser/ViewerLauncher.h"
#include "browser/widgets/DockHandler.h"
#include "browser/widgets/FmMain.h"
#include "browser/widgets/FrRatings.h"
#include "browser/widgets/FramePanel.h"
#include "browser/widgets/FramePicaView.h"
#include "browser/widgets/GougeForm.h"
#include "browser/widgets/HelpWindow.h"
#include "browser/widgets/PicaViewCommands.h"
#include "browser/widgets/PicaViewDragDrop.h"
#include "browser/widgets/ProgressForm.h"
#include "browser/widgets/ScanFolderDlg.h"
#include "database/DM.h"
#include "database/DataBaseHelper.h"
#include "database/FileSystemWatcher.h"
#include "database/SafeMoveJournal.h"
#include "platform/IniFile.h"
#include "platform/MessagePort.h"
#include "platform/MountWatcher.h"
#include "platform/RegistryStore.h"
#include "platform/SingleInstanceLock.h"
#include "platform/SpecialFolders.h"
#include "safes/EncHelper.h"
#include "shared/IniRegistry.h"
#include "shared/ItemDataObj.h"
#include "shared/MultiLang.h"
#include "shared/ZQFileUtils.h"
#include "shared/widgets/EditIPTC.h"
#include "shared/widgets/HintFormMy.h"
#include "shared/widgets/PicaView.h"
#include "shared/widgets/img_collection.h"
#include "shared/widgets/vqz_messages.h"
#include "shared/zqSync.h"
#include "support/QStringPrinter.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"
#include "support/WindowContext.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcutEvent>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <thread>

// The key path of a real keyboard: the shortcut map sees the key before the
// focused widget does.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString &text, bool autorep, ushort count);

namespace korvane {
namespace {

// A key as the keyboard gives it, through the shortcut map. The map keeps the
// key's modifiers as the application's until the next key, so the keyboard
// is let go afterwards: a later click would otherwise count as a Ctrl-click.
void PressKey(QObject *target, QKeyCombination key)
{
    // Time stamp 0, no text, no auto-repeat and a count of 1 describe one single press.
    qt_sendShortcutOverrideEvent(target, 0, key.key(), key.keyboardModifiers(), QString(), false, 1);
    // Shift alone is no shortcut, so this second key sets nothing off and merely replaces the
    // remembered modifiers with none.
    qt_sendShortcutOverrideEvent(target, 0, Qt::Key_Shift, Qt::NoModifier, QString(), false, 1);
}

// Swallows the shortcut events that reach actions and notes who got them,
// so that no command runs while the keys are tried.
class TShortcutRecorder : public QObject
{
public:
    // Qt delivers a shortcut event to the action itself, so the filter has to sit on the actions
    // and not on the window. It covers the actions that exist at this moment: one created later is
    // not watched, and its command would really run.
    explicit TShortcutRecorder(QWidget &window)
    {
        for (QAction *action : window.findChildren<QAction *>())
            action->installEventFilter(this);
    }
    // Object names in the order the events came in. The caller clears the list before each key, so
    // that it describes that key alone.
    QStringList Reached;

protected:
    // Returning true ends the event here, before the action can trigger. Other kinds of event pass
    // through, so the actions still take part in enabling and repainting.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        // When several actions claim one key, Qt marks the event as ambiguous. The suffix then
        // makes the comparison fail: "actRotate90 (ambiguous)" is not "actRotate90".
        const bool ambiguous = static_cast<QShortcutEvent *>(event)->isAmbiguous();
        Reached << watched->objectName() + (ambiguous ? QStringLiteral(" (ambiguous)") : QString());
        return true;
    }
};

// Runs the event loop until the condition holds or the time is up, and returns what the condition
// says at the end. A condition that holds from the start runs no events at all. It is asked once
// more after the loop, so it must bear being called again and should have no side effects.
template <class TCondition> bool WaitUntil(TCondition condition, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    // The 10 ms are an upper limit for one turn. With no events pending the call returns at once,
    // so the condition is polled without sleeping.
    while (!condition() && clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// Runs the call on another thread, as another program would talk to the
// window, while this thread keeps the window's event loop turning.
template <class TCall> auto FromOutside(TCall call)
{
    // The async policy forces a real thread. A deferred call would run inside get() on this
    // thread, and a message to the window would then wait for an event loop that is not turning.
    auto result = std::async(std::launch::async, call);
    WaitUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000);
    // Hands over the call's result or rethrows its exception. If the 20 seconds have passed
    // without a result, this waits on with no events being handled.
    return result.get();
}

// Each test is a fresh start: its own HOME, settings store, runtime folder,
// mount table and catalogue.
class MainWindowTest : public ::testing::Test
{
protected:
    // The mount table and its two variables are in place before the context is made, so that the
    // table is there for whatever asks for it. The window is left out on purpose of order: a test
    // can still store settings and rows that its start has to find.
    void SetUp() override
    {
        m_env = std::make_unique<test::ScopedEnvironment>();
        m_mountInfo = test::MakeTempFolder(QStringLiteral("mounts")) + QStringLiteral("/mountinfo");
        // Even with an empty list the file gets the root file system's line, so the table exists
        // and is not empty.
        WriteMounts({});
        qputenv("KV_MOUNTINFO", m_mountInfo.toLocal8Bit());
        qputenv("KV_MOUNT_POLL_MS", "20");
        m_common = test::MakeTempFolder(QStringLiteral("common"));
        auto dm = std::make_unique<TDM>(m_common, SpecialFolders::ProgramFolder());
        ASSERT_TRUE(dm->IsOpen());
        // The database module moves into the context. From here on the tests reach it through the
        // global DM.
        m_context = test::MakeWindowContext(std::move(dm));
    }
    // Takes things down in the reverse order of their making: the window uses the context, and the
    // context was built inside the environment. The two variables are removed so that the next
    // test starts without them.
    void TearDown() override
    {
        m_window.reset();
        m_context.reset();
        qunsetenv("KV_MOUNTINFO");
        qunsetenv("KV_MOUNT_POLL_MS");
        m_env.reset();
    }

    // Builds the window on the first call and returns the same one afterwards. Settings and rows
    // meant to shape the start must therefore be stored before the first call. After
    // m_window.reset() the next call builds a new window on the same context.
    TfmMain &Window()
    {
        if (!m_window)
            m_window = std::make_unique<TfmMain>(*m_context);
        return *m_window;
    }

    // The test's folders lie below /tmp, which a new catalogue excludes: the
    // list is emptied, handed to the scanner, and the scanner starts at once.
    void ScanEverything(TfmMain &window)
    {
        TDataBaseHelper db(DM->ArchDatabase());
        window.Excluded().Replace(db, {});
        window.LoadExcludedFolders();
        // Comes last, so that the scanner is not let loose while it still holds the default
        // exclusions.
        window.Scanner()->SetStartDelay(0);
    }

    // The mount table: the root file system and the extra lines given.
    void WriteMounts(const QStringList &extra)
    {
        QString text = QStringLiteral("1 0 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n");
        for (const QString &line : extra)
            text += line + QLatin1Char('\n');
        // The whole table is replaced each time. A mount from an earlier call that is not passed
        // again has gone, and WriteMounts({}) takes away everything but the root.
        QFile file(m_mountInfo);
        // A failed assertion in a helper returns from the helper only. The test is marked as
        // failed, but the caller goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toLocal8Bit());
    }

    // One line of a mount table. MountLine(52, "/h/stick", "vfat", "/dev/sdb1") gives "52 1 8:52 /
    // /h/stick rw,relatime - vfat /dev/sdb1 rw".
    static QString MountLine(int id, const QString &point, const QString &fs, const QString &source)
    {
        // The id fills both %1 marks first. The three strings then go in with a single arg call,
        // so a percent sign inside a path is not taken for another mark.
        return QStringLiteral("%1 1 8:%1 / %2 rw,relatime - %3 %4 rw").arg(id).arg(point, fs, source);
    }

    // A catalogue row of a picture in the folder, with its thumbnail; its id.
    static int AddRow(TDataBaseHelper &db, const QString &folder, const QString &name, int seed)
    {
        // The folder and the thumbnail are stored first, because the picture's row refers to both
        // by id. The folder is written as given and its callers pass it with a trailing slash. No
        // file is made on disk: a test that needs one writes it itself.
        const int folderId = db.GetOrAddFolder(folder);
        const int imageId = test::StoreThumbnail(db, test::Photo(seed, 320, 240), seed);
        return static_cast<int>(
            db.InsertRow("INSERT INTO ARCHIV (IMAGE_ID, FOLDER_ID, FILENAME, FOLDERNAME, FOLDERHASH, FILEEXT, "
                         "DATETIME, WIDTH, HEIGHT, FILESIZE, EXIFDATETIME, SAFEID, DELETED) VALUES (:IMG, :FID, "
                         ":FILE, :FOLDER, :HASH, '.JPG', 45000, 320, 240, 100, 45000, 0, 0)",
                         {{":IMG", imageId},
                          {":FID", folderId},
                          {":FILE", name},
                          {":FOLDER", folder},
                          {":HASH", GetFolderHash(folder).Min}}));
    }

    // The members stand in the order in which they depend on each other. C++ destroys them
    // backwards, so the window would go first and the environment last even without TearDown.
    std::unique_ptr<test::ScopedEnvironment> m_env;
    // The file that WriteMounts rewrites and KV_MOUNTINFO points to.
    QString m_mountInfo;
    // The folder handed to the database module. The shutdown test also looks here for the work the
    // scanner saved.
    QString m_common;
    std::unique_ptr<TProgramContext> m_context;
    // Null until Window() is called. Tests that build their windows themselves leave it so.
    std::unique_ptr<TfmMain> m_window;
};

TEST_F(MainWindowTest, FirstStartWithAnEmptyCatalogueTakesTheDefaults)
{
    TfmMain &window = Window();
    // The program-wide objects are the context's.
    EXPECT_EQ(SyncObj, &m_context->Lock());
    EXPECT_EQ(MultiLangObj, &m_context->Language());
    TRegestrySettings settings;
    // Read after the window was built: by then a first start has to have chosen a language and
    // stored it.
    EXPECT_NE(settings.GetLanguage(), TMultiLangObj::k_NoLanguage);
    EXPECT_EQ(CurrentColorScheme, int(csSilver));
    EXPECT_TRUE(window.actSilver->isChecked());
    EXPECT_EQ(window.PanelMode(), int(TfmMain::pmLeft));
    ASSERT_NE(window.LeftPanel(), nullptr);
    EXPECT_EQ(window.RightPanel(), nullptr);
    EXPECT_TRUE(window.actPanelLeft->isChecked());
    EXPECT_TRUE(window.actScanProcess->isChecked());
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("Korvane Quillstead")));
    // The catalogue was copied fresh: the default exclusions are in place.
    EXPECT_TRUE(window.IsExcludedFolder(QStringLiteral("/proc/1/")));
    // The other side of the check: a folder that no default names must not be excluded, or the
    // line above would also pass with a list that excludes everything.
    EXPECT_FALSE(window.IsExcludedFolder(QStringLiteral("/data/Pictures/")));
    // Captions come from the language file, not the keys.
    EXPECT_NE(window.actExit->text(), QStringLiteral("ALS_EXIT"));
    EXPECT_FALSE(window.miLanguages->actions().isEmpty());

    // The help window is docked on the right and shows its first page.
    ASSERT_NE(window.HelpWindow(), nullptr);
    EXPECT_EQ(TDockHandler::Instance(&window)->PanelOf(window.HelpWindow()), window.dplRight);
    EXPECT_TRUE(window.HelpWindow()->CurrentURL().endsWith(QStringLiteral("index.html")));

    // With the start put off, the checks below see a scanner whose thread runs but which has
    // nothing to report, hence IsRunning() without an indicator.
    window.Scanner()->SetStartDelay(60000);
    window.show();
    EXPECT_TRUE(WaitUntil([&] { return window.isVisible(); }));
    // No window state was stored, so the first start comes up maximised.
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(window.Scanner()->IsRunning());
    EXPECT_FALSE(window.ScanIndicatorShown());
    window.close();
    // Closing ends the scanner and clears the pointer. Nothing may use Scanner() after close().
    EXPECT_EQ(window.Scanner(), nullptr);
    // The layout is in the store after closing, and 0 is the code for the left panel alone.
    EXPECT_EQ(settings.GetVisPanels(), 0);
    EXPECT_EQ(settings.GetColorScheme(), int(csSilver));
}

TEST_F(MainWindowTest, StoredLayoutDecidesWhichPanelsAreMade)
{
    struct TCase
    {
        int VisPanels;
        bool Left, Right;
        // The mode works like two bits, 1 for left and 2 for right. The stored codes 0, 1 and 2
        // thus become the modes 1, 2 and 3. A stored 5 is a readable number but no known layout:
        // it gives mode 0 and no panel, unlike an unreadable value, which falls back to the left
        // panel.
        int Mode;
    } cases[] = {{0, true, false, 1}, {1, false, true, 2}, {2, true, true, 3}, {5, false, false, 0}};
    for (const TCase &c : cases) {
        TRegestrySettings().SetVisPanels(c.VisPanels);
        // Built here and not through Window(), which would return the same window in each pass.
        // This one is gone before the next layout is stored.
        TfmMain window(*m_context);
        EXPECT_EQ(window.LeftPanel() != nullptr, c.Left) << c.VisPanels;
        EXPECT_EQ(window.RightPanel() != nullptr, c.Right) << c.VisPanels;
        EXPECT_EQ(window.PanelMode(), c.Mode) << c.VisPanels;
        // With both panels shown, the left one starts out active, and the right one must not be
        // active as well.
        if (c.Mode == 3) {
            EXPECT_TRUE(window.PanelActive(0));
            EXPECT_FALSE(window.PanelActive(1));
        }
        // The navigators sit at the window's outer edges, the right panel's
        // also when it is shown alone.
        if (c.Left) {
            EXPECT_EQ(window.LeftPanel()->NavAlign(), TFrPanel::k_NavLeft) << c.VisPanels;
        }
        if (c.Right) {
            EXPECT_EQ(window.RightPanel()->NavAlign(), TFrPanel::k_NavRight) << c.VisPanels;
        }
    }
}

TEST_F(MainWindowTest, StartsWithAFilledCatalogueAndKeepsItsOwnExclusions)
{
    {
        TDataBaseHelper db(DM->ArchDatabase());
        // Stored before the window's first start, which must keep this entry and not put the
        // default list in its place.
        db.AddNotScannedFolder(QStringLiteral("/srv/archive/"));
        const QString folder = test::MakeTempFolder(QStringLiteral("photos")) + QLatin1Char('/');
        for (int i = 0; i < 5; ++i)
            AddRow(db, folder, QStringLiteral("p%1.jpg").arg(i), i);
        ASSERT_EQ(db.GetItemCount(), 5);
        // The rows alone have to fill the view: none of the five pictures exists as a file.
        TRegestrySettings().SetLeftPath(folder);
    }
    TfmMain &window = Window();
    window.Scanner()->SetStartDelay(60000);
    window.show();
    // The stored folder's rows fill the left panel.
    TCustomPicaView *list = window.LeftPanel()->List();
    // The view fills while events run. The last name is waited for, then the others are looked up
    // without further waiting.
    EXPECT_TRUE(WaitUntil([&] { return list->FindItemByFileName(QStringLiteral("p4.jpg")) != nullptr; }));
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(list->FindItemByFileName(QStringLiteral("p%1.jpg").arg(i)), nullptr) << i;
    // The stored entry ends in a slash. It covers what lies below /srv/archive/, but not
    // /srv/archives/, which merely begins with the same letters.
    EXPECT_TRUE(window.IsExcludedFolder(QStringLiteral("/srv/archive/2020")));
    EXPECT_FALSE(window.IsExcludedFolder(QStringLiteral("/srv/archives/")));
}

TEST_F(MainWindowTest, FirstStartShowsThePicturesFolderAndScansItFirst)
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The folder has to exist for the tree to open it. It belongs to the test's own home, so no
    // real pictures are touched.
    ASSERT_TRUE(QDir().mkpath(pictures));
    const QString folder = IncludeTrailingSlash(pictures);
    {
        TDataBaseHelper db(DM->ArchDatabase());
        // The test's home lies below /tmp, which the default exclusions hold:
        // taken back as the folder menu's "scan this folder" does.
        db.DeleteNotScannedParents(folder);
        AddRow(db, folder, QStringLiteral("beach.jpg"), 3);
    }
    TfmMain &window = Window();
    TFrPanel *panel = window.LeftPanel();
    ASSERT_NE(panel, nullptr);
    // No folder stored yet: the tree's start folder is the view, and the
    // scanner takes it before anything it had queued.
    EXPECT_EQ(panel->List()->CurrentPath(), folder);
    // An assertion and not an expectation, because first() must not be called on an empty list.
    ASSERT_FALSE(window.Scanner()->QueueItems().isEmpty());
    // The queue keeps folders without the trailing slash, while a view's path has one. Comparing
    // the two needs the same form on both sides.
    EXPECT_EQ(window.Scanner()->QueueItems().first(), ExcludeTrailingSlash(pictures));
    window.Scanner()->SetStartDelay(60000);
    window.show();
    EXPECT_TRUE(WaitUntil([&] { return panel->List()->FindItemByFileName(QStringLiteral("beach.jpg")) != nullptr; }));
}

TEST_F(MainWindowTest, EachShortcutReachesOneViewCommandWhicheverMenusWereOpened)
{
    const QString folder = test::MakeTempFolder(QStringLiteral("photos")) + QLatin1Char('/');
    {
        TDataBaseHelper db(DM->ArchDatabase());
        for (int i = 0; i < 3; ++i)
            AddRow(db, folder, QStringLiteral("p%1.jpg").arg(i), i);
        TRegestrySettings().SetLeftPath(folder);
    }
    TfmMain &window = Window();
    window.Scanner()->SetStartDelay(60000);
    window.show();
    window.activateWindow();
    // Qt matches a shortcut against the active window and the focused widget. Without waiting for
    // both, here and below, no key would reach an action.
    ASSERT_TRUE(WaitUntil([&] { return window.isActiveWindow(); }));
    TCustomPicaView *list = window.LeftPanel()->List();
    ASSERT_TRUE(WaitUntil([&] { return list->FindItemByFileName(QStringLiteral("p2.jpg")) != nullptr; }));
    // Commands that work on pictures are disabled while nothing is selected, and a disabled action
    // gets no shortcut event.
    list->SelectAll();
    list->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return list->hasFocus(); }));

    const struct
    {
        // Key and object name of the one action that may receive it.
        QKeyCombination Key;
        const char *Action;
    } keys[] = {
        {Qt::CTRL | Qt::Key_0, "actUnrated"},       {Qt::CTRL | Qt::Key_1, "actRating1"},
        {Qt::CTRL | Qt::Key_3, "actRating3"},       {Qt::CTRL | Qt::Key_5, "actRating5"},
        {Qt::CTRL | Qt::Key_I, "ActFileInfo"},      {Qt::Key_F2, "ActRenameFile"},
        {Qt::CTRL | Qt::Key_A, "actSelectAll"},     {Qt::CTRL | Qt::Key_R, "actRotate90"},
        {Qt::CTRL | Qt::Key_L, "actRotate90minus"}, {Qt::CTRL | Qt::Key_C, "ActCopyToClipboard"},
        {Qt::Key_Delete, "actDeleteFiles"},         {Qt::ALT | Qt::Key_C, "ActSetCategory"},
    };
    // Made once the window is complete, since it filters the actions present at its creation. From
    // here on the keys no longer run their commands, so Delete and F2 can be tried without harm.
    TShortcutRecorder recorder(window);
    const auto tryKeys = [&](const char *when) {
        for (const auto &key : keys) {
            recorder.Reached.clear();
            PressKey(list, key.Key);
            // Comparing with a list of exactly one name catches a key that reached nobody, one
            // that reached two actions, and one that was ambiguous.
            EXPECT_EQ(recorder.Reached, QStringList{QString::fromLatin1(key.Action)})
                << when << ": " << qPrintable(QKeySequence(key.Key).toString());
        }
    };
    tryKeys("at start");
    // The Edit menu takes the view's entries in when it opens.
    window.miEdit->popup(window.mapToGlobal(QPoint(10, 10)));
    // popup() returns at once. This turn of the loop lets the opening be handled before the menu
    // is closed again.
    QApplication::processEvents();
    window.miEdit->close();
    ASSERT_FALSE(window.miEdit->actions().isEmpty());
    // Had the menu brought second actions with the same keys into the window, this round would
    // report those keys as ambiguous or under another name.
    tryKeys("after the Edit menu was opened");
    // The entries still show their keys.
    const auto rename = std::find_if(window.miEdit->actions().cbegin(), window.miEdit->actions().cend(),
                                     [](const QAction *item) { return item->text().contains(QLatin1Char('\t')); });
    // The key stands in the entry's text after a tab. It is shown that way without being a second
    // live shortcut for the same key.
    EXPECT_NE(rename, window.miEdit->actions().cend());
}

TEST_F(MainWindowTest, TwoPicturesRatedByKeyAreExactlyWhatTheRatingNavigatorShows)
{
    const QString folder = test::MakeTempFolder(QStringLiteral("photos")) + QLatin1Char('/');
    {
        TDataBaseHelper db(DM->ArchDatabase());
        for (int i = 0; i < 4; ++i)
            AddRow(db, folder, QStringLiteral("p%1.jpg").arg(i), i);
        TRegestrySettings().SetLeftPath(folder);
    }
    TfmMain &window = Window();
    window.Scanner()->SetStartDelay(60000);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return window.isActiveWindow(); }));
    TFrPanel *panel = window.LeftPanel();
    TCustomPicaView *list = panel->List();
    ASSERT_TRUE(WaitUntil([&] { return list->FindItemByFileName(QStringLiteral("p3.jpg")) != nullptr; }));
    // Selections add up, so p0 and p2 are rated together. p1 and p3 stay unrated and are the ones
    // that must not show up later.
    list->SetSelected(list->FindItemByFileName(QStringLiteral("p0.jpg")), true);
    list->SetSelected(list->FindItemByFileName(QStringLiteral("p2.jpg")), true);
    list->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return list->hasFocus(); }));
    PressKey(list, Qt::CTRL | Qt::Key_3);

    // The rating page, and a click on its "3".
    panel->ShowNavPage(TViewSource::Rating);
    QTreeWidget *ratings = panel->Ratings()->VSTRating;
    // Rows count from zero, so index 2 is the third row.
    QTreeWidgetItem *three = ratings->topLevelItem(2);
    // The rating command's gauge gives the window back at the next turn of the loop.
    ASSERT_TRUE(WaitUntil(
        [&] { return ratings->isVisible() && ratings->isEnabled() && !ratings->visualItemRect(three).isEmpty(); }));
    // Taken after the wait, because a row that has not been laid out yet has an empty rectangle
    // and the click would miss it.
    const QPointF at = ratings->visualItemRect(three).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, ratings->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // An item view handles the mouse on its viewport, and visualItemRect is given in the
    // viewport's coordinates. An event sent to the tree itself would need another position.
    QApplication::sendEvent(ratings->viewport(), &press);
    // At the release the left button is the one that changed, but no button is held any longer,
    // hence NoButton as the second value.
    QMouseEvent release(QEvent::MouseButtonRelease, at, ratings->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(ratings->viewport(), &release);
    // The names in the view at this moment. Items without picture data are passed over, and
    // sorting makes the comparison independent of the view's order.
    const auto shown = [list] {
        QStringList names;
        list->ForEachItem([&names](TGridItem *item) {
            if (const TItemDataObj *data = TCustomPicaView::ItemData(item))
                names << data->FileName;
        });
        names.sort();
        return names;
    };
    // Comparing the whole list shows both sides: the two rated pictures are there, and the unrated
    // ones are gone.
    EXPECT_TRUE(WaitUntil([&] {
        return shown() == QStringList{QStringLiteral("p0.jpg"), QStringLiteral("p2.jpg")};
    })) << qPrintable(shown().join(QLatin1Char(' ')));
}

TEST_F(MainWindowTest, ToolBarCommandsFollowTheSelectionAndReachTheActiveView)
{
    const QString folder = test::MakeTempFolder(QStringLiteral("photos")) + QLatin1Char('/');
    {
        TDataBaseHelper db(DM->ArchDatabase());
        for (int i = 0; i < 2; ++i)
            AddRow(db, folder, QStringLiteral("p%1.jpg").arg(i), i);
        TRegestrySettings().SetLeftPath(folder);
    }
    TfmMain &window = Window();
    window.Scanner()->SetStartDelay(60000);
    window.show();
    TCustomPicaView *list = window.LeftPanel()->List();
    ASSERT_TRUE(WaitUntil([&] { return list->FindItemByFileName(QStringLiteral("p1.jpg")) != nullptr; }));
    TPicaViewCommands *commands = window.LeftPanel()->View()->Commands();
    const struct
    {
        // Each button beside the view command it has to pass its click to.
        QToolButton *Button;
        QAction *Command;
    } buttons[] = {{window.tbCategory, commands->ActSetCategory},
                   {window.tbRotate90, commands->actRotate90},
                   {window.tbRotate90minus, commands->actRotate90minus},
                   {window.gbtnViewer, commands->ActFullScreen}};
    // The commands' own work (dialogs, files) is not what is tried here.
    std::map<QAction *, int> runs;
    for (const auto &b : buttons) {
        // Cuts the commands object's own handlers off the signal and puts a counter in their
        // place. A click still travels from the button to the action, so the wiring is tried
        // without opening dialogs or turning files.
        QObject::disconnect(b.Command, &QAction::triggered, commands, nullptr);
        QObject::connect(b.Command, &QAction::triggered, [&runs, action = b.Command] { ++runs[action]; });
    }

    list->ClearSelection();
    // Runs events, so that an update of the buttons that was queued by the change of selection has
    // been carried out before they are looked at.
    QApplication::processEvents();
    for (const auto &b : buttons)
        EXPECT_FALSE(b.Button->isEnabled()) << qPrintable(b.Button->objectName());
    EXPECT_FALSE(window.gBtnFrostvale->isEnabled());
    list->SelectAll();
    QApplication::processEvents();
    for (const auto &b : buttons) {
        // An assertion, because click() on a disabled button does nothing and the count below
        // would only repeat the same failure.
        ASSERT_TRUE(b.Button->isEnabled()) << qPrintable(b.Button->objectName());
        b.Button->click();
        // Exactly one run for one click. A button connected twice would give 2, and one that leads
        // nowhere gives 0, which is what the map returns for an action it has not seen.
        EXPECT_EQ(runs[b.Command], 1) << qPrintable(b.Button->objectName());
    }
    // Without the filter product its button stays off whatever is selected.
    EXPECT_FALSE(window.gBtnFrostvale->isEnabled());
}

TEST_F(MainWindowTest, DeleteAsksTheTrashQuestionInTheMessageDialogAndOnlyYesTrashesThePicture)
{
    const QString folder = test::MakeTempFolder(QStringLiteral("photos")) + QLatin1Char('/');
    const QString path = folder + QStringLiteral("p0.jpg");
    // The command works on the file itself, so a real picture is needed here and not just a row.
    ASSERT_TRUE(test::WriteFile(path, test::MakeJpeg(64, 48)));
    {
        TDataBaseHelper db(DM->ArchDatabase());
        AddRow(db, folder, QStringLiteral("p0.jpg"), 0);
        TRegestrySettings().SetLeftPath(folder);
    }
    TfmMain &window = Window();
    window.Scanner()->SetStartDelay(60000);
    window.show();
    TCustomPicaView *list = window.LeftPanel()->List();
    ASSERT_TRUE(WaitUntil([&] { return list->FindItemByFileName(QStringLiteral("p0.jpg")) != nullptr; }));
    QAction *deleteFiles = window.LeftPanel()->View()->Commands()->actDeleteFiles;
    // No comes first and leaves the picture where it was, so the second pass can use the same one
    // for Yes.
    for (const int answer : {mrNo, mrYes}) {
        list->SetSelected(list->FindItemByFileName(QStringLiteral("p0.jpg")), true);
        QString asked;
        // Queued before the trigger, because trigger() does not return until the dialog is closed.
        // The timer fires inside the dialog's own event loop, reads the question and gives the
        // answer.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TZdMessage *>(QApplication::activeModalWidget());
            // This leaves the lambda only. The test goes on, and the empty text in asked fails the
            // comparison below as well.
            ASSERT_NE(dialog, nullptr);
            asked = dialog->TextLabel()->text();
            dialog->done(answer);
        });
        deleteFiles->trigger();
        EXPECT_EQ(asked, TFileQuestions::TrashQuestion({path}));
        // One line for both answers: after mrNo the file must still exist, after mrYes it must
        // not.
        EXPECT_EQ(QFileInfo::exists(path), answer == mrNo);
    }
}

TEST_F(MainWindowTest, OnePicturesIptcIsEditedFromTheMenuAndTheInformationWindowWhichAlsoOpensTheViewer)
{
    const QString folder = test::MakeTempFolder(QStringLiteral("photos")) + QLatin1Char('/');
    const QString photo = folder + QStringLiteral("p0.jpg");
    ASSERT_TRUE(test::WriteFile(photo, test::MakeJpeg(64, 48)));
    // A viewer that notes how it was started.
    const QString tools = test::MakeTempFolder(QStringLiteral("tools"));
    const QString started = tools + QStringLiteral("/started");
    const QString viewer = tools + QStringLiteral("/viewer");
    // The script writes its arguments into the started file, which tells the test both that the
    // viewer ran and how it was called. The quotes keep the path in one piece for the shell.
    ASSERT_TRUE(test::WriteFile(viewer, "#!/bin/sh\necho \"$@\" > '" + started.toUtf8() + "'\n"));
    // The file was written as plain text, and the system would refuse to run it without the
    // owner's execute right.
    ASSERT_TRUE(QFile(viewer).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    {
        TDataBaseHelper db(DM->ArchDatabase());
        AddRow(db, folder, QStringLiteral("p0.jpg"), 1);
        TRegestrySettings().SetLeftPath(folder);
        TRegistry registry(TRegistry::DefaultStoreFile());
        ASSERT_TRUE(registry.OpenKey(TRegestrySettings::SettingsKey() + QStringLiteral("\\ViewerPath"), true));
        // Stored before the window is made, so that the script is the configured viewer from the
        // start.
        registry.WriteString(QString(), viewer);
        registry.CloseKey();
    }
    TfmMain &window = Window();
    window.Scanner()->SetStartDelay(60000);
    window.show();
    TCustomPicaView *list = window.LeftPanel()->List();
    ASSERT_TRUE(WaitUntil([&] { return list->FindItemByFileName(QStringLiteral("p0.jpg")) != nullptr; }));
    list->SetSelected(list->FindItemByFileName(QStringLiteral("p0.jpg")), true);

    // Whatever editor comes up notes its files and is cancelled.
    QStringList edited;
    // A repeating timer, since two editors come up one after the other. Each runs its own event
    // loop, in which the timer goes on ticking. A single shot would close the first and leave the
    // test stuck in the second.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&edited] {
        if (auto *editor = qobject_cast<TfmEditIPTC *>(QApplication::activeModalWidget())) {
            // Noted before the rejection, while the editor still has its files. Cancelling leaves
            // the picture's data unchanged for the second round.
            edited << editor->FileList();
            editor->reject();
        }
    });
    closer.start();
    window.LeftPanel()->View()->Commands()->ActEditIPTC->trigger();
    EXPECT_EQ(edited, QStringList{photo});

    TfmHintMy *hint = window.HintWindow();
    hint->SetFileName(photo);
    hint->EditIptc();
    // The list grows: the first entry came from the view's command, the second from the
    // information window. Both must name the same single file.
    EXPECT_EQ(edited, (QStringList{photo, photo}));
    closer.stop();

    hint->ViewImage();
    // The viewer is a process of its own, so its output has to be waited for. The size is asked
    // and not mere existence, because the shell creates the file before echo writes to it.
    EXPECT_TRUE(WaitUntil([&] { return QFileInfo(started).size() > 0; }));
    QFile note(started);
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    // echo ends its output with a line break, which is trimmed off. What is left is the whole
    // command line: the one fixed argument and no file name beside it.
    EXPECT_EQ(note.readAll().trimmed(), QByteArray(TViewerLauncher::k_ViewerArgument));
}

TEST_F(MainWindowTest, DamagedSettingsFallBackToDefaultsWithoutAMessage)
{
    {
        TRegistry registry(TRegistry::DefaultStoreFile());
        const QString base = TRegestrySettings::SettingsKey();
        const char *numbers[] = {"ColorScheme", "VisPanels", "ShowCaptions", "MainForm\\Width", "MainForm\\Maxinized"};
        for (const char *key : numbers) {
            ASSERT_TRUE(registry.OpenKey(base + QLatin1Char('\\') + QString::fromLatin1(key), true));
            // A text that is no number, put where numbers are expected.
            registry.WriteString(QString(), QStringLiteral("0x1G!"));
            registry.CloseKey();
        }
        ASSERT_TRUE(registry.OpenKey(base + QStringLiteral("\\Docking"), true));
        // A dock layout whose brackets are never closed, so it cannot be read to its end.
        registry.WriteString(QStringLiteral("dockData"), QStringLiteral("dplRight=((((garbage"));
        registry.CloseKey();
        ASSERT_TRUE(registry.OpenKey(base + QStringLiteral("\\Language"), true));
        // The reverse case: a number where the language's name, a text, is expected.
        registry.WriteInteger(QString(), 42);
        registry.CloseKey();
    }
    TfmMain &window = Window();
    // These are the values of a first start: the silver scheme, the left panel alone, the help
    // window docked on the right and the window maximised.
    EXPECT_EQ(CurrentColorScheme, int(csSilver));
    EXPECT_EQ(window.PanelMode(), int(TfmMain::pmLeft));
    EXPECT_EQ(TDockHandler::Instance(&window)->PanelOf(window.HelpWindow()), window.dplRight);
    EXPECT_TRUE(window.ShowCaptions());
    window.Scanner()->SetStartDelay(60000);
    window.show();
    EXPECT_TRUE(WaitUntil([&] { return window.isVisible(); }));
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    // No message box came up: no other window is shown.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top != &window && top->isVisible())
            ADD_FAILURE() << qPrintable(top->metaObject()->className());
}

TEST_F(MainWindowTest, LayoutChangesStoreTheModeAndTheNewPanelOpensTheVisibleFolder)
{
    TRegestrySettings settings;
    const QString left = test::MakeTempFolder(QStringLiteral("left")) + QLatin1Char('/');
    const QString right = test::MakeTempFolder(QStringLiteral("right")) + QLatin1Char('/');
    // Two different folders, so that it can be told which of them the new panel opens.
    settings.SetLeftPath(left);
    settings.SetRightPath(right);
    TfmMain &window = Window();
    window.ActPanelBoth->trigger();
    EXPECT_EQ(window.PanelMode(), int(TfmMain::pmBoth));
    EXPECT_EQ(settings.GetVisPanels(), 2);
    EXPECT_EQ(window.PanelFolder(0), left);
    // The stored right folder gives way. The new panel opens what the left one shows, and that
    // path replaces the stored one at once.
    EXPECT_EQ(settings.GetRightPath(), left);
    ASSERT_NE(window.RightPanel(), nullptr);
    EXPECT_EQ(window.PanelFolder(1), left);
    // The window is not shown in this test, so isVisible() would be false for each panel.
    // isVisibleTo() asks whether the panel would be seen if the window were.
    EXPECT_TRUE(window.RightPanel()->isVisibleTo(&window));
    window.actPanelRight->trigger();
    EXPECT_EQ(settings.GetVisPanels(), 1);
    // The left panel is hidden and not deleted: its pointer stays valid and is compared below.
    EXPECT_FALSE(window.LeftPanel()->isVisibleTo(&window));
    EXPECT_TRUE(window.PanelActive(1));
    EXPECT_FALSE(window.PanelActive(0));
    EXPECT_TRUE(window.actPanelRight->isChecked());
    // Panels once made are kept.
    TFrPanel *leftPanel = window.LeftPanel();
    window.actPanelLeft->trigger();
    // The same object comes back, so whatever it held while hidden is still there.
    EXPECT_EQ(window.LeftPanel(), leftPanel);
}

TEST_F(MainWindowTest, ColourSchemeCommandsCheckTheirItemAndAreStoredAtOnce)
{
    TfmMain &window = Window();
    // Silver stands last. It is the scheme of a first start, so in first place it would pass even
    // if its command did nothing.
    const std::pair<QAction *, int> schemes[] = {{window.actClassic, csClassic},
                                                 {window.actBlue, csBlue},
                                                 {window.actOlive, csOlive},
                                                 {window.actSilver, csSilver}};
    for (const auto &[action, scheme] : schemes) {
        action->trigger();
        EXPECT_EQ(CurrentColorScheme, scheme);
        EXPECT_TRUE(action->isChecked());
        // A new settings object reads the value back while the window is still open, so the scheme
        // cannot have been stored by closing.
        EXPECT_EQ(TRegestrySettings().GetColorScheme(), scheme);
    }
}

TEST_F(MainWindowTest, ChoosingALanguageStoresItAndRetranslates)
{
    TfmMain &window = Window();
    const QList<QAction *> items = window.miLanguages->actions();
    ASSERT_FALSE(items.isEmpty());
    int english = -1;
    // The menu's entries follow the order of the language list, so the index found here also
    // addresses the menu item.
    for (int i = 0; i < MultiLangObj->LanguageCount(); ++i)
        if (MultiLangObj->LanguageNameAt(i) == QStringLiteral("English"))
            english = i;
    ASSERT_GE(english, 0);
    // at() must not be called with -1, which the assertion above rules out.
    items.at(english)->trigger();
    EXPECT_EQ(TRegestrySettings().GetLanguage(), QStringLiteral("English"));
    EXPECT_EQ(window.actExit->text(), LangText(QStringLiteral("ALS_EXIT")));
    // Every caption and hint of the window is a text of the language, none a
    // key that has no text.
    const QRegularExpression key(QStringLiteral("^[A-Za-z]+_[A-Za-z0-9_]+$"));
    // The pattern fits names such as ALS_EXIT or cap_scan_process: letters, an underscore, then
    // letters, digits or underscores up to the end. A caption with a space in it does not match.
    for (QAction *action : window.findChildren<QAction *>()) {
        EXPECT_FALSE(key.match(action->text()).hasMatch()) << qPrintable(action->text());
        EXPECT_FALSE(key.match(action->toolTip()).hasMatch()) << qPrintable(action->toolTip());
    }
    // For the buttons only the hint's first word is tried. The pattern covers a text from end to
    // end, so anything appended after a space would hide a bare key.
    for (QToolButton *button : window.findChildren<QToolButton *>())
        EXPECT_FALSE(key.match(button->toolTip().section(QLatin1Char(' '), 0, 0)).hasMatch())
            << qPrintable(button->toolTip());
}

TEST_F(MainWindowTest, CatalogueNoticesSpinTheIndicatorUntilShortlyAfterTheLast)
{
    TfmMain &window = Window();
    window.Scanner()->SetStartDelay(60000);
    window.show();
    EXPECT_FALSE(window.ScanIndicatorShown());
    // The catalogue is empty, so id 1 names no row. The indicator comes on all the same, and at
    // once, without a turn of the event loop.
    window.WMCatalogRefresh(1, rtAdd);
    EXPECT_TRUE(window.ScanIndicatorShown());
    EXPECT_TRUE(window.ScanIndicator()->Spinning());
    // Nothing here switches it off. The indicator has to go out by itself once no further notice
    // comes.
    EXPECT_TRUE(WaitUntil([&] { return !window.ScanIndicatorShown(); }, 5000));
}

TEST_F(MainWindowTest, TheIndicatorsHintNamesTheFolderBeingScannedNow)
{
    const QString first = test::MakeTempFolder(QStringLiteral("first")) + QLatin1Char('/');
    const QString second = test::MakeTempFolder(QStringLiteral("second")) + QLatin1Char('/');
    TfmMain &window = Window();
    ScanEverything(window);
    // The notice's after-run is set to a minute, so that the indicator is still shown when the
    // second folder has been scanned.
    window.ScanIndicator()->SetDelay(60000);
    window.show();
    // Found by its object name, because ScanIndicator() returns the object that controls the bar
    // and not the bar.
    auto *indicator = window.findChild<QProgressBar *>(QStringLiteral("pbScanImages"));
    ASSERT_NE(indicator, nullptr);
    const QString caption = LangText(QStringLiteral("cap_scan_process"));

    window.ScanFolder(first);
    ASSERT_TRUE(window.Scanner()->WaitIdle(30000));
    // The notice is passed in directly, so the hint can be read straight after it without waiting
    // for one from the scanner.
    window.WMCatalogRefresh(0, rtProgress);
    EXPECT_EQ(indicator->toolTip(), caption + QStringLiteral(": ") + first);

    // The indicator keeps spinning while the scanner moves on; pointing at
    // it tells where the scanner is now.
    window.ScanFolder(second);
    ASSERT_TRUE(window.Scanner()->WaitIdle(30000));
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), indicator->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // No notice is passed in by hand for the second folder. The mouse move has to be enough to
    // bring the hint up to date.
    QApplication::sendEvent(indicator, &move);
    EXPECT_EQ(indicator->toolTip(), caption + QStringLiteral(": ") + second);
}

TEST_F(MainWindowTest, TheViewerTakesOverTheSchemeShownNow)
{
    TfmMain &window = Window();
    TViewerLauncher *launcher = window.Launcher();
    ASSERT_NE(launcher, nullptr);
    // Neither scheme is the one a first start shows, so a launcher that kept the scheme of the
    // start would be caught. The second pass catches one that writes its first value again.
    for (QAction *scheme : {window.actOlive, window.actClassic}) {
        scheme->trigger();
        // The scheme is read from the session file and not from the launcher, since the file is
        // what the viewer gets to see.
        ASSERT_TRUE(launcher->WriteViewerSession({}, test::MakeTempFolder(), QString()));
        EXPECT_EQ(TIniFile(TViewerLauncher::SessionFileName())
                      .ReadString(QStringLiteral("Owner"), QStringLiteral("ColorScheme"), QString()),
                  QString::number(CurrentColorScheme))
            << qPrintable(scheme->objectName());
    }
}

TEST_F(MainWindowTest, ASecondStartRestoresTheWindowAsItWasBeforeItWasMinimised)
{
    TfmMain &window = Window();
    TPortMessage restore;
    restore.Number = BrowserMessages::k_RestoreMessage;
    // Minimising must not lose what was there before: a maximised window has to come back
    // maximised, and a normal one normal.
    for (const bool maximised : {true, false}) {
        if (maximised)
            window.showMaximized();
        else
            window.showNormal();
        // A window system may confirm a change of state only later, so events are run between one
        // change and the next.
        QApplication::processEvents();
        window.showMinimized();
        QApplication::processEvents();
        ASSERT_TRUE(window.isMinimized());
        // The answer 1 says that the message was taken. A message meant for another program is
        // answered with 0, as the port test shows.
        EXPECT_EQ(window.PortMessage(restore), 1);
        QApplication::processEvents();
        EXPECT_FALSE(window.isMinimized()) << maximised;
        EXPECT_EQ(window.isMaximized(), maximised);
        EXPECT_TRUE(window.isVisible());
    }
}

TEST_F(MainWindowTest, CatalogueNoticesReachThePanels)
{
    const QString folder = test::MakeTempFolder(QStringLiteral("shown")) + QLatin1Char('/');
    TRegestrySettings().SetLeftPath(folder);
    TfmMain &window = Window();
    // Done before the window is shown, so that the exclusion of /tmp is lifted before the folder
    // is queued below.
    ScanEverything(window);
    TDataBaseHelper db(DM->ArchDatabase());
    window.show();
    ASSERT_EQ(window.PanelFolder(0), folder);
    TCustomPicaView *list = window.LeftPanel()->List();

    // Added: the scanner finds a new picture and the shown folder gets it.
    ASSERT_TRUE(test::Photo(3, 640, 480).save(folder + QStringLiteral("new.jpg"), "JPG"));
    window.ScanFolder(folder);
    // Thirty seconds, because the scanner really has to find, decode and store the picture before
    // the view can show it.
    ASSERT_TRUE(WaitUntil([&] { return list->FindItemByFileName(QStringLiteral("new.jpg")) != nullptr; }, 30000));
    // The notices below name the picture by its row id, and the scanner chose that id.
    const int id = TCustomPicaView::ItemData(list->FindItemByFileName(QStringLiteral("new.jpg")))->Id;
    // The new thumbnail was announced: the progress window shows the file.
    ASSERT_NE(window.ProgressWindow(), nullptr);
    EXPECT_EQ(window.ProgressWindow()->lbFile->text(), QStringLiteral("new.jpg"));
    // Only the end of the label is compared, so text in front of the folder does no harm. The
    // label shows the folder without its trailing slash.
    EXPECT_TRUE(window.ProgressWindow()->lbDir->text().endsWith(ExcludeTrailingSlash(folder)));
    EXPECT_FALSE(window.ProgressWindow()->ImProgress->pixmap().isNull());

    // Changed: the row's new rating shows.
    {
        // The scanner's thread uses the same catalogue, so a direct write is made under the lock.
        // The block ends before the notice goes out, and the lock with it.
        TDBLocker lock;
        ASSERT_TRUE(db.WriteSql("UPDATE ARCHIV SET RATING = 4 WHERE ID = :ID", {{":ID", id}}));
    }
    window.WMCatalogRefresh(id, rtChange);
    EXPECT_TRUE(WaitUntil([&] {
        // Looked up anew on each turn, because a refresh may replace the item, and a pointer kept
        // from before would then be stale.
        TGridItem *item = list->FindItemById(id);
        return item && TCustomPicaView::ItemData(item)->Rating == 4;
    }));

    // Deleted: the item leaves the list.
    window.WMCatalogRefresh(id, rtDelete);
    // The row is still in the catalogue and not marked as deleted. The notice alone takes the item
    // out of the view.
    EXPECT_TRUE(WaitUntil([&] { return list->FindItemById(id) == nullptr; }));
}

TEST_F(MainWindowTest, VanishedFilesAndFoldersLeaveTheCatalogueAndThePanels)
{
    struct TCase
    {
        const char *Name;
        bool FolderGone;
    } cases[] = {{"file gone", false}, {"folder gone", true}};
    for (const TCase &c : cases) {
        const QString parent = test::MakeTempFolder(QStringLiteral("vanish"));
        // The folder is one level below the temporary one, so the second case can remove it and
        // leave its parent standing.
        const QString folder = parent + QStringLiteral("/sub/");
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("a.jpg");
        // The content does not matter: the scanner is put off, and the check asks only whether the
        // file is there.
        test::WriteTestFile(file, "not really a picture");
        TDataBaseHelper db(DM->ArchDatabase());
        const int id = AddRow(db, folder, QStringLiteral("a.jpg"), 7);
        m_window.reset(); // it stores its own folder as it goes
        TRegestrySettings().SetLeftPath(folder);
        TfmMain &window = Window();
        window.Scanner()->SetStartDelay(60000);
        window.show();
        TCustomPicaView *list = window.LeftPanel()->List();
        ASSERT_TRUE(WaitUntil([&] { return list->FindItemById(id) != nullptr; })) << c.Name;
        // First with the file in place: an existing picture must be confirmed and its row left
        // alone.
        EXPECT_TRUE(window.CheckItemExists(file, id)) << c.Name;

        if (c.FolderGone)
            QDir(parent + QStringLiteral("/sub")).removeRecursively();
        else
            QFile::remove(file);
        // The call itself does the clearing up. It reports the missing file, marks the row and
        // sees to it that the view drops the item.
        EXPECT_FALSE(window.CheckItemExists(file, id)) << c.Name;
        // The row is kept and only marked, so it can still be found by its id.
        EXPECT_EQ(db.ScalarInt("SELECT DELETED FROM ARCHIV WHERE ID = :ID", {{":ID", id}}), 1) << c.Name;
        EXPECT_TRUE(WaitUntil([&] { return list->FindItemById(id) == nullptr; })) << c.Name;
    }
}

// A move into a safe that the last run left between publishing the safe file
// and naming it in the catalogue is undone before the scanner starts: the
// picture stays plain under its row, and the safe file beside it goes.
TEST_F(MainWindowTest, AHalfDoneSafeMoveOfTheLastRunIsSettledAtStart)
{
    const QString folder = test::MakeTempFolder(QStringLiteral("halfmove")) + QLatin1Char('/');
    const QString plain = folder + QStringLiteral("a.jpg");
    // Any bytes will do, since the test compares them but does not decode them as a picture.
    const QByteArray bytes(20000, '\x5a');
    test::WriteTestFile(plain, bytes);
    // The state a kill leaves: a complete safe file beside the untouched plain file.
    TEncHelper enc;
    // Encrypting and then decrypting to the old name leaves both files side by side, whatever
    // became of the plain one in between.
    const QString safe = enc.EncryptFile(plain, 2, QStringLiteral("pw"), QString(), false);
    ASSERT_FALSE(safe.isEmpty());
    ASSERT_TRUE(enc.DecryptFile(safe, plain, QStringLiteral("pw")));
    TDataBaseHelper db(DM->ArchDatabase());
    const int id = AddRow(db, folder, QStringLiteral("a.jpg"), 3);
    // Record answers -1 when it fails. The entry names the row and both paths, which is what the
    // start needs to decide which file stays.
    ASSERT_NE(TSafeMoveJournal(DM->ArchDatabase()).Record({-1, true, id, plain, safe}), -1);

    // Building the window is the whole action: the checks below follow without showing it or
    // turning the event loop.
    Window();

    EXPECT_FALSE(QFileInfo::exists(safe));
    EXPECT_EQ(test::ReadTestFile(plain), bytes);
    // The row must still name the plain file. Had the move been completed instead of undone, it
    // would name the safe file.
    EXPECT_EQ(db.GetItemFileName(id), plain);
    // A settled entry leaves the journal, otherwise the next start would take it up again.
    EXPECT_TRUE(TSafeMoveJournal(DM->ArchDatabase()).Pending().isEmpty());
}

TEST_F(MainWindowTest, RenamingAFolderFollowsItInTheCatalogueAndTheActivePanel)
{
    const QString parent = test::MakeTempFolder(QStringLiteral("rename"));
    const QString oldFolder = parent + QStringLiteral("/old/");
    const QString newFolder = parent + QStringLiteral("/new/");
    QDir().mkpath(oldFolder + QStringLiteral("deep"));
    test::WriteTestFile(oldFolder + QStringLiteral("deep/b.jpg"), "x");
    TDataBaseHelper db(DM->ArchDatabase());
    // The row lies in a subfolder and not in the renamed folder itself, so the test fails if only
    // the top folder's own rows are treated.
    const int id = AddRow(db, oldFolder + QStringLiteral("deep/"), QStringLiteral("b.jpg"), 9);
    TfmMain &window = Window();
    window.Scanner()->SetStartDelay(60000);
    window.show();
    // Both names go in without a trailing slash, while PanelFolder returns them with one.
    EXPECT_TRUE(window.RenameFolder(ExcludeTrailingSlash(oldFolder), ExcludeTrailingSlash(newFolder)));
    EXPECT_TRUE(QFileInfo::exists(newFolder + QStringLiteral("deep/b.jpg")));
    // The old subtree's rows are marked deleted; the scanner revives them under the new name.
    EXPECT_EQ(db.ScalarInt("SELECT DELETED FROM ARCHIV WHERE ID = :ID", {{":ID", id}}), 1);
    // No folder was stored for the panel, and it was not showing the old one. The active panel
    // opens the renamed folder all the same.
    EXPECT_EQ(window.PanelFolder(0), newFolder);
    // A rename that cannot happen changes nothing.
    EXPECT_FALSE(window.RenameFolder(parent + QStringLiteral("/missing"), parent + QStringLiteral("/other")));
    EXPECT_EQ(window.PanelFolder(0), newFolder);
}

// A rename from the active panel's menu opens the renamed folder there, and
// the other panel, which showed a folder below it, follows it too: its
// folder tree selects the new place.
TEST_F(MainWindowTest, RenamingAFolderTakesEveryPanelShowingItAlong)
{
    const QString parent = test::MakeTempFolder(QStringLiteral("rename"));
    const QString oldFolder = parent + QStringLiteral("/old/");
    const QString newFolder = parent + QStringLiteral("/new/");
    const QString other = test::MakeTempFolder(QStringLiteral("other")) + QLatin1Char('/');
    QDir().mkpath(oldFolder + QStringLiteral("deep"));
    TRegestrySettings settings;
    settings.SetVisPanels(2);
    settings.SetLeftPath(other);
    settings.SetRightPath(oldFolder + QStringLiteral("deep/"));
    TfmMain &window = Window();
    window.Scanner()->SetStartDelay(60000);
    window.show();
    // The left panel has to be the active one for what follows: it shows an unrelated folder and
    // must still go to the renamed one.
    ASSERT_TRUE(window.PanelActive(0));
    ASSERT_EQ(window.PanelFolder(1), oldFolder + QStringLiteral("deep/"));

    EXPECT_TRUE(window.RenameFolder(ExcludeTrailingSlash(oldFolder), ExcludeTrailingSlash(newFolder)));
    EXPECT_EQ(window.PanelFolder(0).toStdString(), newFolder.toStdString());
    // The right panel keeps its place below the renamed folder: old/deep/ becomes new/deep/, not
    // new/.
    EXPECT_EQ(window.PanelFolder(1).toStdString(), (newFolder + QStringLiteral("deep/")).toStdString());
    // The tree is asked separately, because a panel's view could be right while its tree still
    // marks the old place. The slash is added to bring both paths into one form.
    EXPECT_EQ(IncludeTrailingSlash(window.RightPanel()->FrShellTree->GetCurrentFolder()).toStdString(),
              (newFolder + QStringLiteral("deep/")).toStdString());
}

// Pictures dropped from the folder the left panel shows onto the folder the
// right panel shows: the drop moves the files and queues both folders, and
// the scanner's notices alone bring both views in line.
TEST_F(MainWindowTest, PicturesMovedBetweenShownFoldersLeaveOneViewAndShowInTheOther)
{
    const QString from = test::MakeTempFolder(QStringLiteral("from")) + QLatin1Char('/');
    const QString to = test::MakeTempFolder(QStringLiteral("to")) + QLatin1Char('/');
    const QStringList names = {QStringLiteral("one.jpg"), QStringLiteral("two.jpg")};
    for (int i = 0; i < names.size(); ++i)
        ASSERT_TRUE(test::Photo(20 + i, 640, 480).save(from + names[i], "JPG"));
    TRegestrySettings settings;
    settings.SetVisPanels(2);
    settings.SetLeftPath(from);
    settings.SetRightPath(to);
    TfmMain &window = Window();
    ScanEverything(window);
    window.show();
    TCustomPicaView *left = window.LeftPanel()->List();
    TCustomPicaView *right = window.RightPanel()->List();
    const auto shows = [](TCustomPicaView *list, const QString &name) {
        return list->FindItemByFileName(name) != nullptr;
    };
    window.ScanFolder(from);
    ASSERT_TRUE(WaitUntil([&] { return shows(left, names[0]) && shows(left, names[1]); }, 30000));

    // Renaming on disk moves the files without telling the catalogue or the views, so what the
    // views show next has to come from the scanner.
    for (const QString &name : names)
        ASSERT_TRUE(QFile::rename(from + name, to + name));
    // Both folders are queued: one scan finds the arrivals, the other the departures. With the
    // second alone missing, the left view would keep pictures that are no longer there.
    window.ScanFolder(to);
    window.ScanFolder(from);
    // The four conditions are asked together, so the wait ends only when both views are right at
    // the same moment.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return !shows(left, names[0]) && !shows(left, names[1]) && shows(right, names[0]) && shows(right, names[1]);
        },
        30000));
    // The right view began with an empty folder. The button that goes with an empty folder must be
    // gone once pictures have come.
    EXPECT_FALSE(window.RightPanel()->View()->btnFolderEmpty->isVisibleTo(window.RightPanel()->View()));
}

// Thumbnails dropped onto another folder in the panel's own folder tree: the
// tree and the view end on the same folder, and the view shows exactly the
// pictures that folder holds.
TEST_F(MainWindowTest, ADropOntoAFolderOfTheTreeLeavesTreeAndViewOnOneFolder)
{
    const QString from = test::MakeTempFolder(QStringLiteral("from")) + QLatin1Char('/');
    const QString to = test::MakeTempFolder(QStringLiteral("to")) + QLatin1Char('/');
    ASSERT_TRUE(test::Photo(40, 640, 480).save(from + QStringLiteral("moved.jpg"), "JPG"));
    ASSERT_TRUE(test::Photo(41, 640, 480).save(from + QStringLiteral("stays.jpg"), "JPG"));
    ASSERT_TRUE(test::Photo(42, 640, 480).save(to + QStringLiteral("own.jpg"), "JPG"));
    TRegestrySettings().SetLeftPath(from);
    TfmMain &window = Window();
    ScanEverything(window);
    TDataBaseHelper db(DM->ArchDatabase());
    window.show();
    TFrPanel *panel = window.LeftPanel();
    TCustomPicaView *list = panel->List();
    window.ScanFolder(to);
    window.ScanFolder(from);
    ASSERT_TRUE(WaitUntil([&] { return list->FindItemByFileName(QStringLiteral("moved.jpg")) != nullptr; }, 30000));
    // The target has to be known to the catalogue before the drop. GetFolderId gives a negative
    // number for a folder without a row.
    ASSERT_TRUE(WaitUntil([&] { return db.GetFolderId(to) >= 0; }, 30000));

    list->ClearSelection();
    list->SetSelected(list->FindItemByFileName(QStringLiteral("moved.jpg")), true);
    // Sets by hand what a started drag would have left: the list the pictures come from and the
    // kind of place it shows. The mime data is then made from the one selected picture.
    window.DragState().DragSource = list;
    window.DragState().SourceKind = TDragKind::Folder;
    const std::unique_ptr<QMimeData> data(panel->View()->DragDrop()->CreateDragData());
    // A result of 0 would mean that the drop was refused. The panel only borrows the data, which
    // stays with the unique_ptr.
    ASSERT_NE(panel->FolderTreeDrop(to, data.get(), Qt::MoveAction), 0);
    // Ends the drag as a real one would end, so that the list is no longer noted as a source.
    window.DragState().Clear();
    // The file is in its new folder as soon as the drop returns; only the view may take longer.
    ASSERT_TRUE(QFile::exists(to + QStringLiteral("moved.jpg")));

    // moved.jpg was in the view before the drop and says little by itself. own.jpg present and
    // stays.jpg absent show that the view has changed to the target folder.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return list->FindItemByFileName(QStringLiteral("moved.jpg")) != nullptr &&
                   list->FindItemByFileName(QStringLiteral("own.jpg")) != nullptr &&
                   list->FindItemByFileName(QStringLiteral("stays.jpg")) == nullptr;
        },
        30000))
        << "the view shows " << list->CurrentPath().toStdString();
    EXPECT_EQ(IncludeTrailingSlash(panel->FrShellTree->GetCurrentFolder()).toStdString(),
              list->CurrentPath().toStdString());
    EXPECT_EQ(list->CurrentPath().toStdString(), to.toStdString());
}

// Another program renames a picture in the shown folder: the folder watch
// and the scanner bring the view the new name without a click.
TEST_F(MainWindowTest, APictureRenamedByAnotherProgramShowsUnderItsNewName)
{
    const QString folder = test::MakeTempFolder(QStringLiteral("shell")) + QLatin1Char('/');
    ASSERT_TRUE(test::Photo(31, 640, 480).save(folder + QStringLiteral("before.jpg"), "JPG"));
    TRegestrySettings().SetLeftPath(folder);
    TfmMain &window = Window();
    ScanEverything(window);
    window.show();
    TCustomPicaView *list = window.LeftPanel()->List();
    window.ScanFolder(folder);
    // The old name must be in the view first, or its absence later would prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return list->FindItemByFileName(QStringLiteral("before.jpg")) != nullptr; }, 30000));

    // No ScanFolder call follows. The change has to be noticed without help from the test.
    ASSERT_TRUE(QFile::rename(folder + QStringLiteral("before.jpg"), folder + QStringLiteral("after.jpg")));
    // The new name may appear before the old one has gone, so the wait is for both.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return list->FindItemByFileName(QStringLiteral("after.jpg")) != nullptr &&
                   list->FindItemByFileName(QStringLiteral("before.jpg")) == nullptr;
        },
        30000));
}

// Files put on the clipboard before the start enable paste once the window
// has appeared; it does not wait for the clipboard's owner to appear.
TEST_F(MainWindowTest, FilesOnTheClipboardAtStartEnablePasteOnceShown)
{
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    auto *files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.jpg"))});
    QGuiApplication::clipboard()->setMimeData(files);
    TfmMain &window = Window();
    // Before the window is shown the command is still off, although the clipboard already holds a
    // file.
    EXPECT_FALSE(window.ActPaste->isEnabled());
    window.show();
    EXPECT_TRUE(WaitUntil([&] { return window.ActPaste->isEnabled(); }, 3000));
    // The clipboard belongs to the application and outlives the test. Left filled, it would enable
    // paste in later windows.
    QGuiApplication::clipboard()->clear();
}

TEST_F(MainWindowTest, ClipboardWithFilesEnablesPaste)
{
    TfmMain &window = Window();
    QClipboard *clipboard = QGuiApplication::clipboard();
    auto *files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.jpg"))});
    clipboard->setMimeData(files);
    // The window is not shown here: a change after the start is noticed all the same. The file
    // need not exist, since a local URL is enough.
    EXPECT_TRUE(WaitUntil([&] { return window.ActPaste->isEnabled(); }, 3000));
    EXPECT_TRUE(window.PasteEnabled());
    clipboard->setText(QStringLiteral("just text"));
    // Text replaces the file list, so paste has to go off again and not just come on.
    EXPECT_TRUE(WaitUntil([&] { return !window.ActPaste->isEnabled(); }, 3000));
    EXPECT_FALSE(window.PasteEnabled());
}

TEST_F(MainWindowTest, MessagesFromOtherProgramsArriveThroughThePort)
{
    TfmMain &window = Window();
    ASSERT_TRUE(window.Port()->IsListening());
    const QString address = window.Port()->Address();
    const QString imported = test::MakeTempFolder(QStringLiteral("imported"));
    TRegestrySettings settings;
    // The importer keeps its last folder in its own settings. The message carries no path, so the
    // window has to look it up there.
    TImporterRegestrySettings().SetLastMediaPath(imported);

    // The importer's notice, posted to the window it finds by its title as
    // the importer does: the last import's folder is shown and queued for
    // scanning.
    const QList<TPortInfo> found = FromOutside(
        [] { return TMessagePort::FindByTitlePrefix(QStringLiteral("korvane quillstead"), Qt::CaseInsensitive); });
    // Exactly one window answers to the title. The search is given in lower case and finds it
    // because case is ignored.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().Address, address);
    // Post does not wait for the window to act, so the effect is waited for below. Send comes back
    // with the window's answer, and the checks after it look at once.
    EXPECT_TRUE(FromOutside([&] { return TMessagePort::Post(address, BrowserMessages::k_ShowLastImportMessage); }));
    EXPECT_TRUE(WaitUntil([&] { return window.Scanner()->QueueItems().contains(imported); }));
    EXPECT_EQ(window.PanelFolder(0), imported + QLatin1Char('/'));

    // A volume to open: a folder that exists is taken, anything else is not.
    const QString volume = test::MakeTempFolder(QStringLiteral("volume"));
    // Three texts that name no existing folder: a relative path, a missing one, and a real folder
    // with a line break after it, which must not be trimmed into a valid name.
    const QString refused[] = {QStringLiteral("relative/path"), volume + QStringLiteral("/missing"),
                               volume + QStringLiteral("\n")};
    for (const QString &text : refused) {
        FromOutside([&] { return TMessagePort::Send(address, BrowserMessages::k_OpenDriveMessage, 0, 0, text); });
        // The panel must still show the imported folder, so a refused text neither clears it nor
        // moves it elsewhere.
        EXPECT_EQ(window.PanelFolder(0), imported + QLatin1Char('/')) << qPrintable(text);
    }
    FromOutside([&] { return TMessagePort::Send(address, BrowserMessages::k_OpenDriveMessage, 0, 0, volume); });
    EXPECT_EQ(window.PanelFolder(0), volume + QLatin1Char('/'));

    // A rescan request queues the panel's folder and leaves the scanner running.
    window.Scanner()->Rescan();
    FromOutside([&] { return TMessagePort::Send(address, BrowserMessages::k_RescanRequestMessage); });
    // Queue entries have no trailing slash, so the folder is looked for as it was made and not as
    // the panel shows it.
    EXPECT_TRUE(window.Scanner()->QueueItems().contains(volume));

    // The importer asks this class to come forward too: this is not the importer.
    EXPECT_EQ(FromOutside([&] { return TMessagePort::Send(address, BrowserMessages::k_ImporterRestoreMessage); }),
              std::optional<qint64>(0));
    // A second start of this program hands over to this window.
    EXPECT_TRUE(FromOutside([] { return BrowserMessages::HandOverToRunningInstance(); }));
}

TEST_F(MainWindowTest, SecondStartFindsTheLockTakenAndHandsOver)
{
    // The window has to exist, because the second start looks for a running one to hand over to.
    // The lock alone would not be enough.
    TfmMain &window = Window();
    Q_UNUSED(window);
    TSingleInstanceLock first(QString::fromLatin1(BrowserMessages::k_LockName));
    ASSERT_TRUE(first.TryAcquire());
    // The second start runs on another thread while this one keeps handling events. That lets the
    // window answer the handover, as it would answer another process.
    const BrowserMessages::TInstanceStart start = FromOutside([] {
        TSingleInstanceLock second(QString::fromLatin1(BrowserMessages::k_LockName));
        return BrowserMessages::ClaimOrHandOver(second);
    });
    EXPECT_EQ(start, BrowserMessages::TInstanceStart::HandedOver);
}

TEST_F(MainWindowTest, VolumesArrivingAndLeavingChangeTheWatchedRoots)
{
    TfmMain &window = Window();
    // The home folder is a ready place; the temporary folders are not.
    const QString stick = m_env->Home() + QStringLiteral("/stick");
    ASSERT_TRUE(QDir().mkpath(stick));
    const QString share = m_env->Home() + QStringLiteral("/share");
    const QString disc = m_env->Home() + QStringLiteral("/disc");
    ASSERT_TRUE(QDir().mkpath(share) && QDir().mkpath(disc));
    const QString elsewhere = test::MakeTempFolder(QStringLiteral("otheruser"));
    // A root may be listed with or without a trailing slash, and either form counts.
    auto watched = [&](const QString &root) {
        for (const QString &w : window.Watcher()->WatchedRoots())
            if (w == root || w == root + QLatin1Char('/'))
                return true;
        return false;
    };
    WriteMounts({MountLine(50, share, QStringLiteral("nfs"), QStringLiteral("server:/export")),
                 MountLine(51, disc, QStringLiteral("iso9660"), QStringLiteral("/dev/sr0"))});
    // Given time to be noticed; neither a share nor a disc gets a watch.
    QElapsedTimer clock;
    clock.start();
    // A condition that never holds turns WaitUntil into a pause of 300 ms with events running. At
    // a poll every 20 ms that is about fifteen looks at the table, time enough for an unwanted
    // watch to appear.
    WaitUntil([] { return false; }, 300);
    EXPECT_FALSE(watched(share));
    EXPECT_FALSE(watched(disc));

    // Arriving together, only the volume at a ready place is watched.
    WriteMounts({MountLine(53, elsewhere, QStringLiteral("vfat"), QStringLiteral("/dev/sdc1")),
                 MountLine(52, stick, QStringLiteral("vfat"), QStringLiteral("/dev/sdb1"))});
    EXPECT_TRUE(WaitUntil([&] { return watched(stick); }, 5000));
    // Asked after the stick's watch is there. Both volumes stood in the same table, so this one
    // has been seen as well and was passed over.
    EXPECT_FALSE(watched(elsewhere));

    // The folder goes together with its line in the table, so neither of them is left to keep the
    // root watched.
    QDir(stick).removeRecursively();
    WriteMounts({});
    EXPECT_TRUE(WaitUntil([&] { return !watched(stick); }, 5000));
}

TEST_F(MainWindowTest, GaugeDisablesTheWindowAndGivesEverythingBackHoweverItEnds)
{
    TfmMain &window = Window();
    window.show();
    // Tries the lock from another thread, since a thread that already holds a lock may be given it
    // again. What was taken is returned at once, so asking changes nothing.
    auto lockFree = [] {
        return FromOutside([] {
            const bool taken = SyncObj->TryLockFolderLists();
            if (taken)
                SyncObj->UnlockFolderLists();
            return taken;
        });
    };
    // Closed by its operation.
    TfmGouge *gouge = window.CreateGouge();
    // The window is disabled and the lock taken as soon as the gauge is created, before any event
    // is handled.
    EXPECT_FALSE(window.centralWidget()->isEnabled());
    EXPECT_FALSE(lockFree());
    gouge->close();
    // The window is given back on a later turn of the loop and not inside close(), so this has to
    // wait.
    EXPECT_TRUE(WaitUntil([&] { return window.centralWidget()->isEnabled(); }, 3000));
    EXPECT_TRUE(lockFree());

    // Left open by an operation that threw.
    window.CreateGouge();
    // Two gauges are left open one inside the other. Clearing up after only one of them would
    // leave the window disabled and the lock held.
    window.CreateGouge();
    EXPECT_FALSE(window.menuBar()->isEnabled());
    // Queued beforehand, because the error message keeps the call below from returning until it is
    // closed. Gauges are left out: closing them is the window's task here, and the test must not
    // do it for the window.
    QTimer::singleShot(0, [] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QDialog *>(top); box && box->isVisible() && !qobject_cast<TfmGouge *>(top))
                box->close();
    });
    window.ApplicationException(QStringLiteral("disk full"));
    EXPECT_TRUE(WaitUntil([&] { return window.centralWidget()->isEnabled() && window.menuBar()->isEnabled(); }, 3000));
    EXPECT_TRUE(lockFree());
}

TEST_F(MainWindowTest, ExcludedFoldersFromTheDialogReachTheCatalogueAtOnce)
{
    TfmMain &window = Window();
    const QString privateFolder = test::MakeTempFolder(QStringLiteral("private"));
    {
        // Nothing else keeps the scanner out of the test's folders.
        TDataBaseHelper db(DM->ArchDatabase());
        window.Excluded().Replace(db, {QStringLiteral("/usr/")});
        window.LoadExcludedFolders();
    }
    // The window calls this function with its dialog. The handlers are called in the order a user
    // would click: add a folder, remove another, confirm.
    window.RunScanFolders = [&](TfmScanFolders &dialog) {
        dialog.show();
        // Typed without a trailing slash. The checks below find it stored with one.
        dialog.EdPath->setText(privateFolder);
        dialog.btnAddClick();
        const QList<QListWidgetItem *> usr = dialog.lbNonScanList->findItems(QStringLiteral("/usr/"), Qt::MatchExactly);
        ASSERT_EQ(usr.size(), 1);
        // In Qt the current item and the selected items are separate states, so both are set
        // before the deletion.
        dialog.lbNonScanList->setCurrentItem(usr.first());
        usr.first()->setSelected(true);
        dialog.BtnDeleteClick();
        dialog.BtnOkClick();
    };
    window.actIgnoredFolders->trigger();
    TDataBaseHelper db(DM->ArchDatabase());
    QStringList stored;
    // Read from the catalogue with a helper of its own, so the stored list is checked apart from
    // the one the window holds.
    db.GetNotScannedFolders(stored, false);
    EXPECT_TRUE(stored.contains(privateFolder + QLatin1Char('/')));
    EXPECT_FALSE(stored.contains(QStringLiteral("/usr/")));
    // The window's own list must have changed along with the stored one: the added folder is
    // excluded, and what lies below the deleted entry no longer is.
    EXPECT_TRUE(window.IsExcludedFolder(privateFolder + QStringLiteral("/x")));
    EXPECT_FALSE(window.IsExcludedFolder(QStringLiteral("/usr/share")));

    // The scanner goes by the list as the dialog left it.
    ASSERT_TRUE(test::Photo(1, 400, 300).save(privateFolder + QStringLiteral("/kept-out.jpg"), "JPG"));
    // The delay is taken away before the scanner is resumed and given the folder, so the wait
    // below is not spent on the delay.
    window.Scanner()->SetStartDelay(0);
    window.Scanner()->Resume();
    window.ScanFolder(privateFolder);
    // Events run meanwhile: the scanner's notices wait for this thread.
    ASSERT_TRUE(WaitUntil([&] { return window.Scanner()->IsIdle(); }, 30000));
    // The scanner was handed the folder and has come to rest without opening the picture in it.
    EXPECT_EQ(window.Scanner()->DecodeCount(), 0);
}

TEST_F(MainWindowTest, ShutdownWhileTheScannerIsBusyAndTheHintWindowHoldsTheLock)
{
    const QString photos = test::MakeTempFolder(QStringLiteral("busy"));
    // Forty pictures of 1600 by 1200 give the scanner enough to do to be caught in the middle of
    // its work.
    for (int i = 0; i < 40; ++i)
        test::Photo(i, 1600, 1200).save(photos + QStringLiteral("/photo%1.jpg").arg(i), "JPG", 90);
    TfmMain &window = Window();
    {
        TDataBaseHelper db(DM->ArchDatabase());
        window.Excluded().Replace(db, {});
        window.LoadExcludedFolders(); // the scanner gets the emptied list
    }
    std::atomic<int> notices{0};
    window.Scanner()->SetStartDelay(0);
    window.show();
    window.ScanFolder(photos);
    // Either sign will do: rows already counted, or a scanner that is not idle. Closing before it
    // has begun would not try the case.
    EXPECT_TRUE(WaitUntil([&] { return window.Scanner()->GetItemCount() > 0 || !window.Scanner()->IsIdle(); }));
    // The hint window holds the catalogue lock from showing to closing.
    window.HintWindow()->show();
    // A gauge is open as well, so the window is closed while it is disabled and the folder lists
    // are locked.
    window.CreateGouge();
    Q_UNUSED(notices);
    QElapsedTimer clock;
    clock.start();
    window.close();
    // The scanner has to be gone when close() returns, although the hint window held the lock that
    // the scanner's thread may have been waiting for.
    EXPECT_EQ(window.Scanner(), nullptr);
    // Closing the main window has to close the hint window too, since that is what gives the
    // catalogue lock back.
    EXPECT_FALSE(window.HintWindow()->isVisible());
    // The scanner kept what it had not done yet.
    EXPECT_TRUE(QFile::exists(m_common + QStringLiteral("/LastScan.tree")) ||
                TDataBaseHelper(DM->ArchDatabase()).GetFolderId(photos + QLatin1Char('/')) >= 0);
    // Destroys the closed window inside the test, so that trouble in the destructor shows up here
    // and not in TearDown.
    m_window.reset();
}

} // namespace
} // namespace korvane
