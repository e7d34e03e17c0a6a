/*
 * Checks how a TDockLayout is written to a string and read back. The state of a form, host or
 * panel becomes a comma separated list of key=value items, and such lists are nested by quoting
 * them and doubling the quotes inside. HelpFloating and TabbedAtTheRight build the layouts that
 * the exact comparison, the round trips and the truncation test share. The later tests feed in
 * damaged values, cut strings and the older form, and check which defaults or parts come out.
 */
#include "browser/DockLayout.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The help window floating at (10,20) and both edge panels of the main window
// empty: the layout a user gets after tearing the help window off.
TDockLayout HelpFloating()
{
    // The panel values are, in order, the clients, Width, Height, iWidth and DockingData. An empty
    // panel therefore has size 0 but still keeps an iWidth of 200.
    TDockLayout layout;
    layout.FloatingDockForms.append({QStringLiteral("fmHelp"), {10, 20, 427, 284, true, true}});
    layout.DockPanels.append({QStringLiteral("dplRight"), {{}, 0, 0, 200, {}}});
    layout.DockPanels.append({QStringLiteral("dplBottom"), {{}, 0, 0, 200, {}}});
    return layout;
}

// The expected text, byte for byte. Empty parts are left out: there is no PageControlHosts item,
// and the panels show neither DockClients nor DockingData. Version comes last.
const char k_HelpFloating[] =
    R"("FloatingDockForms=""fmHelp=Left=10,Top=20,Width=427,Height=284,Visible=TRUE,Floating=TRUE""",)"
    R"("DockPanels=""dplRight=Width=0,Height=0,iWidth=200"",""dplBottom=Width=0,Height=0,iWidth=200""",)"
    R"(Version=1)";

// Two forms sharing a tabbed host docked at the right, a third one hidden.
TDockLayout TabbedAtTheRight()
{
    TDockLayout layout;
    // A negative Left and a hidden form, so the round trip also covers a minus sign and
    // Visible=FALSE.
    layout.FloatingDockForms.append({QStringLiteral("fmNotes"), {-30, 5, 300, 150, false, true}});
    TDockHostState host;
    host.DockedControls.append({QStringLiteral("fmHelp"), {1000, 80, 240, 500, true, false}});
    host.DockedControls.append({QStringLiteral("fmMap"), {1000, 80, 240, 500, true, false}});
    host.ActivePage = QStringLiteral("Map of places");
    host.Left = 1000;
    host.Top = 50;
    host.Width = 240;
    host.Height = 530;
    host.TabPos = 1;
    host.Floating = false;
    layout.PageControlHosts.append({QStringLiteral("PageControlHost1"), host});
    TDockPanelState right;
    // The panel stores the host's state as text, so the host has to be filled in completely before
    // ToText is called here.
    right.DockClients.append({QStringLiteral("PageControlHost1"), host.ToText()});
    right.Width = 240;
    right.Height = 530;
    right.iWidth = 240;
    right.DockingData = DockTreeToBytes({{QStringLiteral("PageControlHost1"), 530}});
    layout.DockPanels.append({QStringLiteral("dplRight"), right});
    layout.DockPanels.append({QStringLiteral("dplBottom"), {{}, 0, 0, 34, {}}});
    return layout;
}

} // namespace

TEST(DockLayout, GoldenStringOfAFloatingHelpWindow)
{
    EXPECT_EQ(HelpFloating().ToString(), QString::fromUtf8(k_HelpFloating));
    // Reading the fixed text is checked as well as writing it, so strings that are already stored
    // stay readable.
    EXPECT_EQ(TDockLayout::FromString(QString::fromUtf8(k_HelpFloating)), HelpFloating());
}

