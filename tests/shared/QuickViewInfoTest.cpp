/*
 * Checks the texts and the window geometry behind a quick view of a picture. Facts are either
 * filled in by hand or read from a JPEG written to a temporary folder, then turned into one
 * caption string that is compared whole or by its ends. Two tests run under a decimal comma
 * locale, because the caption must keep its points whatever the user's locale is. The geometry
 * tests work on plain rectangles and points, so they need no window.
 */
#include "shared/QuickViewInfo.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

using namespace korvane;
using namespace korvane::test;

namespace {

// A locale that writes 3,4 for three point four, for as long as a test runs.
class TDecimalCommaLocale
{
public:
    TDecimalCommaLocale() : m_saved(QLocale())
    {
        // This changes the default for the whole process, so the object must be destroyed before
        // other tests format numbers.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The C library's locale too, where the system has it.
        m_cSaved = std::setlocale(LC_NUMERIC, nullptr);
        // Where this locale is not installed, setlocale returns null and leaves the current one in
        // force, so the test still runs with Qt's locale alone changed.
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    }
    ~TDecimalCommaLocale()
    {
        QLocale::setDefault(m_saved);
        std::setlocale(LC_NUMERIC, m_cSaved.c_str());
    }

private:
    QLocale m_saved;
    // A copy, because the string setlocale returns may be overwritten by the next call to it.
    std::string m_cSaved;
};

TQuickViewFacts Example()
{
    TQuickViewFacts facts;
    facts.Width = 4000;
    facts.Height = 3000;
    facts.FileSize = 3565158; // 3.4 MiB
    facts.Extension = QStringLiteral("JPG");
    facts.BitsPerChannel = 8;
    facts.ISOSpeed = 100;
    facts.ExposureTime = 0.004;
    return facts;
}

} // namespace

