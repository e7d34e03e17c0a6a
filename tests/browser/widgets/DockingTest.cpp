// A main-window-like host with the two edge panels of the main program and a
// few tool windows: docking, tabbing, and the layout saved and put back.
#include "browser/DockLayout.h"
#include "browser/widgets/DockDragger.h"
#include "browser/widgets/DockHandler.h"
#include "browser/widgets/DockPanel.h"
#include "browser/widgets/DockableForm.h"
#include "browser/widgets/PageControlHost.h"
#include "platform/RegistryStore.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

#include "support/EventPump.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korvane;

namespace {

// Each test gets a fresh main window with one docking handler, two edge panels and two tool
// windows, which start out hidden. Forms are moved either by direct calls on the panels and the
// handler or by mouse events sent straight to a caption or tab bar. The event queue is then
// drained, and the test asks the handler where the form now stands. Layouts travel as text: the
// handler writes and reads them, and the tests parse that text to compare two states. Geometry and
// host lists are settled only once the events have run, so a drain comes before such reads.
const char k_DockingKey[] = "\\SOFTWARE\\Korvane\\Quillstead\\Settings\\Docking";

// Handling one event can post others, such as layout requests, so a single pass may leave work
// behind. The five passes are bounded and wait for no condition; where a change may take longer,
// the tests use test::PumpUntil instead.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

class Docking : public ::testing::Test
{
protected:
    // The order matters: the handler needs the window, and the panels and forms need the handler.
    // The starting layout is loaded once both forms exist, and both are hidden before the window
    // is shown, so no tool window is visible when a test begins.
    void SetUp() override
    {
        m_window = std::make_unique<QMainWindow>();
        m_window->setObjectName(QStringLiteral("fmMain"));
        m_window->resize(900, 600);
        auto *centre = new QLabel(QStringLiteral("Thumbnails"));
        centre->setAlignment(Qt::AlignCenter);
        m_window->setCentralWidget(centre);
        m_handler = TDockHandler::Instance(m_window.get());
        m_right = new TDockPanel(*m_handler, Qt::RightDockWidgetArea, QStringLiteral("dplRight"));
        m_bottom = new TDockPanel(*m_handler, Qt::BottomDockWidgetArea, QStringLiteral("dplBottom"));
        m_help = NewForm(QStringLiteral("fmHelp"), QStringLiteral("Help"));
        m_notes = NewForm(QStringLiteral("fmNotes"), QStringLiteral("Notes"));
        m_handler->LoadFromString(QString());
        m_help->hide();
        m_notes->hide();
        m_window->show();
        Settle();
    }

    // The form joins the handler under its name, which is the key that saved layouts use to find
    // it again, so names must differ within one handler. The form takes ownership of the text
    // widget; the caller gets a plain pointer and does not delete it.
    TDockableForm *NewForm(const QString &name, const QString &caption)
    {
        auto *form = new TDockableForm(*m_handler, name, caption);
        auto *text = new QTextEdit;
        text->setPlainText(caption + QStringLiteral(" of the catalogue"));
        form->setWidget(text);
        return form;
    }

    // Floats every tool window somewhere else, as a user might before the
    // stored layout is put back.
    void Scatter()
    {
        m_handler->LoadFromString(QString());
        // The two forms get small, distinct places, so a later comparison of floating geometry
        // cannot pass merely because nothing was moved.
        m_help->setGeometry(20, 20, 150, 100);
        m_notes->setGeometry(40, 40, 150, 100);
        Settle();
    }

