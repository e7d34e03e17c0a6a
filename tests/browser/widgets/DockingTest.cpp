// A main-window-like host with the two edge panels of the main program and a
// few tool windows: docking, tabbing, and the layout saved and put back.
#include "browser/DockLayout.h"
#include "browser/widgets/DockHandler.h"
#include "browser/widgets/DockPanel.h"
#include "browser/widgets/DockableForm.h"
#include "browser/widgets/PageControlHost.h"
#include "platform/RegistryStore.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QTabWidget>
#include <QTextEdit>

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korvane;

namespace {

const char k_DockingKey[] = "\\SOFTWARE\\Korvane\\Quillstead\\Settings\\Docking";

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

class Docking : public ::testing::Test
{
protected:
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
        m_help->setGeometry(20, 20, 150, 100);
        m_notes->setGeometry(40, 40, 150, 100);
        Settle();
    }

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
    EXPECT_EQ(m_handler->FindDockableForm(QStringLiteral("FMHELP")), m_help);
    EXPECT_EQ(m_handler->DockPanels().size(), 2);
}

TEST_F(Docking, WithoutAStoredLayoutTheHelpWindowDocksAtTheRight)
{
    m_handler->LoadFromRegistry(QString::fromLatin1(k_DockingKey));
    ASSERT_FALSE(m_handler->Loaded());
    m_right->DockControl(m_help);
    m_help->show();
    Settle();
    EXPECT_EQ(m_handler->PanelOf(m_help), m_right);
    EXPECT_EQ(m_right->Depth(), m_right->iWidth);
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
    m_window->resizeDocks({m_help}, {260}, Qt::Horizontal);
    Settle();
    m_handler->SaveToRegistry(QString::fromLatin1(k_DockingKey));
    const QString saved = m_handler->SaveToString();

    Scatter();
    ASSERT_TRUE(m_help->isFloating());
    m_handler->LoadFromRegistry(QString::fromLatin1(k_DockingKey));
    Settle();
    EXPECT_TRUE(m_handler->Loaded());
    EXPECT_EQ(m_handler->PanelOf(m_help), m_right);
    EXPECT_EQ(m_handler->PanelOf(m_notes), m_bottom);
    EXPECT_TRUE(m_help->isVisible());
    EXPECT_NEAR(m_right->Depth(), 260, 2);
    EXPECT_EQ(m_handler->SaveToString(), saved);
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
    EXPECT_EQ(layout.FloatingDockForms[0].Name, QStringLiteral("fmHelp"));
    EXPECT_TRUE(layout.FloatingDockForms[0].State.Floating);
    EXPECT_TRUE(layout.FloatingDockForms[0].State.Visible);
    EXPECT_EQ(layout.FloatingDockForms[0].State.Width, 427);
    EXPECT_FALSE(layout.FloatingDockForms[1].State.Visible);
    ASSERT_EQ(layout.DockPanels.size(), 2);
    for (const auto &panel : layout.DockPanels) {
        EXPECT_TRUE(panel.State.DockClients.isEmpty()) << panel.Name.toStdString();
        EXPECT_EQ(panel.State.Width, 0);
        EXPECT_EQ(panel.State.Height, 0);
    }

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
    const QString cases[] = {
        QStringLiteral("\""),
        QStringLiteral("Version=1,DockPanels=\"dplRight=DockingData=ZZ\""),
        good.left(good.size() / 2),
        QStringLiteral("Version=1,PageControlHosts=fmHelp=,DockPanels=\"dplRight=DockingData=666D48656C703D3530\""),
        QStringLiteral("Version=1,FloatingDockForms=\"fmHelp=Width=-5,Height=abc,Visible=false\""),
    };
    for (const QString &text : cases) {
        m_handler->LoadFromString(text);
        Settle();
        // A form named as a host is no host; every window is somewhere.
        EXPECT_EQ(m_handler->FindPageControlHost(QStringLiteral("fmHelp")), nullptr);
        for (TDockableForm *form : m_handler->DockableForms())
            EXPECT_TRUE(m_handler->IsParked(form) || form->isFloating() || m_handler->PanelOf(form))
                << text.toStdString();
    }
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
    EXPECT_TRUE(shot.save(path));
}
