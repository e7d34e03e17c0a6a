// The small windows of the main program driven through their commands: the
// excluded-folder dialog against a temporary catalogue, the preferences
// against the settings store, the scan-progress window's fade and placement
// (as its own window and as an overlay inside the main window), the help
// window's pages and the about box.
#include "browser/DockLayout.h"
#include "browser/FakeBrowserHost.h"
#include "browser/widgets/AboutBox.h"
#include "browser/widgets/DockHandler.h"
#include "browser/widgets/HelpWindow.h"
#include "browser/widgets/Preferences.h"
#include "browser/widgets/ProgressForm.h"
#include "browser/widgets/ScanFolderDlg.h"
#include "database/DataBaseHelper.h"
#include "database/ScannerTestSupport.h"
#include "platform/SpecialFolders.h"
#include "shared/IniRegistry.h"

#include "support/CatalogueLockProbe.h"
#include "support/EventPump.h"
#include "support/ShippedTexts.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace korvane;
using namespace korvane::test;
using korvane::test::scanner::TCatalogueFixture;

namespace {

QStringList Stored(TCatalogueFixture &db)
{
    QStringList list;
    db.Helper().GetNotScannedFolders(list, false);
    // Sorted so that comparisons don't depend on the order in which the catalogue returns its
    // rows.
    list.sort();
    return list;
}

QStringList Listed(const QListWidget *list)
{
    // Keeps the order of the widget, unlike Stored, so a test can check that a new entry was added
    // at the end.
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// Runs events until the condition holds; false when it never did.
void Press(QWidget *widget, QPoint at)
{
    // The position is given in the widget's own coordinates and the global one is derived from it.
    // sendEvent delivers at once, so the effects can be checked as soon as this returns.
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

void Move(QWidget *widget, QPoint global)
{
    // Takes a global position, because the widget itself moves during a drag. A move event has no
    // button that caused it, so the held left button appears only in the set of pressed buttons.
    QMouseEvent move(QEvent::MouseMove, widget->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

} // namespace

// ---------------------------------------------------------------------------
// Folders excluded from scanning

class ScanFolders : public ::testing::Test
{
protected:
    // m_helper is built from m_db, which works because m_db is declared before it; members are
    // initialised in declaration order.
    ScanFolders() : m_helper(m_db.Helper())
    {
        m_root = MakeTempFolder(QStringLiteral("excluded"));
        QDir(m_root).mkpath(QStringLiteral("Photos"));
        QDir(m_root).mkpath(QStringLiteral("Music"));
        m_excluded = {QStringLiteral("/proc/"), QStringLiteral("*CACHE*")};
        // The catalogue starts with the same two entries as m_excluded, so later differences come
        // from the dialog alone.
        for (const QString &entry : m_excluded)
            m_helper.AddNotScannedFolder(entry);
    }

    void Add(TfmScanFolders &dialog, const QString &text)
    {
        dialog.EdPath->setText(text);
        // click() runs the button's handler before it returns, so callers can check the edit, the
        // list and the catalogue directly afterwards.
        dialog.btnAdd->click();
    }

    TShippedTexts m_texts;
    TCatalogueFixture m_db{TCatalogueFixture::TContext::Existing};
    TDataBaseHelper m_helper;
    TFakeBrowserHost m_host;
    QString m_root;
    QStringList m_excluded;
};

TEST_F(ScanFolders, AddedAndDeletedFoldersReachTheCatalogueAtOnce)
{
    // The dialog works on m_excluded itself: the list is read for display here and replaced with
    // the new content when the dialog closes.
    TfmScanFolders dialog(m_excluded, &m_helper, &m_host);
    dialog.show();
    EXPECT_EQ(Listed(dialog.lbNonScanList), m_excluded);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Folders excluded from scanning"));

    const QString photos = m_root + QStringLiteral("/Photos");
    Add(dialog, photos);
    EXPECT_TRUE(dialog.EdPath->text().isEmpty());
    // The folder is typed without a trailing slash but is listed and stored with one.
    EXPECT_EQ(Listed(dialog.lbNonScanList).last(), photos + QLatin1Char('/'));
    EXPECT_TRUE(Stored(m_db).contains(photos + QLatin1Char('/')));

    dialog.lbNonScanList->item(0)->setSelected(true); // "/proc/"
    dialog.lbNonScanList->item(1)->setSelected(true); // "*CACHE*"
    // Both selected rows go in a single click, from the list and from the catalogue alike, leaving
    // just the folder added above.
    dialog.BtnDelete->click();
    EXPECT_EQ(Listed(dialog.lbNonScanList), QStringList{photos + QLatin1Char('/')});
    EXPECT_EQ(Stored(m_db), QStringList{photos + QLatin1Char('/')});
    // The main window's list changes only when the dialog closes.
    EXPECT_EQ(m_excluded.size(), 2);

    dialog.BtnOk->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(m_excluded, QStringList{photos + QLatin1Char('/')});
    // Exactly one call to the host is expected for the whole session, not one for each addition or
    // deletion.
    EXPECT_EQ(m_host.Calls, QStringList{QStringLiteral("RestartTreeRepaint")});
    // A lock still held by this thread after the dialog's work would make the probe from another
    // thread fail.
    EXPECT_TRUE(OtherThreadCanTakeCatalogueLock());
}

TEST_F(ScanFolders, RefusedTextsStayInTheEditWithoutAMessage)
{
    TfmScanFolders dialog(m_excluded, &m_helper, &m_host);
    dialog.show();
    const QString photos = m_root + QStringLiteral("/Photos");
    Add(dialog, photos);
    const QStringList before = Stored(m_db);
    // The texts cover a folder already listed, without and with its slash, the same name in lower
    // case, a folder that doesn't exist, a mask already listed and a new mask.
    for (const QString &text : {photos, photos + QLatin1Char('/'), m_root + QStringLiteral("/photos"),
                                m_root + QStringLiteral("/none"), QStringLiteral("*CACHE*"), QStringLiteral("*X*")}) {
        Add(dialog, text);
        EXPECT_EQ(dialog.EdPath->text(), text);
        // Three entries are the two from the fixture plus Photos. A refused text must leave the
        // count alone and, unlike an accepted one, stay in the edit.
        EXPECT_EQ(dialog.lbNonScanList->count(), 3) << text.toStdString();
    }
    EXPECT_EQ(Stored(m_db), before);
    // Nothing else opened: no message box among the windows.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w != &dialog) << w->metaObject()->className();
}

TEST_F(ScanFolders, TheCloseBoxKeepsEveryChangeLikeOk)
{
    TfmScanFolders dialog(m_excluded, &m_helper, &m_host);
    dialog.show();
    Add(dialog, m_root + QStringLiteral("/Music"));
    // Closing without BtnOk must still write the list back and make the host repaint, so there is
    // no way here to discard changes.
    dialog.close();
    EXPECT_EQ(m_excluded.last(), m_root + QStringLiteral("/Music/"));
    EXPECT_EQ(m_host.Calls, QStringList{QStringLiteral("RestartTreeRepaint")});
}

TEST_F(ScanFolders, SelectFolderStartsAtTheProgramFolderAndFillsTheEdit)
{
    TfmScanFolders dialog(m_excluded, &m_helper, &m_host);
    QString start;
    QString answer = m_root + QStringLiteral("/Photos");
    // Replaces the folder picker, so no real dialog waits for a user. answer is captured by
    // reference, which lets the test change the reply between clicks; an empty reply stands for
    // cancelling.
    dialog.SetFolderChooser([&](QWidget *, const QString &from) {
        start = from;
        return answer;
    });
    dialog.show();
    dialog.btnSelectDir->click();
    EXPECT_EQ(start, SpecialFolders::ProgramFolder());
    EXPECT_FALSE(start.endsWith(QLatin1Char('/')));
    EXPECT_EQ(dialog.EdPath->text(), answer);
    // Cancelled: the edit keeps what it had.
    answer.clear();
    dialog.btnSelectDir->click();
    EXPECT_EQ(dialog.EdPath->text(), m_root + QStringLiteral("/Photos"));
}

// ---------------------------------------------------------------------------
// Preferences

TEST(Preferences, OkStoresAndAppliesCancelStoresNothing)
{
    TShippedTexts texts;
    struct TCase
    {
        const char *Name;
        bool Ok;
    };
    // Both cases start from captions on and size 100 and enter captions off and 800. OK must store
    // false and 800 and pass 0 to the callback; Cancel must leave true and 100.
    for (const TCase &c : {TCase{"OK", true}, TCase{"Cancel", false}}) {
        ScopedEnvironment env;
        {
            // The block ends this object before the dialog is built, so the values have to reach
            // the dialog through the store.
            TRegestrySettings settings;
            settings.SetShowCaptions(true);
            settings.SetMinImageSize(100);
        }
        TfmPreferences dialog;
        // -1 means the callback never ran, which keeps Cancel distinct from a call with false.
        int applied = -1;
        dialog.SetShowCaptions = [&](bool show) { applied = show ? 1 : 0; };
        dialog.show();
        EXPECT_TRUE(dialog.cbShowCaptions->isChecked()) << c.Name;
        EXPECT_EQ(dialog.sedMinSize->value(), 100) << c.Name;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Preferences"));
        dialog.cbShowCaptions->setChecked(false);
        dialog.sedMinSize->setValue(800);
        (c.Ok ? dialog.BtnOk : dialog.BtnCancel)->click();

        // Closing with OK gives result 1 and with Cancel 2, the caller's way to tell them apart.
        EXPECT_EQ(dialog.result(), c.Ok ? 1 : 2) << c.Name;
        EXPECT_FALSE(dialog.isVisible()) << c.Name;
        // A fresh object reads the values back, so the check covers what was stored and not what
        // the dialog held.
        TRegestrySettings settings;
        EXPECT_EQ(settings.GetShowCaptions(), !c.Ok) << c.Name;
        EXPECT_EQ(settings.GetMinImageSize(), c.Ok ? 800 : 100) << c.Name;
        EXPECT_EQ(applied, c.Ok ? 0 : -1) << c.Name;
    }
}

TEST(Preferences, ADamagedStoreOpensWithDefaults)
{
    TShippedTexts texts;
    ScopedEnvironment env;
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(TRegestrySettings::SettingsKey() + QStringLiteral("\\MinImageSize"), true));
        // Puts text where a number is expected. The dialog must open all the same, with 0 as the
        // size and the captions box checked.
        registry.WriteString(QString(), QStringLiteral("not a number"));
    }
    // Held by pointer so that the construction can sit inside the no-throw check while the dialog
    // stays alive for the checks after it.
    std::unique_ptr<TfmPreferences> dialog;
    ASSERT_NO_THROW(dialog = std::make_unique<TfmPreferences>());
    EXPECT_EQ(dialog->sedMinSize->value(), 0);
    EXPECT_TRUE(dialog->cbShowCaptions->isChecked());
}

// ---------------------------------------------------------------------------
// Scan-progress window

class Progress : public ::testing::Test
{
protected:
    Progress()
    {
        m_main.setWindowTitle(QStringLiteral("Korvane Quillstead"));
        // The size is fixed because the overlay's expected position is worked out from 900 by 600.
        m_main.resize(900, 600);
        m_main.show();
    }

    TShippedTexts m_texts;
    QMainWindow m_main;
};

TEST_F(Progress, ShowFadedAppearsAndFadesOutToHidden)
{
    for (const char *platform : {"xcb", "wayland"}) {
        // The platform is passed by name, so both kinds of window are tested whatever platform the
        // test runs on.
        TfmProgress progress(&m_main, QString::fromLatin1(platform));
        // Fully transparent at creation, and so not on screen.
        EXPECT_FALSE(progress.isVisible()) << platform;
        EXPECT_EQ(progress.Alpha(), 0);

        progress.ShowFaded();
        EXPECT_TRUE(progress.isVisible()) << platform;
        EXPECT_EQ(progress.Alpha(), TfmProgress::k_ShownAlpha);
        EXPECT_TRUE(progress.Timer1->isActive());
        EXPECT_EQ(progress.Timer1->interval(), 2);
        // Window opacity applies to top-level windows only, so it is not checked for the overlay.
        // For a window of its own, alpha 200 of 255 gives about 0.78.
        if (!progress.IsOverlay()) {
            EXPECT_NEAR(progress.windowOpacity(), 200 / 255.0, 0.01);
        }

        // A second notice halfway starts the fade again from the top.
        for (int i = 0; i < 100; ++i)
            progress.Timer1Timer();
        EXPECT_EQ(progress.Alpha(), 100);
        progress.ShowFaded();
        EXPECT_EQ(progress.Alpha(), TfmProgress::k_ShownAlpha);

        // The real timer takes it down to zero, where it is hidden and stops.
        EXPECT_TRUE(PumpUntil([&] { return progress.Alpha() == 0; }, 10000)) << platform;
        EXPECT_FALSE(progress.isVisible()) << platform;
        EXPECT_FALSE(progress.Timer1->isActive()) << platform;
    }
}

TEST_F(Progress, OnWaylandItLivesInsideTheMainWindow)
{
    struct TCase
    {
        const char *Platform;
        bool Overlay;
    };
    // A platform other than Wayland, here also "offscreen", gets a window of its own.
    for (const TCase &c : {TCase{"xcb", false}, TCase{"wayland", true}, TCase{"offscreen", false}}) {
        TfmProgress progress(&m_main, QString::fromLatin1(c.Platform));
        EXPECT_EQ(progress.IsOverlay(), c.Overlay) << c.Platform;
        EXPECT_EQ(progress.isWindow(), !c.Overlay) << c.Platform;
        // The main window is the parent in both cases; only isWindow() tells the overlay from the
        // separate window.
        EXPECT_EQ(progress.parentWidget(), &m_main);
        progress.ShowFaded();
        if (c.Overlay) {
            // In the main window's bottom-right corner.
            EXPECT_EQ(progress.geometry(), QRect(QPoint(900 - 266, 600 - 65), QSize(266, 65)));
        } else {
            EXPECT_TRUE(progress.WorkArea().contains(progress.geometry())) << c.Platform;
            EXPECT_EQ(progress.geometry().bottomRight(), progress.WorkArea().bottomRight()) << c.Platform;
        }
        EXPECT_EQ(progress.windowTitle(), m_main.windowTitle());
        EXPECT_EQ(progress.CaptionBar->text().trimmed(), QStringLiteral("Scanning"));
    }
}

TEST_F(Progress, DraggedItRestsAgainstTheNearerEdge)
{
    for (const char *platform : {"xcb", "wayland"}) {
        TfmProgress progress(&m_main, QString::fromLatin1(platform));
        progress.ShowFaded();
        // For the overlay this area is in the main window's coordinates, for a separate window in
        // screen coordinates. The target below is therefore mapped to global only in the overlay
        // case.
        const QRect area = progress.WorkArea();
        // Grab the folder line and drag the window to near the top-left corner.
        const QPoint grip(10, 5);
        Press(progress.lbDir, grip);
        // 40 from the left edge and 20 from the top. The top is nearer, so y snaps to the edge
        // while x stays where the drag left it.
        const QPoint target = area.topLeft() + QPoint(40, 20);
        // The pointer holds the form at this offset from its corner, so moving the pointer to
        // target plus the offset puts the corner on target.
        const QPoint gripInForm = progress.lbDir->mapTo(&progress, grip);
        Move(progress.lbDir, (progress.isWindow() ? target : m_main.mapToGlobal(target)) + gripInForm);
        // Nearer the top than the left: pulled against the top edge.
        EXPECT_EQ(progress.pos(), QPoint(target.x(), area.top())) << platform;
    }
}

TEST_F(Progress, ThePreviewShowsTheFileAndTheCloseButtonTurnsTheWindowOff)
{
    TfmProgress progress(&m_main, QStringLiteral("xcb"));
    QAction scanProcess(QStringLiteral("Scan process"));
    scanProcess.setCheckable(true);
    scanProcess.setChecked(true);
    progress.SetScanProcessAction(&scanProcess);
    QObject *sender = nullptr;
    // Keeps the object passed to the callback; it must be the progress window itself, not the
    // picture that was pressed.
    progress.OnShowFile = [&](QObject *from) { sender = from; };
    progress.ShowFaded();

    Press(progress.ImProgress, QPoint(5, 5));
    EXPECT_EQ(sender, &progress);

    progress.SpeedButton10->click();
    // The close button works through the action handed over above: it unchecks it and leaves the
    // window and its running timer alone.
    EXPECT_FALSE(scanProcess.isChecked());
    // The click itself hides nothing: the fade goes on.
    EXPECT_TRUE(progress.isVisible());
    EXPECT_TRUE(progress.Timer1->isActive());
}

TEST_F(Progress, ALongFolderLosesTheMiddleOfItsPath)
{
    TfmProgress progress(&m_main, QStringLiteral("xcb"));
    // The label's text contains zero-width spaces (U+200B), which are removed from a copy so that
    // the rest can be compared with the path.
    const auto shown = [&] { return progress.lbDir->text().remove(QChar(0x200B)); };
    const QString shortFolder = QStringLiteral("/home/anna/Pictures/2009");
    progress.SetFolder(shortFolder);
    EXPECT_EQ(shown(), shortFolder);

    // The path has 278 characters: 11 at the start, 12 times 22 for the repeated folder and 3 for
    // the last name.
    const QString longFolder =
        QStringLiteral("/home/anna/") + QStringLiteral("very-long-folder-name/").repeated(12) + QStringLiteral("Sea");
    progress.SetFolder(longFolder);
    EXPECT_TRUE(shown().startsWith(QStringLiteral("/home/"))) << shown().toStdString();
    EXPECT_TRUE(shown().endsWith(QStringLiteral("/Sea"))) << shown().toStdString();
    // The ellipsis (U+2026) marks the part cut out. Both ends of the path survive, and the tooltip
    // still gives it in full.
    EXPECT_TRUE(shown().contains(QChar(0x2026)));
    EXPECT_LT(shown().size(), longFolder.size());
    EXPECT_EQ(progress.lbDir->toolTip(), longFolder);
}

// ---------------------------------------------------------------------------
// Help window

class Help : public ::testing::Test
{
protected:
    Help()
    {
        m_main.resize(900, 600);
        m_handler = TDockHandler::Instance(&m_main);
        m_help = new TfmHelp(*m_handler);
        // From here the main window owns the dock, so m_help is a plain pointer that must not be
        // deleted by the fixture.
        m_main.addDockWidget(Qt::RightDockWidgetArea, m_help);
        m_main.show();
    }

    TShippedTexts m_texts;
    QMainWindow m_main;
    TDockHandler *m_handler = nullptr;
    TfmHelp *m_help = nullptr;
};

TEST_F(Help, ShowsTheBundledPageOfTheLanguageAndKeepsItAcrossDocking)
{
    ASSERT_TRUE(TfmHelp::HelpFolderExists());
    EXPECT_TRUE(m_help->CurrentURL().isEmpty());
    m_help->ShowPage(QStringLiteral("index.html"));
    // Despite its name, CurrentURL returns a plain file path, made of the program folder, the
    // language's folder and the page; the browser's source is the file URL for it.
    EXPECT_EQ(m_help->CurrentURL(), SpecialFolders::ProgramFolder() + QStringLiteral("/HELP/ENGLISH/index.html"));
    EXPECT_EQ(m_help->WebBrowser->source(), QUrl::fromLocalFile(m_help->CurrentURL()));
    EXPECT_TRUE(m_help->WebBrowser->toPlainText().contains(QStringLiteral("Quillstead")));

    m_help->setFloating(true);
    // Events run after each change so that floating and docking take full effect before the page
    // is checked again.
    QApplication::processEvents();
    m_help->setFloating(false);
    QApplication::processEvents();
    EXPECT_EQ(m_help->WebBrowser->source(), QUrl::fromLocalFile(m_help->CurrentURL()));
    EXPECT_TRUE(m_help->WebBrowser->toPlainText().contains(QStringLiteral("Quillstead")));
}

TEST_F(Help, AMissingPageOrLanguageShowsWhereItWasLookedFor)
{
    m_help->ShowPage(QStringLiteral("no-such-page.html"));
    // CurrentURL keeps the path that was tried even when no file is there, and the text shown in
    // place of the page names that path.
    EXPECT_TRUE(m_help->WebBrowser->toPlainText().contains(m_help->CurrentURL()));
    EXPECT_TRUE(m_help->WebBrowser->toPlainText().contains(QStringLiteral("could not be found")));

    m_texts.Language().SetLanguage(QStringLiteral("NoSuchLanguage"));
    m_help->ShowPage(QStringLiteral("index.html"));
    // With an unknown language the path must leave the English folder, so there is no silent
    // return to the English page.
    EXPECT_FALSE(m_help->CurrentURL().contains(QStringLiteral("/ENGLISH/")));
}

TEST_F(Help, ShowHelpWindowShowsItOnce)
{
    m_help->hide();
    m_help->ShowHelpWindow();
    EXPECT_TRUE(m_help->isVisible());
    EXPECT_FALSE(m_help->isFloating());
    // A second call on a visible window must leave it visible; the command shows the window and
    // doesn't toggle it.
    m_help->ShowHelpWindow();
    EXPECT_TRUE(m_help->isVisible());
}

TEST_F(Help, AFloatingHelpIsRestoredWithinReachAndOnTop)
{
    TDockFormState state;
    // Stored on a monitor that is no longer there.
    state.Left = -4000;
    state.Top = 300;
    state.Width = 427;
    state.Height = 284;
    // The state travels as text, the form produced by ToText(). The stored size must survive while
    // the position is moved onto the primary screen.
    m_help->SetDockState(state.ToText());
    QApplication::processEvents();
    ASSERT_TRUE(m_help->isFloating());
    EXPECT_TRUE(m_help->isVisible());
    EXPECT_TRUE(m_help->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(m_help->geometry())) << m_help->geometry().x() << "," << m_help->geometry().y();
    EXPECT_EQ(m_help->size(), QSize(427, 284));

    // Docked again it is part of the main window, no window of its own.
    m_help->setFloating(false);
    QApplication::processEvents();
    // Staying on top belongs to the floating state alone, so docking has to clear the flag again.
    EXPECT_FALSE(m_help->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(Help, TheHelpButtonBringsAFloatingHelpToTheFront)
{
    TDockFormState state;
    state.Left = 100;
    state.Top = 100;
    m_help->SetDockState(state.ToText());
    ASSERT_TRUE(m_help->isFloating());
    ASSERT_TRUE(m_help->isVisible());
    // Activation is granted by the window system some time after the request, so this runs events
    // in slices of up to 20 ms for at most 5 seconds and then reports the final state.
    auto becomesActive = [](QWidget *window) {
        QDeadlineTimer deadline(5000);
        while (QApplication::activeWindow() != window && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return QApplication::activeWindow() == window;
    };
    // The main window is made active first, so that a later change of the active window can be put
    // down to ShowHelpWindow.
    m_main.activateWindow();
    ASSERT_TRUE(becomesActive(&m_main));
    m_help->ShowHelpWindow();
    EXPECT_TRUE(becomesActive(m_help));
}

// ---------------------------------------------------------------------------
// About box

TEST(AboutBox, ShowsNameVersionAndNoticesAndClosesOnAnyKey)
{
    TShippedTexts texts;
    TAboutBox1 box;
    EXPECT_EQ(box.Label3->text(), QStringLiteral("Korvane Quillstead"));
    EXPECT_EQ(box.Label3->font().pointSize(), 16);
    // Built with the system locale, so the month name matches on a machine of any language.
    const QString date = QLocale::system().toString(QDate(2009, 5, 25), QStringLiteral("dd MMMM yyyy"));
    EXPECT_EQ(box.Label1->text(), QStringLiteral("Version 2.02  Release ") + date);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Korvane Quillstead"));
    const QStringList memo = box.MemoDoAbout1->toPlainText().split(QLatin1Char('\n'));
    // Stops the test before at(3) to at(5) could go past the end of a shorter text.
    ASSERT_EQ(memo.size(), 6);
    EXPECT_EQ(memo.at(3), texts.Language().GetText(QStringLiteral("ALS_AUTHORS")));
    EXPECT_EQ(memo.at(4), QStringLiteral(" "));
    EXPECT_TRUE(memo.at(5).contains(QStringLiteral("\u00A9"))) << memo.at(5).toStdString();
    // A "%s" left in the text would mean that the placeholder was not filled in.
    EXPECT_FALSE(memo.at(5).contains(QStringLiteral("%s")));
    EXPECT_TRUE(box.MemoDoAbout1->isReadOnly());

    // A letter, Escape and a modifier alone must all act alike, so Escape gives result 1 too and
    // not the usual rejection.
    for (int key : {int(Qt::Key_A), int(Qt::Key_Escape), int(Qt::Key_Shift)}) {
        box.show();
        // The box reacts to the release of a key; no press is sent before it.
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(&box, &release);
        EXPECT_FALSE(box.isVisible()) << key;
        EXPECT_EQ(box.result(), 1) << key;
        // Opaque again for the next showing.
        EXPECT_DOUBLE_EQ(box.windowOpacity(), 1.0);
    }
}