    // What the mouse sends while a button is held: the press, the moves and
    // the release all go to the widget pressed on.
    static void Send(QWidget *grip, QEvent::Type type, const QPoint &global, Qt::MouseButton button,
                     Qt::MouseButtons buttons)
    {
        // The local position is worked out afresh for each event, because the grip may have moved
        // on the screen since the last one. Sending is synchronous, so the drag code has reacted
        // by the time this returns.
        const QPointF local = grip->mapFromGlobal(QPointF(global));
        QMouseEvent event(type, local, local, QPointF(global), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(grip, &event);
    }

    static void Press(QWidget *grip, const QPoint &from)
    {
        // For a press, the left button is both the button that changed and one of those held.
        Send(grip, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    }

    // Walks to the target in four equal steps. From x 100 to x 180 it sends 120, 140, 160 and 180,
    // so the last move lands exactly on the target. A move changes no button, hence NoButton with
    // the left one still held.
    static void MoveTo(QWidget *grip, const QPoint &from, const QPoint &to)
    {
        for (int step = 1; step <= 4; ++step)
            Send(grip, QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton, Qt::LeftButton);
    }

    // A whole gesture, ending with a release in which no button is held any more. Tests that look
    // at the preview halfway call Press and MoveTo themselves, since this returns only after the
    // drop has settled.
    static void Drag(QWidget *grip, const QPoint &from, const QPoint &to)
    {
        Press(grip, from);
        MoveTo(grip, from, to);
        Send(grip, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        Settle();
    }

    // The caption text of a form docked in a panel: presses on it reach the
    // form through its caption bar.
    static QWidget *CaptionOf(TDockableForm *form) { return form->titleBarWidget()->findChild<QLabel *>(); }

    static QPoint Centre(const QWidget *widget) { return widget->mapToGlobal(widget->rect().center()); }

    // The rectangle of a tab is in the tab bar's own coordinates, so it is the bar, not the host,
    // that maps it to the screen. The index counts from 0 in page order.
    static QPoint TabCentre(TPageControlHost *host, int index)
    {
        QTabBar *bar = host->PageControl()->tabBar();
        return bar->mapToGlobal(bar->tabRect(index).center());
    }

    // The tests release here when a form should float, since no panel claims this spot.
    QPoint WindowCentre() const { return Centre(m_window->centralWidget()); }

    // Saves, scatters, loads and saves again: the layout the gesture left
    // must come back as it was.
    void ExpectRoundTrip()
    {
        // Taken before the scattering; afterwards this text is all that remains of the layout
        // under test.
        const QString saved = m_handler->SaveToString();
        Scatter();
        m_handler->LoadFromString(saved);
        Settle();
        const TDockLayout before = TDockLayout::FromString(saved);
        const TDockLayout after = TDockLayout::FromString(m_handler->SaveToString());
        // Floating forms are compared as whole entries and in order, so a changed size or
        // visibility fails here too.
        EXPECT_EQ(after.FloatingDockForms, before.FloatingDockForms) << saved.toStdString();
        // The loop below indexes both lists by the same number, so a differing count has to stop
        // here. The assertion leaves only this helper; the calling test goes on.
        ASSERT_EQ(after.PageControlHosts.size(), before.PageControlHosts.size()) << saved.toStdString();
        for (int i = 0; i < before.PageControlHosts.size(); ++i) {
            EXPECT_EQ(after.PageControlHosts[i].Name, before.PageControlHosts[i].Name);
            // For pages only the count is compared. Tests that care about which forms are in a
            // host, and in what order, check that themselves.
            EXPECT_EQ(after.PageControlHosts[i].State.DockedControls.size(),
                      before.PageControlHosts[i].State.DockedControls.size());
            EXPECT_EQ(after.PageControlHosts[i].State.Floating, before.PageControlHosts[i].State.Floating);
        }
        ASSERT_EQ(after.DockPanels.size(), before.DockPanels.size());
        for (int i = 0; i < before.DockPanels.size(); ++i) {
            // The stored tree is decoded and only its number of entries compared, so a panel that
            // comes back slightly larger or smaller does not fail the round trip.
            EXPECT_EQ(DockTreeFromBytes(after.DockPanels[i].State.DockingData).size(),
                      DockTreeFromBytes(before.DockPanels[i].State.DockingData).size())
                << saved.toStdString();
            EXPECT_EQ(after.DockPanels[i].State.DockClients.size(), before.DockPanels[i].State.DockClients.size());
        }
    }

    // Help docked at the right, notes at the bottom.
    void DockBoth()
    {
        // Docking comes first and showing second, so the form appears inside its panel rather than
        // as a window of its own.
        m_right->DockControl(m_help);
        m_help->show();
        m_bottom->DockControl(m_notes);
        m_notes->show();
        Settle();
    }

    // Notes dragged by its caption onto the middle of help: both share a host.
    TPageControlHost *TabBoth()
    {
        DockBoth();
        // Help is already docked and becomes the first page, while the dragged notes become the
        // second: tab 0 is help, tab 1 is notes.
        Drag(CaptionOf(m_notes), Centre(CaptionOf(m_notes)), Centre(m_help));
        // Gives null if the drop made no host, which is why callers assert on the result before
        // using it.
        return m_handler->PageControlHosts().value(0);
    }

    // The only object the fixture owns outright. The members below are plain pointers that the
    // fixture never deletes.
    std::unique_ptr<QMainWindow> m_window;
    TDockHandler *m_handler = nullptr;
    TDockPanel *m_right = nullptr;
    TDockPanel *m_bottom = nullptr;
    TDockableForm *m_help = nullptr;
    TDockableForm *m_notes = nullptr;
};

} // namespace

TEST_F(Docking, TheHandlerIsOnePerOwner)
{
    EXPECT_EQ(TDockHandler::Instance(m_window.get()), m_handler);
    // The form was registered as fmHelp, so this lookup must ignore case.
    EXPECT_EQ(m_handler->FindDockableForm(QStringLiteral("FMHELP")), m_help);
    EXPECT_EQ(m_handler->DockPanels().size(), 2);
}

TEST_F(Docking, WithoutAStoredLayoutTheHelpWindowDocksAtTheRight)
{
    // The key must hold no layout at this point; the assertion below stops the test if one was
    // found, because the rest describes a first start.
    m_handler->LoadFromRegistry(QString::fromLatin1(k_DockingKey));
    ASSERT_FALSE(m_handler->Loaded());
    m_right->DockControl(m_help);
    m_help->show();
    Settle();
    EXPECT_EQ(m_handler->PanelOf(m_help), m_right);
    // A panel's first client gets the panel's iWidth as its depth, since no stored size says
    // otherwise.
    EXPECT_EQ(m_right->Depth(), m_right->iWidth);
    // A panel without clients takes no room at all. The other tests use this zero size as their
    // sign of a collapsed panel.
    EXPECT_EQ(m_bottom->Size(), QSize(0, 0));
    EXPECT_NE(m_help->titleBarWidget(), nullptr); // the caption bar of a docked form
}

TEST_F(Docking, ADockedLayoutComesBackFromTheRegistry)
{
    m_right->DockControl(m_help);
    m_help->show();
    m_bottom->DockControl(m_notes);
    m_notes->show();
    Settle();
    // Sets a definite depth, so that the stored layout has a size of its own to bring back.
    m_window->resizeDocks({m_help}, {260}, Qt::Horizontal);
    Settle();
    m_handler->SaveToRegistry(QString::fromLatin1(k_DockingKey));
    const QString saved = m_handler->SaveToString();

    Scatter();
    // Makes sure that the scattering really undocked help; otherwise the load could do nothing and
    // the checks below would still pass.
    ASSERT_TRUE(m_help->isFloating());
    m_handler->LoadFromRegistry(QString::fromLatin1(k_DockingKey));
    Settle();
    EXPECT_TRUE(m_handler->Loaded());
    EXPECT_EQ(m_handler->PanelOf(m_help), m_right);
    EXPECT_EQ(m_handler->PanelOf(m_notes), m_bottom);
    EXPECT_TRUE(m_help->isVisible());
    // Two pixels either way are allowed for what the window's own layout does with the stored
    // depth.
    EXPECT_NEAR(m_right->Depth(), 260, 2);
    // Here the text must match character for character, so saving, loading and saving again has to
    // be stable.
    EXPECT_EQ(m_handler->SaveToString(), saved);
}

// Counts the times a watched form is shown while it floats as a window.
class TFloatingShows : public QObject
{
public:
    int Count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The cast is unchecked, so this filter may be installed on dock widgets only. The
        // floating state is read as the show event arrives, which catches even a brief appearance
        // that a check after settling would miss.
        if (event->type() == QEvent::Show && static_cast<QDockWidget *>(watched)->isFloating())
            ++Count;
        // The event goes on to the form, so counting does not alter how it is shown.
        return false;
    }
};

// A program puts its stored layout back before its window first appears:
// the form goes straight to its panel and is shown with the window, never
// popping up floating on its own.
TEST_F(Docking, ALayoutLoadedBeforeTheWindowAppearsShowsNoFloatingForm)
{
    m_right->DockControl(m_help);
    m_help->show();
    Settle();
    const QString saved = m_handler->SaveToString();

    // A second window has a handler of its own, so the same panel and form names can be used again
    // without meeting those of the fixture.
    QMainWindow window;
    window.resize(900, 600);
    window.setCentralWidget(new QLabel(QStringLiteral("Thumbnails")));
    TDockHandler *handler = TDockHandler::Instance(&window);
    auto *right = new TDockPanel(*handler, Qt::RightDockWidgetArea, QStringLiteral("dplRight"));
    auto *help = new TDockableForm(*handler, QStringLiteral("fmHelp"), QStringLiteral("Help"));
    help->setWidget(new QTextEdit);
    TFloatingShows shows;
    // The filter has to be in place before the layout is loaded, and the layout loaded before the
    // window is shown; in another order the count would prove nothing.
    help->installEventFilter(&shows);
    handler->LoadFromString(saved);
    window.show();
    Settle();
    EXPECT_EQ(shows.Count, 0);
    EXPECT_EQ(handler->PanelOf(help), right);
    EXPECT_FALSE(help->isFloating());
    EXPECT_TRUE(help->isVisible());
}

TEST_F(Docking, AFloatingHelpWindowLeavesBothPanelsCollapsed)
{
    m_right->DockControl(m_help);
    m_help->show();
    Settle();
    m_help->setFloating(true);
    m_help->setGeometry(300, 200, 427, 284);
    Settle();
    const QString saved = m_handler->SaveToString();
    const TDockLayout layout = TDockLayout::FromString(saved);
    // The hidden notes window floats too.
    ASSERT_EQ(layout.FloatingDockForms.size(), 2);
    // The handler lists help before notes, the order in which they were made, and the checks below
    // rely on those positions.
    EXPECT_EQ(layout.FloatingDockForms[0].Name, QStringLiteral("fmHelp"));
    EXPECT_TRUE(layout.FloatingDockForms[0].State.Floating);
    EXPECT_TRUE(layout.FloatingDockForms[0].State.Visible);
    EXPECT_EQ(layout.FloatingDockForms[0].State.Width, 427);
    EXPECT_FALSE(layout.FloatingDockForms[1].State.Visible);
    ASSERT_EQ(layout.DockPanels.size(), 2);
    for (const auto &panel : layout.DockPanels) {
        EXPECT_TRUE(panel.State.DockClients.isEmpty()) << panel.Name.toStdString();
        // With its last client gone a panel is saved with zero size, so the loaded layout
        // collapses it again.
        EXPECT_EQ(panel.State.Width, 0);
        EXPECT_EQ(panel.State.Height, 0);
    }

    // Docks help once more, so the load has to pull it out of the panel and not just leave it
    // where it is.
    m_right->DockControl(m_help);
    Settle();
    m_handler->LoadFromString(saved);
    Settle();
    EXPECT_TRUE(m_help->isFloating());
    EXPECT_EQ(m_help->geometry(), QRect(300, 200, 427, 284));
    EXPECT_EQ(m_right->Size(), QSize(0, 0));
    EXPECT_EQ(m_bottom->Size(), QSize(0, 0));
}

TEST_F(Docking, AFormDroppedOntoADockedOneSharesATabbedHost)
{
    m_right->DockControl(m_help);
    m_help->show();
    Settle();
    m_notes->show();
    // The first argument is the form already docked, the second the newcomer. The newcomer becomes
    // the last page and the active one, so the host takes its title.
    m_right->DockTabbed(m_help, m_notes);
    Settle();
    ASSERT_EQ(m_handler->PageControlHosts().size(), 1);
    TPageControlHost *host = m_handler->PageControlHosts().first();
    EXPECT_EQ(host->objectName(), QStringLiteral("PageControlHost1"));
    EXPECT_EQ(host->Forms(), (QList<TDockableForm *>{m_help, m_notes}));
    EXPECT_EQ(m_handler->PanelOf(host), m_right);
    EXPECT_EQ(host->windowTitle(), QStringLiteral("Notes"));
    EXPECT_EQ(m_help->titleBarWidget()->height(), 0); // the tab carries the caption

    const QString saved = m_handler->SaveToString();
    Scatter();
    EXPECT_TRUE(m_handler->PageControlHosts().isEmpty());
    m_handler->LoadFromString(saved);
    Settle();
    ASSERT_EQ(m_handler->PageControlHosts().size(), 1);
    // Scattering emptied the list of hosts, so the earlier pointer is of no use and the rebuilt
    // host is fetched anew. It is recognised by its name, which comes from the saved text.
    host = m_handler->PageControlHosts().first();
    EXPECT_EQ(host->objectName(), QStringLiteral("PageControlHost1"));
    EXPECT_EQ(host->Forms(), (QList<TDockableForm *>{m_help, m_notes}));
    EXPECT_EQ(host->ActiveForm(), m_notes);
    EXPECT_EQ(m_handler->PanelOf(host), m_right);
    EXPECT_TRUE(host->isVisible());
}

TEST_F(Docking, AFormDroppedOntoAHostJoinsItsPages)
{
    m_right->DockControl(m_help);
    m_help->show();
    m_notes->show();
    m_right->DockTabbed(m_help, m_notes);
    Settle();
    TPageControlHost *host = m_handler->PageControlHosts().first();
    auto *map = NewForm(QStringLiteral("fmMap"), QStringLiteral("Map"));
    map->show();
    // The target may also be a host. The form is then appended to the existing pages, and no
    // second host is wrapped around the first.
    m_right->DockTabbed(host, map);
    Settle();
    ASSERT_EQ(m_handler->PageControlHosts().size(), 1);
    EXPECT_EQ(host->Forms(), (QList<TDockableForm *>{m_help, m_notes, map}));
    EXPECT_EQ(host->ActiveForm(), map);
    // Two pages left after one goes: the host stays.
    host->UndockForm(map);
    Settle();
    EXPECT_EQ(m_handler->PageControlHosts().size(), 1);
}

TEST_F(Docking, UndockingOneOfTwoPagesDissolvesTheHost)
{
    m_right->DockControl(m_help);
    m_help->show();
    m_notes->show();
    m_right->DockTabbed(m_help, m_notes);
    Settle();
    TPageControlHost *host = m_handler->PageControlHosts().first();
    // This leaves a single page. A host needs at least two, so it goes away and help takes its
    // place in the right panel, with its own caption bar back at full height.
    host->UndockForm(m_notes);
    Settle();
    EXPECT_TRUE(m_handler->PageControlHosts().isEmpty());
    EXPECT_TRUE(m_notes->isFloating());
    EXPECT_EQ(m_handler->PanelOf(m_help), m_right);
    EXPECT_TRUE(m_help->isVisible());
    EXPECT_NE(m_help->titleBarWidget()->height(), 0);
}

TEST_F(Docking, OlderLayoutsFindNoPanelAndStayHidden)
{
    // Quotes are doubled at each level of nesting: the outer pair encloses the whole host, and
    // each doubled pair inside it encloses one form with its settings. The text names a host and
    // two pages but no dock panel, so the host is built and filled, yet has nowhere to stand.
    m_handler->LoadFromString(QStringLiteral(
        "\"pcRight=Width=250,Height=400,TabIndex=1,\"\"fmHelp=Floating=FALSE\"\",\"\"fmNotes=Floating=FALSE\"\"\""));
    Settle();
    ASSERT_EQ(m_handler->PageControlHosts().size(), 1);
    TPageControlHost *host = m_handler->PageControlHosts().first();
    EXPECT_EQ(host->objectName(), QStringLiteral("pcRight"));
    EXPECT_EQ(host->Forms().size(), 2);
    EXPECT_FALSE(host->isVisible());
    EXPECT_EQ(m_handler->PanelOf(host), nullptr);
}

TEST_F(Docking, DamagedLayoutsLeaveEveryWindowUsable)
{
    m_right->DockControl(m_help);
    m_help->show();
    Settle();
    const QString good = m_handler->SaveToString();
    // The damage differs from case to case: a lone quote, an unusable DockingData value, a good
    // layout cut in half, a host that bears a form's name, and sizes that are negative or not
    // numbers.
    const QString cases[] = {
        QStringLiteral("\""),
        QStringLiteral("Version=1,DockPanels=\"dplRight=DockingData=ZZ\""),
        good.left(good.size() / 2),
        QStringLiteral("Version=1,PageControlHosts=fmHelp=,DockPanels=\"dplRight=DockingData=666D48656C703D3530\""),
        QStringLiteral("Version=1,FloatingDockForms=\"fmHelp=Width=-5,Height=abc,Visible=false\""),
    };
    // The fixture is not reset between cases, so each text is loaded over whatever the one before
    // it left behind.
    for (const QString &text : cases) {
        m_handler->LoadFromString(text);
        Settle();
        // A form named as a host is no host; every window is somewhere.
        EXPECT_EQ(m_handler->FindPageControlHost(QStringLiteral("fmHelp")), nullptr);
        // A form that is neither parked, floating nor in a panel would be out of the user's reach,
        // which is what bad text must not cause.
        for (TDockableForm *form : m_handler->DockableForms())
            EXPECT_TRUE(m_handler->IsParked(form) || form->isFloating() || m_handler->PanelOf(form))
                << text.toStdString();
    }
    // After all the damaged texts, a good layout must still load as usual.
    m_handler->LoadFromString(good);
    Settle();
    EXPECT_EQ(m_handler->PanelOf(m_help), m_right);
}

TEST_F(Docking, PictureOfADockedLayout)
{
    m_right->DockControl(m_help);
    m_help->show();
    m_bottom->DockControl(m_notes);
    m_notes->show();
    Settle();
    auto *map = NewForm(QStringLiteral("fmMap"), QStringLiteral("Map"));
    map->show();
    m_right->DockTabbed(m_help, map);
    m_window->resizeDocks({m_notes}, {120}, Qt::Vertical);
    Settle();
    const QString path = test::PictureFolder() + QStringLiteral("/docking-layout.png");
    const QPixmap shot = m_window->grab();
    ASSERT_FALSE(shot.isNull());
    // Saving reports false when the picture cannot be written, for instance because the folder is
    // missing.
    EXPECT_TRUE(shot.save(path));
}

TEST_F(Docking, DraggingTheCaptionOutOfAPanelFloatsTheFormWhereItWasDragged)
{
    m_right->DockControl(m_help);
    m_help->show();
    Settle();
    const QRect before = m_help->ScreenRect();
    // Both the start point and the old rectangle are taken while the form is still docked, because
    // the drag changes them.
    const QPoint from = Centre(CaptionOf(m_help));
    const QPoint to = WindowCentre();
    Drag(CaptionOf(m_help), from, to);
    EXPECT_TRUE(m_help->isFloating());
    EXPECT_TRUE(m_help->isVisible());
    // The form keeps its offset to the pointer. If the pointer goes 400 left and 280 down, the top
    // left corner does as well.
    EXPECT_EQ(m_help->geometry().topLeft(), before.topLeft() + (to - from));
    EXPECT_EQ(m_handler->PanelOf(m_help), nullptr);
    EXPECT_EQ(m_right->Size(), QSize(0, 0));
    const TDockLayout layout = TDockLayout::FromString(m_handler->SaveToString());
    // Two entries, because the hidden notes window counts as floating as well.
    ASSERT_EQ(layout.FloatingDockForms.size(), 2);
    EXPECT_EQ(layout.FloatingDockForms[0].Name, QStringLiteral("fmHelp"));
    EXPECT_TRUE(layout.FloatingDockForms[0].State.Floating);
    ExpectRoundTrip();
    EXPECT_TRUE(m_help->isFloating());
}

TEST_F(Docking, DroppingOntoTheMiddleOfADockedFormMakesTabsAndShowsWhereFirst)
{
    DockBoth();
    QWidget *caption = CaptionOf(m_notes);
    const QPoint from = Centre(caption);
    const QRect helpRect = m_help->ScreenRect();
    // The gesture is taken apart here so that the preview can be examined while the button is
    // still down.
    Press(caption, from);
    MoveTo(caption, from, helpRect.center());
    TDockDragger *dragger = m_notes->Dragger();
    ASSERT_TRUE(dragger->Dragging());
    ASSERT_NE(dragger->Preview(), nullptr);
    EXPECT_TRUE(dragger->Preview()->isVisible());
    EXPECT_EQ(dragger->Preview()->geometry(), TabZoneOf(helpRect));
    // Near the rim of the docked form the drop would only dock beside it.
    MoveTo(caption, helpRect.center(), helpRect.topLeft() + QPoint(3, 3));
    EXPECT_NE(dragger->Preview()->geometry(), TabZoneOf(helpRect));
    // Back to the middle before letting go, because the drop follows the last position and not an
    // earlier one.
    MoveTo(caption, helpRect.topLeft() + QPoint(3, 3), helpRect.center());
    Send(caption, QEvent::MouseButtonRelease, helpRect.center(), Qt::LeftButton, Qt::NoButton);
    Settle();
    EXPECT_FALSE(dragger->Preview()->isVisible());

    ASSERT_EQ(m_handler->PageControlHosts().size(), 1);
    TPageControlHost *host = m_handler->PageControlHosts().first();
    EXPECT_EQ(host->Forms(), (QList<TDockableForm *>{m_help, m_notes}));
    EXPECT_EQ(m_handler->PanelOf(host), m_right);
    EXPECT_EQ(host->ActiveForm(), m_notes);
    // Notes was the bottom panel's only client, so the panel collapses once it has become a page
    // elsewhere.
    EXPECT_EQ(m_bottom->Size(), QSize(0, 0));
    ExpectRoundTrip();
    // The round trip takes the hosts apart and builds new ones, so the old pointer must not be
    // used after it.
    host = m_handler->PageControlHosts().value(0);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->Forms(), (QList<TDockableForm *>{m_help, m_notes}));
}

TEST_F(Docking, DraggingATabOutOfATwoPageHostDissolvesIt)
{
    struct TCase
    {
        const char *Name;
        bool ToBottomEdge; // else to the middle of the window
    };
    for (const TCase &c : {TCase{"float", false}, TCase{"bottom panel", true}}) {
        SCOPED_TRACE(c.Name);
        TPageControlHost *host = TabBoth();
        ASSERT_NE(host, nullptr);
        // Five pixels above the lower edge is close enough to count as the bottom panel: in a
        // window 600 high, that is y 595.
        const QPoint to = c.ToBottomEdge ? m_window->mapToGlobal(QPoint(300, m_window->height() - 5)) : WindowCentre();
        Drag(host->PageControl()->tabBar(), TabCentre(host, 1), to);
        // The emptied host may outlast the release for a while, so the test waits for it to go
        // instead of relying on Settle.
        ASSERT_TRUE(test::PumpUntil([this] { return m_handler->PageControlHosts().isEmpty(); }));
        Settle();
        // The page left: the other form stands where the host stood.
        EXPECT_EQ(m_handler->PanelOf(m_help), m_right);
        EXPECT_TRUE(m_help->isVisible());
        EXPECT_NE(m_help->titleBarWidget()->height(), 0);
        EXPECT_TRUE(m_notes->isVisible());
        if (c.ToBottomEdge) {
            EXPECT_EQ(m_handler->PanelOf(m_notes), m_bottom);
            // The panel was collapsed until this drop, so it must open to a usable depth of at
            // least its MinSize.
            EXPECT_GE(m_bottom->Depth(), m_bottom->MinSize);
        } else {
            EXPECT_TRUE(m_notes->isFloating());
            EXPECT_EQ(m_bottom->Size(), QSize(0, 0));
        }
        ExpectRoundTrip();
        // Undocks both forms, so the next case can build its host from the same start.
        Scatter();
    }
}

TEST_F(Docking, DraggingAPageOfAThreePageHostKeepsTheHost)
{
    TPageControlHost *host = TabBoth();
    ASSERT_NE(host, nullptr);
    auto *map = NewForm(QStringLiteral("fmMap"), QStringLiteral("Map"));
    map->show();
    // Docking gives the new form a caption bar, which the drag below needs as its grip.
    m_bottom->DockControl(map);
    Settle();
    Drag(CaptionOf(map), Centre(CaptionOf(map)), Centre(host));
    ASSERT_EQ(host->Forms(), (QList<TDockableForm *>{m_help, m_notes, map}));
    Drag(host->PageControl()->tabBar(), TabCentre(host, 0), WindowCentre());
    // Nothing is expected to happen, so there is no condition to wait for. The extra pumping gives
    // a wrongly dissolved host time to disappear before the check.
    test::Pump(20);
    EXPECT_EQ(m_handler->PageControlHosts(), QList<TPageControlHost *>{host});
    EXPECT_EQ(host->Forms(), (QList<TDockableForm *>{m_notes, map}));
    EXPECT_TRUE(m_help->isFloating());
    ExpectRoundTrip();
}

TEST_F(Docking, TheHostsCaptionDragsAllItsPages)
{
    TPageControlHost *host = TabBoth();
    ASSERT_NE(host, nullptr);
    // The host's own caption lies above its tabs.
    const QPoint caption = host->mapToGlobal(QPoint(host->width() / 2, host->PageControl()->y() / 2));
    // Without room above the tabs, the press would land on a tab and drag one page instead of the
    // host.
    ASSERT_GT(host->PageControl()->y(), 0);
    Drag(host, caption, WindowCentre());
    EXPECT_TRUE(host->isFloating());
    EXPECT_EQ(host->Forms(), (QList<TDockableForm *>{m_help, m_notes}));
    EXPECT_EQ(m_right->Size(), QSize(0, 0));
    // Back onto the empty right edge: a host docks there, it never becomes a page.
    const QPoint edge = m_window->mapToGlobal(QPoint(m_window->width() - 5, m_window->height() / 2));
    EXPECT_EQ(m_handler->DockZoneAt(host, edge, host->geometry()).Kind, TDockZoneKind::Panel);
    // The drop gets the same position and rectangle as the query above, so it should do what that
    // query announced.
    m_handler->DropAt(host, edge, host->geometry());
    Settle();
    EXPECT_EQ(m_handler->PanelOf(host), m_right);
    EXPECT_GE(m_right->Depth(), m_right->MinSize);
    ExpectRoundTrip();
}

TEST_F(Docking, AFloatingFormDropsOntoAnEmptyPanelsEdge)
{
    m_help->setGeometry(50, 50, 200, 150);
    m_help->show();
    Settle();
    ASSERT_TRUE(m_help->isFloating());
    const QPoint edge = m_window->mapToGlobal(QPoint(m_window->width() / 2, m_window->height() - 3));
    // Asking for the zone moves nothing; the form is docked only by the drop below.
    const TDockZone zone = m_handler->DockZoneAt(m_help, edge, m_help->geometry());
    EXPECT_EQ(zone.Kind, TDockZoneKind::Panel);
    EXPECT_EQ(zone.Preview.height(), m_bottom->iWidth); // the depth a first client gets
    m_handler->DropAt(m_help, edge, m_help->geometry());
    Settle();
    EXPECT_EQ(m_handler->PanelOf(m_help), m_bottom);
    EXPECT_NE(m_help->titleBarWidget()->height(), 0);
    ExpectRoundTrip();
    EXPECT_EQ(m_handler->PanelOf(m_help), m_bottom);
}

TEST_F(Docking, GesturesThatChangeNothing)
{
    DockBoth();
    const QString before = m_handler->SaveToString();
    QWidget *caption = CaptionOf(m_notes);
    const QPoint from = Centre(caption);
    // A click, a drag let go over its own place, and Escape halfway.
    Drag(caption, from, from + QPoint(1, 0));
    Drag(caption, from, Centre(m_notes) + QPoint(0, 5));
    Press(caption, from);
    MoveTo(caption, from, Centre(m_help));
    ASSERT_TRUE(m_notes->Dragger()->Dragging());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to the main window, not to the caption that was pressed, and must still end the
    // drag.
    QApplication::sendEvent(m_window.get(), &escape);
    EXPECT_FALSE(m_notes->Dragger()->Dragging());
    EXPECT_FALSE(m_notes->Dragger()->Preview()->isVisible());
    // The button comes up over help, where a live drag would have made tabs. After Escape this
    // release must do nothing.
    Send(caption, QEvent::MouseButtonRelease, Centre(m_help), Qt::LeftButton, Qt::NoButton);
    Settle();
    EXPECT_TRUE(m_handler->PageControlHosts().isEmpty());
    EXPECT_EQ(m_handler->PanelOf(m_notes), m_bottom);
    EXPECT_EQ(m_handler->SaveToString(), before);
}

TEST_F(Docking, PictureOfTwoFormsTabbedByTheMouse)
{
    TPageControlHost *host = TabBoth();
    ASSERT_NE(host, nullptr);
    // The host is itself the dock widget in the panel, so it is resized rather than one of its
    // pages.
    m_window->resizeDocks({host}, {280}, Qt::Horizontal);
    Settle();
    const QPixmap shot = m_window->grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(test::PictureFolder() + QStringLiteral("/docking-tabbed-by-mouse.png")));
}

