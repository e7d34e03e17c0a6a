/*
 * Checks the text and colour helpers behind the program's look, then the routine that applies them
 * to live widgets. The helper tests are plain calls compared with expected values; the last test
 * builds a form with three custom controls and styles it twice. The design variant is a global
 * setting that two tests switch to the importer, so each of them puts the main variant back
 * itself. The last test also keeps a program context alive while it reads the current colours.
 */
#include "shared/widgets/PicaView.h"
#include "shared/widgets/ProgramDesign.h"
#include "shared/widgets/SlideBar.h"
#include "shared/widgets/SpkRollPanel.h"
#include "shared/widgets/img_collection.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace korvane;

TEST(Design, CaptionTextsLoseTheirMarkers)
{
    // Without a language object a key answers itself, which exercises the routine alone.
    struct Case
    {
        QString text;
        QString cap;
        QString clean;
    };
    // A '#' inside the text is dropped and the first letter still gets its capital, so "a#b" gives
    // "Ab". An '@' is dropped too but holds the capital back, so "a@b" gives "ab". A leading '#'
    // stays in both results, and a quoted underscore vanishes whole.
    const Case cases[] = {
        {"ab", "Ab", "ab"}, {"a#b", "Ab", "ab"}, {"a@b", "ab", "ab"}, {"\"_\"", "", ""},
        {"a", "A", "a"},    {"", "", ""},        {"#a", "#a", "#a"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GetDesignTextCap(c.text), c.cap) << c.text.toStdString();
        EXPECT_EQ(CleanDesignText(c.text), c.clean) << c.text.toStdString();
    }
}

TEST(Design, ImporterTextsBreakAtQuotedStars)
{
    // The importer variant trims the ends and turns the quoted star, with the blanks around it,
    // into CR LF. The main variant leaves the same mark in the text.
    SetDesignVariant(dvImporter);
    EXPECT_EQ(GetDesignText("  First \"*\" second  "), "First\r\nsecond");
    SetDesignVariant(dvMain);
    EXPECT_EQ(GetDesignText("First \"*\" second"), "First \"*\" second");
}

TEST(Design, DesignFontsAreAtMostFifteenPixelsHigh)
{
    QFont big;
    big.setPixelSize(20);
    QFont small;
    small.setPixelSize(11);
    // The limit only lowers a size: 20 becomes 15, while 11 is left as it is.
    EXPECT_EQ(LimitDesignFont(big).pixelSize(), 15);
    EXPECT_EQ(LimitDesignFont(small).pixelSize(), 11);
}

TEST(Design, SchemeColoursDeriveFromTheToolBarColour)
{
    // Red sits in the lowest byte of the number and blue in the highest, so 0xFEECDD reads as red
    // DD, green EC, blue FE.
    EXPECT_EQ(ColorFromTColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ColorFromTColor(0xFEECDD), QColor(0xDD, 0xEC, 0xFE));
    // A positive factor blends towards white, 100 * 0.8 + 255 * 0.2 = 131; a negative one towards
    // black, 100 * 0.7 = 70.
    EXPECT_EQ(DesignShadeColor(QColor(100, 100, 100), 0.2), QColor(131, 131, 131));
    EXPECT_EQ(DesignShadeColor(QColor(100, 100, 100), -0.3), QColor(70, 70, 70));
    for (int scheme : {csClassic, csBlue, csSilver, csOlive}) {
        const TDesignColors d = ComputeSchemeColors(scheme);
        // Shades are chained: the panel is the base darkened by a tenth, and the band, view and
        // margin start from that result. The form colour starts from the base itself.
        const QColor b = DesignShadeColor(d.Base, -0.1);
        EXPECT_EQ(d.Panel, b);
        EXPECT_EQ(d.Form, DesignShadeColor(d.Base, 0.2));
        EXPECT_EQ(d.ViewBackground, DesignShadeColor(b, 0.2));
        EXPECT_EQ(d.GroupBand, DesignShadeColor(b, -0.2));
        EXPECT_EQ(d.SlideActive, QColor(0, 0x80, 0));
        EXPECT_EQ(d.RollMargin, DesignShadeColor(b, -0.4));
    }
    EXPECT_EQ(ComputeSchemeColors(7).Base, ComputeSchemeColors(csClassic).Base) << "unknown numbers look classic";
    EXPECT_NE(ComputeSchemeColors(csBlue).Base, ComputeSchemeColors(csOlive).Base);
}

// Worked by hand from the silver tool-bar colour (243, 244, 250): the blends
// take a single-precision factor and round halves to even, as the image
// helpers do, so the design colours match the colours drawn elsewhere.
TEST(Design, SilverColoursWorkedByHand)
{
    const TDesignColors d = ComputeSchemeColors(csSilver);
    struct Case
    {
        const char *name;
        QColor actual;
        QColor expected;
    };
    // Later rows start from the panel's rounded channels, not from the base: the group band's red
    // is 219 * 0.8 = 175.2, so 175. The tab border's blue is 225 * 0.7, on paper 157.5, but a
    // single-precision 0.3 lies just above 0.3, so the product falls below the half and gives 157.
    const Case cases[] = {
        {"base", d.Base, QColor(243, 244, 250)},
        {"panel", d.Panel, QColor(219, 220, 225)},                // 0.9 of the base
        {"form", d.Form, QColor(245, 246, 251)},                  // 0.8 of the base + 0.2 white
        {"slide divider", d.SlideDivider, QColor(110, 110, 112)}, // half the panel: 109.5 -> 110, 112.5 -> 112
        {"tab border", d.TabBorder, QColor(153, 154, 157)},       // 0.7 of the panel
        {"group band", d.GroupBand, QColor(175, 176, 180)},       // 0.8 of the panel
        {"view", d.ViewBackground, QColor(226, 227, 231)},        // 0.8 of the panel + 0.2 white
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name << " " << c.actual.name().toStdString();
}

TEST(Design, ApplyDesignStylesControlsByClass)
{
    const TProgramContext context(nullptr, std::make_unique<TProgramDesign>(csBlue));
    ASSERT_EQ(CurrentColorScheme, csBlue);
    const TDesignColors &d = DesignColors();
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    // These have no parent yet; adding them to the form's layout makes the form their owner, so
    // they are freed with it.
    auto *view = new TPicaView;
    auto *slider = new TSlideBar;
    auto *roll = new TSpkRollPanel;
    layout->addWidget(view);
    layout->addWidget(slider);
    layout->addWidget(roll);
    ApplyDesign(&form);
    EXPECT_EQ(form.palette().color(QPalette::Window), d.Form);
    EXPECT_EQ(view->GroupBandColor(), d.GroupBand);
    EXPECT_EQ(view->palette().color(QPalette::Base), d.ViewBackground);
    EXPECT_EQ(slider->ActiveColor(), d.SlideActive);
    EXPECT_EQ(slider->height(), 19);
    EXPECT_EQ(roll->CaptionHeight(), 16) << "the main program leaves roll panels alone";
    EXPECT_TRUE(roll->CaptionButton()->isHidden());

    // The variant matters while ApplyDesign runs, so it can go back before the roll panel is
    // checked. The same form is styled again, which shows that a second pass takes effect on
    // controls already styled.
    SetDesignVariant(dvImporter);
    ApplyDesign(&form);
    SetDesignVariant(dvMain);
    EXPECT_EQ(roll->CaptionHeight(), 22);
    EXPECT_FALSE(roll->CaptionButton()->isHidden());
}
