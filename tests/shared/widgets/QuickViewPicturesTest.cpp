// Renders the quick view with a photograph-like picture to
// <build>/pictures/quick_view.png, its caption drawn above it as a title bar
// would show it, so that anyone can look at the window as users see it.
#include "shared/MultiLang.h"
#include "shared/widgets/QuickView.h"
#include "shared/widgets/img_collection.h"
#include "support/ShippedTexts.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <gtest/gtest.h>

#include <cmath>

using namespace korvane;
using namespace korvane::test;

namespace {

// A harbour at dusk: sky, sun, hills, water with the sun's reflection and a
// boat, as a camera would frame it.
QImage Dusk(int width, int height)
{
    // Painted from back to front, with later shapes covering earlier ones. Positions are mostly
    // fractions of the size, so the scene keeps its composition at other sizes.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Multiplied before dividing, as 62 / 100 alone would be 0 in whole numbers. A height of 2000
    // gives 1240.
    const int horizon = height * 62 / 100;
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, QColor(38, 52, 110));
    sky.setColorAt(0.55, QColor(214, 120, 96));
    sky.setColorAt(1, QColor(252, 196, 120));
    p.fillRect(0, 0, width, horizon, sky);
    const QPointF sun(width * 0.68, horizon - height * 0.06);
    QRadialGradient glow(sun, height * 0.35);
    glow.setColorAt(0, QColor(255, 236, 180, 230));
    glow.setColorAt(1, QColor(255, 200, 140, 0));
    p.fillRect(0, 0, width, horizon, glow);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 244, 214));
    p.drawEllipse(sun, height * 0.05, height * 0.05);
    // The second ridge is higher and darker and is drawn over the first.
    for (int layer = 0; layer < 2; ++layer) {
        QPainterPath hills;
        hills.moveTo(0, horizon);
        for (int x = 0; x <= width; x += 8) {
            // The wave of 4 % is smaller than the lowest base of 5 %, so no ridge dips below the
            // horizon: at height 2000 the first reaches down to 1220 at most, above 1240.
            const double y = horizon - height * (0.05 + 0.05 * layer) -
                             height * 0.04 * std::sin(x * (0.006 + 0.004 * layer) + layer * 2.0);
            hills.lineTo(x, y);
        }
        hills.lineTo(width, horizon);
        hills.closeSubpath();
        p.setBrush(layer ? QColor(44, 40, 66) : QColor(86, 66, 92));
        p.drawPath(hills);
    }
    QLinearGradient water(0, horizon, 0, height);
    water.setColorAt(0, QColor(150, 96, 100));
    water.setColorAt(1, QColor(20, 30, 60));
    p.fillRect(0, horizon, width, height - horizon, water);
    p.setBrush(QColor(255, 220, 160, 150));
    // The streaks get narrower, thicker and further apart towards the viewer. At 3000 by 2000 the
    // first is 360 wide at y = 1246, the last 126 wide at about 1516.
    for (int i = 0; i < 14; ++i) {
        const double y = horizon + 6 + i * i * 1.6;
        const double half = width * (0.06 - i * 0.003);
        p.drawRect(QRectF(sun.x() - half, y, 2 * half, 2 + i * 0.3));
    }
    p.setBrush(QColor(16, 16, 24));
    QPainterPath boat;
    boat.moveTo(width * 0.22, horizon + height * 0.12);
    boat.lineTo(width * 0.36, horizon + height * 0.12);
    boat.lineTo(width * 0.33, horizon + height * 0.15);
    boat.lineTo(width * 0.245, horizon + height * 0.15);
    boat.closeSubpath();
    p.drawPath(boat);
    // The mast starts 5 % above the horizon and is 17 % long, so it ends at 12 % below, exactly on
    // the top edge of the hull.
    p.drawRect(QRectF(width * 0.285, horizon - height * 0.05, 3, height * 0.17));
    return image;
}

} // namespace

TEST(QuickViewPictures, DuskAtTheHarbour)
{
    // Loaded before the window is created, because its title is compared word for word below.
    test::TShippedTexts texts;

    const QString path = MakeTempFolder() + QStringLiteral("/IMG_2048.JPG");
    ASSERT_TRUE(WriteFile(path, TJpegCodec::Encode(Dusk(3000, 2000), 88)));
    // Must come before ShowImage, as the caption quotes these values. It also changes the file's
    // size, which the expected title reads afterwards.
    EditMetadata(path, [](Exiv2::Image &image) {
        image.exifData()["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 125);
        image.exifData()["Exif.Photo.ISOSpeedRatings"] = uint16_t(200);
    });

    auto *view = new TfmQuickView;
    view->SetWorkArea(QRect(0, 0, 1280, 800));
    view->ShowImage(path);
    // 640 high at 3 to 2 makes 960 wide. Centred in 1280 by 800, that leaves 160 at the left and
    // 80 at the top.
    EXPECT_EQ(view->geometry(), QRect(160, 80, 960, 640)); // the height of 800 less a fifth limits it
    // Takes only the window's contents and not the system's title bar, which is why the caption is
    // painted separately.
    const QPixmap client = view->grab();
    ASSERT_FALSE(client.isNull());

    // The caption as the title bar shows it.
    const int bar = 26;
    QImage shot(client.width(), client.height() + bar, QImage::Format_RGB32);
    shot.fill(QColor(222, 226, 232));
    {
        // The inner block ends the painter before the image is saved.
        QPainter p(&shot);
        QFont font = QApplication::font();
        font.setPixelSize(13);
        p.setFont(font);
        p.setPen(QColor(30, 30, 30));
        p.drawText(QRect(8, 0, shot.width() - 16, bar), Qt::AlignVCenter | Qt::AlignLeft, view->windowTitle());
        p.drawPixmap(0, bar, client);
    }
    EXPECT_TRUE(shot.save(PictureFolder() + QStringLiteral("/quick_view.png")));
    // 3000 times 2000 is 6.0 megapixels. The size is rounded to tenths of 1048576 bytes before it
    // is formatted, with halves going to the even digit: 1310720 bytes are 1.25 and give 1.2.
    EXPECT_EQ(view->windowTitle(),
              QStringLiteral("Quick view: IMG_2048.JPG (6.0MP 3000x2000; ") +
                  QString::number(std::nearbyint(QFileInfo(path).size() / 1048576.0 * 10) / 10, 'f', 1) +
                  QStringLiteral("M JPG; 8 bits per channel). EXIF: ISO 200; 1/125 s;"));
    delete view;
}