TEST(DockLayout, StateTextsKeepTheirKeyOrder)
{
    // A default state also shows the default values: position 0,0, size 200 by 200, visible and
    // floating.
    EXPECT_EQ(TDockFormState{}.ToText(),
              QStringLiteral("Left=0,Top=0,Width=200,Height=200,Visible=TRUE,Floating=TRUE"));
    TDockHostState host;
    host.DockedControls.append({QStringLiteral("fmHelp"), {}});
    host.ActivePage = QStringLiteral("Help");
    host.Floating = false;
    EXPECT_EQ(host.ToText().toStdString(),
              "\"DockedControls=\"\"fmHelp=Left=0,Top=0,Width=200,Height=200,Visible=TRUE,Floating=TRUE\"\"\","
              "ActivePage=Help,Left=0,Top=0,Width=200,Height=200,TabPos=0,Visible=TRUE,Floating=FALSE");
    TDockPanelState panel;
    panel.DockClients.append({QStringLiteral("fmHelp"), TDockFormState{}.ToText()});
    // The second byte is above 7F, which shows that bytes are written as two upper-case hex digits
    // without a sign: 01 and FE give "01FE".
    panel.DockingData = QByteArray("\x01\xfe", 2);
    EXPECT_EQ(
        panel.ToText(),
        QStringLiteral("\"DockClients=\"\"fmHelp=Left=0,Top=0,Width=200,Height=200,Visible=TRUE,Floating=TRUE\"\"\","
                       "Width=200,Height=200,iWidth=200,DockingData=01FE"));
}

TEST(DockLayout, LayoutsRoundTrip)
{
    TDockLayout quoted;
    TDockHostState host;
    host.DockedControls.append({QStringLiteral("fmA"), {}});
    // Quotes and a comma are the characters the format itself uses, so this page name survives
    // only if it is escaped at each level of nesting.
    host.ActivePage = QStringLiteral("A \"quoted\", page");
    quoted.PageControlHosts.append({QStringLiteral("Host"), host});
    const TDockLayout cases[] = {TDockLayout{}, HelpFloating(), TabbedAtTheRight(), quoted};
    for (const TDockLayout &layout : cases) {
        const QString text = layout.ToString();
        EXPECT_EQ(TDockLayout::FromString(text), layout) << text.toStdString();
        // Writing the layout that was read must give the same text again, so loading and saving
        // does not alter a stored layout.
        EXPECT_EQ(TDockLayout::FromString(text).ToString(), text);
    }
}

TEST(DockLayout, DockTreeBytesRoundTripAndSurviveDamage)
{
    // The second name contains a comma, the character that also separates the items in the plain
    // text read below.
    const QList<TDockTreeItem> tree = {{QStringLiteral("fmHelp"), 300}, {QStringLiteral("with, comma"), 12}};
    EXPECT_EQ(DockTreeFromBytes(DockTreeToBytes(tree)), tree);
    const QList<TDockTreeItem> damaged = {{QStringLiteral("fmHelp"), 0}, {QStringLiteral("x"), 0}};
    // A size that is no number (abc) or is negative (-4) becomes 0 and its item stays, while "=5"
    // has no name and is dropped. Three items in, two out.
    EXPECT_EQ(DockTreeFromBytes("fmHelp=abc,=5,x=-4"), damaged);
    EXPECT_TRUE(DockTreeFromBytes(QByteArray("\xff\xfe\x00", 3)).size() <= 1);
}

TEST(DockLayout, MissingAndDamagedValuesTakeTheirDefaults)
{
    const TDockFormState form =
        TDockFormState::FromText(QStringLiteral("Left=$10,Top=x,Width=,Visible=false,Floating=FALSE"));
    // "$10" and "x" are not decimal numbers, so Left and Top fall back to 0, and the empty Width
    // falls back to 200. Visible=false in lower case is not recognised and keeps the default TRUE,
    // whereas FALSE in capitals is read.
    EXPECT_EQ(form, (TDockFormState{0, 0, 200, 200, true, false}));

    const TDockHostState host = TDockHostState::FromText(QStringLiteral("TabPos=0x1,Height=-5"));
    // Hex notation is refused here too, but a plain negative number such as the -5 below is a
    // valid value and is kept.
    EXPECT_EQ(host.TabPos, 0);
    EXPECT_EQ(host.Height, -5);
    EXPECT_TRUE(host.Visible);

    const TDockPanelState panel = TDockPanelState::FromText(QStringLiteral("iWidth=9999999999,DockingData=0G12"));
    // 9999999999 does not fit a 32-bit int, so the default of 200 is used and no wrapped number
    // appears. The G makes the hex text invalid, and DockingData is then empty as a whole.
    EXPECT_EQ(panel.iWidth, 200);
    EXPECT_TRUE(panel.DockingData.isEmpty());
}