TEST_F(Docking, APageLetGoOverItsOwnHostStays)
{
    TPageControlHost *host = TabBoth();
    ASSERT_NE(host, nullptr);
    const QString before = m_handler->SaveToString();
    QTabBar *bar = host->PageControl()->tabBar();
    // Along the tabs, and into the middle of the host it stands in.
    for (const QPoint &to : {TabCentre(host, 0), Centre(host)}) {
        Drag(bar, TabCentre(host, 1), to);
        test::Pump(20);
        ASSERT_EQ(m_handler->PageControlHosts(), QList<TPageControlHost *>{host});
        EXPECT_EQ(host->Forms(), (QList<TDockableForm *>{m_help, m_notes}));
    }
    // Comparing the whole text also catches changes that the page list does not show, such as a
    // different size.
    EXPECT_EQ(m_handler->SaveToString(), before);
}

TEST_F(Docking, AFloatingHostTakesDroppedFormsAndTheHostsPages)
{
    TPageControlHost *host = TabBoth();
    ASSERT_NE(host, nullptr);
    const auto captionOf = [](TPageControlHost *h) {
        return h->mapToGlobal(QPoint(h->width() / 2, h->PageControl()->y() / 2));
    };
    Drag(host, captionOf(host), WindowCentre());
    ASSERT_TRUE(host->isFloating());

    auto *map = NewForm(QStringLiteral("fmMap"), QStringLiteral("Map"));
    map->show();
    m_bottom->DockControl(map);
    Settle();
    // Ten pixels from the left rim of a floating host still adds a page, unlike the rim of a
    // docked form, where the drop would dock beside it.
    Drag(CaptionOf(map), Centre(CaptionOf(map)), host->geometry().topLeft() + QPoint(10, 60));
    EXPECT_EQ(host->Forms(), (QList<TDockableForm *>{m_help, m_notes, map}));
    EXPECT_EQ(host->ActiveForm(), map);
    EXPECT_EQ(m_bottom->Size(), QSize(0, 0));

    // A second host docked at the right, dragged by its caption onto the first.
    auto *log = NewForm(QStringLiteral("fmLog"), QStringLiteral("Log"));
    auto *list = NewForm(QStringLiteral("fmList"), QStringLiteral("List"));
    log->show();
    list->show();
    m_right->DockControl(log);
    m_right->DockTabbed(log, list);
    Settle();
    ASSERT_EQ(m_handler->PageControlHosts().size(), 2);
    TPageControlHost *second = m_handler->PageControlHosts().last();
    // Makes the first page active although the other was added last, so the check below can tell
    // the active page from the newest one.
    second->PageControl()->setCurrentIndex(0);
    Drag(second, captionOf(second), host->geometry().center());
    // All pages of the second host move over in their order, and the emptied host may take a
    // moment to go.
    ASSERT_TRUE(test::PumpUntil([this] { return m_handler->PageControlHosts().size() == 1; }));
    EXPECT_EQ(host->Forms(), (QList<TDockableForm *>{m_help, m_notes, map, log, list}));
    EXPECT_EQ(host->ActiveForm(), log); // the dropped host's active page
    EXPECT_EQ(m_right->Size(), QSize(0, 0));
    ExpectRoundTrip();
    ASSERT_EQ(m_handler->PageControlHosts().size(), 1);
    EXPECT_EQ(m_handler->PageControlHosts().first()->Forms().size(), 5);
}