TEST(QuickViewInfo, ShutterSpeedTexts)
{
    // Below one second the text is picked from a fixed set of fractions instead of being computed:
    // 1/200 shows as 1/180, and anything as short as 1/8000 stops at 1/5000. From one second up it
    // is a number of seconds, so 1.333333 becomes 1.3. Zero, negative, NaN and infinite times give
    // an empty text.
    const struct
    {
        double Exposure;
        const char *Text;
    } cases[] = {
        {0.004, "1/250"},
        {0.7, "1/2"},
        {1.0 / 200, "1/180"},
        {0.5, "1/2"},
        {1.0 / 8000, "1/5000"},
        {1.0 / 1000, "1/1000"},
        {0.99, "1/2"},
        {1.0, "1"},
        {2.5, "2.5"},
        {30, "30"},
        {1.333333, "1.3"},
        {0, ""},
        {-1, ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {std::numeric_limits<double>::infinity(), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TQuickViewInfo::ShutterText(c.Exposure), QString::fromLatin1(c.Text)) << c.Exposure;
}

TEST(QuickViewInfo, CaptionKeepsPointsUnderADecimalCommaLocale)
{
    TDecimalCommaLocale locale;
    // Without a comma in force the caption checks below would prove nothing about the locale.
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    TQuickViewFacts facts = Example();
    EXPECT_EQ(TQuickViewInfo::InfoCaption(facts),
              QStringLiteral("(12.0ALS_MEGAPIXELS 4000x3000; 3.4M JPG; 8 ALS_B_PER_CHANNEL). "
                             "EXIF: ISO 100; 1/250 ALS_SECONDS_SHORT_3;"));
    facts.BitsPerChannel = 32.0 / 3;
    facts.ExposureTime = 2.5;
    facts.Width = 1234;
    facts.Height = 567;
    facts.FileSize = 52429; // 0.05 MiB rounds to 0.1
    // 1234 x 567 is 699678 pixels, hence 0.7, and 32 / 3 bits keeps six significant digits.
    EXPECT_EQ(TQuickViewInfo::InfoCaption(facts),
              QStringLiteral("(0.7ALS_MEGAPIXELS 1234x567; 0.1M JPG; 10.6667 ALS_B_PER_CHANNEL). "
                             "EXIF: ISO 100; 2.5 ALS_SECONDS_SHORT_3;"));
}

TEST(QuickViewInfo, UnknownExposureShowsNoShutterSpeed)
{
    // An exposure of 0 drops the whole shutter part with its unit, while an ISO speed of 0 is
    // still written.
    TQuickViewFacts facts = Example();
    facts.ExposureTime = 0;
    facts.ISOSpeed = 0;
    EXPECT_TRUE(TQuickViewInfo::InfoCaption(facts).endsWith(QStringLiteral("). EXIF: ISO 0;")));
}

TEST(QuickViewInfo, FactsOfARealPicture)
{
    TDecimalCommaLocale locale;
    const QString path = MakeTempFolder() + QStringLiteral("/harbour.jpeg");
    ASSERT_TRUE(WriteFile(path, MakeJpeg(640, 480)));
    EditMetadata(path, [](Exiv2::Image &image) {
        image.exifData()["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 60);
        image.exifData()["Exif.Photo.ISOSpeedRatings"] = uint16_t(800);
    });
    // A safe file's picture is read under another name; its own gives the type.
    const TQuickViewFacts facts = TQuickViewInfo::ReadFacts(path, QStringLiteral("x/harbour.Jpeg"));
    EXPECT_EQ(facts.Width, 640);
    EXPECT_EQ(facts.Height, 480);
    EXPECT_EQ(facts.FileSize, QFileInfo(path).size());
    EXPECT_EQ(facts.Extension, QStringLiteral("JPEG"));
    EXPECT_EQ(facts.BitsPerChannel, 8);
    EXPECT_EQ(facts.ISOSpeed, 800);
    EXPECT_NEAR(facts.ExposureTime, 1.0 / 60, 1e-9);
    // 640 x 480 is 307200 pixels, which rounds to 0.3 megapixels.
    EXPECT_TRUE(TQuickViewInfo::InfoCaption(facts).startsWith(QStringLiteral("(0.3")));
}

TEST(QuickViewInfo, FactsOfAMissingFileAreEmpty)
{
    const TQuickViewFacts facts =
        TQuickViewInfo::ReadFacts(QStringLiteral("/nonexistent/a.jpg"), QStringLiteral("a.jpg"));
    EXPECT_EQ(facts.Width, 0);
    EXPECT_EQ(facts.ISOSpeed, 0);
    // The type still appears because it is taken from the name, not from the file.
    EXPECT_EQ(TQuickViewInfo::InfoCaption(facts),
              QStringLiteral("(0.0ALS_MEGAPIXELS 0x0; 0.0M JPG; 0 ALS_B_PER_CHANNEL). EXIF: ISO 0;"));
}

TEST(QuickViewInfo, WindowPlacement)
{
    const QRect shrunk = TQuickViewInfo::ShrunkWorkArea(QRect(0, 0, 1920, 1080));
    // A tenth of each dimension goes from every side: 192 left and right, 108 above and below.
    EXPECT_EQ(shrunk, QRect(192, 108, 1536, 864));
    // 128.5 and 99.5 pixels: halves go to the even neighbour.
    EXPECT_EQ(TQuickViewInfo::ShrunkWorkArea(QRect(100, 30, 1285, 995)), QRect(228, 130, 1029, 795));
    // A large landscape takes the full width, centred vertically.
    EXPECT_EQ(TQuickViewInfo::WindowRect(shrunk, 1536, 576), QRect(192, 252, 1536, 576));
    // A small picture gives a small window in the middle.
    EXPECT_EQ(TQuickViewInfo::WindowRect(shrunk, 200, 100), QRect(860, 490, 200, 100));
    // Nothing loaded: the window keeps the area.
    EXPECT_EQ(TQuickViewInfo::WindowRect(shrunk, 0, 0), shrunk);
}

TEST(QuickViewInfo, CursorIsBroughtInsideAndCloseOnlyWhenFarOutsideWithoutButtons)
{
    const QRect client(100, 100, 400, 300); // right edge 500, bottom 400
    // Each axis is handled by itself: a coordinate outside is brought to 50 pixels within the edge
    // it passed, so x 10 becomes 150 and y 700 becomes 350.
    EXPECT_EQ(TQuickViewInfo::CursorInside(client, QPoint(10, 700)), QPoint(150, 350));
    EXPECT_EQ(TQuickViewInfo::CursorInside(client, QPoint(900, 20)), QPoint(450, 150));
    EXPECT_EQ(TQuickViewInfo::CursorInside(client, QPoint(300, 200)), QPoint(300, 200));

    // The cursor may stray 8 pixels past an edge: x 92 and x 508 keep the window, 91 and 509 close
    // it. A held button keeps it open at any of these distances, as 1000, 1000 shows.
    const struct
    {
        QPoint Cursor;
        bool Held;
        bool Closes;
    } cases[] = {
        {{300, 200}, false, false}, {{92, 200}, false, false}, {{91, 200}, false, true},    {{508, 408}, false, false},
        {{509, 200}, false, true},  {{300, 409}, false, true}, {{1000, 1000}, true, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TQuickViewInfo::ShouldClose(client, c.Cursor, c.Held), c.Closes)
            << c.Cursor.x() << "," << c.Cursor.y() << " held " << c.Held;
}