TEST(DockLayout, TruncatedAndGarbageStringsReadAsSomeLayout)
{
    const QString full = TabbedAtTheRight().ToString();
    // Starts with the empty string and always stops short of the full text. Steps of 7 make the
    // cuts fall at varying places inside names, numbers and quotes.
    for (qsizetype cut = 0; cut < full.size(); cut += 7) {
        const TDockLayout layout = TDockLayout::FromString(full.left(cut));
        // Cut before the version, the text is read in the older form, where
        // it names nothing the current form wrote.
        if (layout.OldForm) {
            EXPECT_FALSE(layout.pcRight.Present);
            EXPECT_TRUE(layout.Floating.isEmpty());
        }
    }
    const char *garbage[] = {"\"",
                             "\"\"\"",
                             "=,=,=",
                             "Version=1,DockPanels=\"",
                             "Version=1,FloatingDockForms==",
                             "Version=1,PageControlHosts=\"a=DockedControls=\"\"\"\"\"\"",
                             "\x01\x02\x03"};
    // The result is not compared: the test is that reading and writing such text returns normally.
    for (const char *text : garbage)
        TDockLayout::FromString(QString::fromUtf8(text)).ToString();
}

TEST(DockLayout, VersionDecidesTheForm)
{
    // Only the exact value 1 selects the current form; a missing version, 2, or 1 after a space
    // gives the older one. The key itself may be written in lower case.
    struct Case
    {
        const char *text;
        bool oldForm;
    } cases[] = {
        {"Version=1", false}, {"", true}, {"Version=2", true}, {"Version= 1", true}, {"version=1", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TDockLayout::FromString(QString::fromUtf8(c.text)).OldForm, c.oldForm) << c.text;
}

TEST(DockLayout, OlderFormKeepsItsHostsPerSideAndDropsTheMainForm)
{
    // In the older form a side lists its Width, Height and TabIndex first and then its forms.
    // fmHelp carries a quoted state of its own, and fmMap has an empty one.
    const QString text = QStringLiteral(
        "\"Floating=\"\"MainForm=Left=0\"\",\"\"fmHelp=Left=5,Top=6,Width=7,Height=8,Visible=FALSE\"\"\","
        "\"pcRight=Width=250,Height=400,TabIndex=1,\"\"fmHelp=Floating=FALSE\"\",fmMap=\","
        "\"pcBottom=Width=1,Height=2,TabIndex=0\"");
    const TDockLayout layout = TDockLayout::FromString(text);
    ASSERT_TRUE(layout.OldForm);
    // ASSERT stops the test here if the count is wrong, because the next lines index into the
    // list.
    ASSERT_EQ(layout.Floating.size(), 1);
    EXPECT_EQ(layout.Floating[0].Name, QStringLiteral("fmHelp"));
    // The text gives no Floating value for this form, so the last field is the default true.
    EXPECT_EQ(layout.Floating[0].State, (TDockFormState{5, 6, 7, 8, false, true}));
    ASSERT_TRUE(layout.pcRight.Present);
    EXPECT_EQ(layout.pcRight.Width, 250);
    EXPECT_EQ(layout.pcRight.TabIndex, 1);
    ASSERT_EQ(layout.pcRight.Forms.size(), 2);
    EXPECT_FALSE(layout.pcRight.Forms[0].State.Floating);
    EXPECT_EQ(layout.pcRight.Forms[1].Name, QStringLiteral("fmMap"));
    EXPECT_FALSE(layout.pcBottom.Present); // three items and no form
    EXPECT_FALSE(layout.pcLeft.Present);
    // Saving writes the current form, whatever was read.
    EXPECT_TRUE(layout.ToString().endsWith(QStringLiteral("Version=1")));
}
