// The drawn tool bar pictures: every picture shows something at the sizes
// buttons and menus ask for, greyed when its button is disabled, and the
// fallback is taken as it stands where the desktop has no icon theme.
#include "browser/widgets/ToolBarPictures.h"
#include "shared/widgets/ThemeIcon.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

int OpaquePixels(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    return count;
}

bool Coloured(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) > 128 && (qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel)))
                return true;
        }
    return false;
}

} // namespace

TEST(ToolBarPictures, EveryPictureIsDrawnAtEachSizeAndGreyedWhenDisabled)
{
    for (int value = int(TToolPicture::Import); value <= int(TToolPicture::FolderUp); ++value) {
        const QIcon icon = ToolPicture(static_cast<TToolPicture>(value));
        ASSERT_FALSE(icon.isNull()) << value;
        for (int edge : {16, 24, 32}) {
            const QPixmap normal = icon.pixmap(edge, edge);
            EXPECT_EQ(normal.size(), QSize(edge, edge)) << value;
            // Something covers a good part of the square, not a stray dot.
            EXPECT_GT(OpaquePixels(normal), edge * edge / 8) << value << " at " << edge;
        }
        EXPECT_TRUE(Coloured(icon.pixmap(24, 24))) << value;
        EXPECT_FALSE(Coloured(icon.pixmap(QSize(24, 24), QIcon::Disabled))) << value;
    }
}

TEST(ToolBarPictures, WithoutADesktopThemeTheFallbackIsTaken)
{
    const QString theme = QIcon::themeName();
    QIcon::setThemeName(QIcon::fallbackThemeName());
    const QIcon fallback = ToolPicture(TToolPicture::Help);
    EXPECT_EQ(ThemeIcon(QStringLiteral("help-browser"), fallback).cacheKey(), fallback.cacheKey());
    EXPECT_EQ(ThemeIcon(QString(), fallback).cacheKey(), fallback.cacheKey());
    QIcon::setThemeName(theme);
}
