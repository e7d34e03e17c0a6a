/*
 * Works out what the quick view shows and where, as static functions that keep no state. ReadFacts
 * gathers the numbers from a file, and InfoCaption turns them into one line with the help of
 * ShutterText. For the window, ShrunkWorkArea gives the area that WindowRect fits the picture
 * into. CursorInside then moves a cursor that lies outside the client area, since ShouldClose
 * would otherwise be true at once for a window opened far from it.
 */
#include "shared/QuickViewInfo.h"

#include "shared/CustUtils.h"
#include "shared/ImageInfo.h"
#include "shared/MultiLang.h"
#include "shared/ZQImgUtils.h"

#include <QFileInfo>

#include <cmath>

namespace korvane {

namespace {

// The search compares 1.0 / Denominator and shows Text, so the two must name the same fraction.
struct TShutter
{
    int Denominator;
    const char *Text;
};

// The fractions of a second the caption rounds to, slowest first.
constexpr TShutter k_Shutters[] = {
    {2, "1/2"},       {3, "1/3"},       {4, "1/4"},       {6, "1/6"},       {8, "1/8"},       {10, "1/10"},
    {15, "1/15"},     {20, "1/20"},     {30, "1/30"},     {45, "1/45"},     {60, "1/60"},     {90, "1/90"},
    {125, "1/125"},   {180, "1/180"},   {250, "1/250"},   {350, "1/350"},   {500, "1/500"},   {750, "1/750"},
    {1000, "1/1000"}, {1500, "1/1500"}, {2000, "1/2000"}, {3000, "1/3000"}, {4000, "1/4000"}, {5000, "1/5000"},
};

// One decimal with a point, whatever the locale.
QString OneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

TQuickViewFacts TQuickViewInfo::ReadFacts(const QString &readName, const QString &plainName)
{
    TImageInfo info;
    info.SetCheckContent(false);
    info.SetFileName(readName);
    info.LoadFromFile();
    TQuickViewFacts facts;
    facts.Width = static_cast<int>(info.InfoHandler().Width());
    facts.Height = static_cast<int>(info.InfoHandler().Height());
    facts.FileSize = info.InfoHandler().FileSize();
    facts.Extension = QFileInfo(plainName).suffix().toUpper();
    facts.BitsPerChannel = info.InfoHandler().BitsPerChanal();
    facts.ISOSpeed = info.ExifHandler().ISOSpeed();
    facts.ExposureTime = info.ExifHandler().ExposureTime();
    return facts;
}

QString TQuickViewInfo::ShutterText(double exposureTime)
{
    // Written as a negated test so that NaN, for which every comparison is false, also gives the
    // empty text.
    if (!(exposureTime > 0) || !std::isfinite(exposureTime))
        return QString();
    if (exposureTime >= 1.0) {
        // Rounded to tenths first, then 'g' drops a closing zero: 1.96 gives "2" and 2.54 gives
        // "2.5".
        const double tenths = std::round(exposureTime * 10) / 10;
        return QString::number(tenths, 'g', 12);
    }
    // The first entry wins a tie; an exact match ends the search.
    const TShutter *best = &k_Shutters[0];
    // Distance is measured in seconds, not in denominators: 0.01 is 0.0011 from 1/90 and 0.002
    // from 1/125, so "1/90" is shown. Times beyond the table take its ends: 0.9 gives "1/2".
    double bestDistance = std::fabs(1.0 / best->Denominator - exposureTime);
    for (const TShutter &shutter : k_Shutters) {
        if (bestDistance == 0)
            break;
        const double distance = std::fabs(1.0 / shutter.Denominator - exposureTime);
        if (distance < bestDistance) {
            best = &shutter;
            bestDistance = distance;
        }
    }
    return QString::fromLatin1(best->Text);
}

QString TQuickViewInfo::InfoCaption(const TQuickViewFacts &facts)
{
    // Converted before multiplying, as 50000 x 50000 pixels would overflow an int.
    const double megapixels = double(facts.Width) * double(facts.Height) / 1000000.0;
    // A half goes to the even tenth under the default rounding mode: 1310720 bytes are 1.25, hence
    // 12.5 tenths, shown as 1.2.
    const double megabytes = std::nearbyint(double(facts.FileSize) / 1048576.0 * 10) / 10;
    QString a = OneDecimal(megapixels) + LangText("ALS_MEGAPIXELS") + QLatin1Char(' ') + QString::number(facts.Width) +
                QLatin1Char('x') + QString::number(facts.Height) + QStringLiteral("; ") + OneDecimal(megabytes) +
                QStringLiteral("M ") + facts.Extension + QStringLiteral("; ") +
                QString::number(facts.BitsPerChannel, 'g', 6) + QLatin1Char(' ') + LangText("ALS_B_PER_CHANNEL");
    a.replace(QLatin1Char(','), QLatin1Char('.'));
    QString b = QStringLiteral("EXIF: ISO ") + QString::number(facts.ISOSpeed);
    const QString shutter = ShutterText(facts.ExposureTime);
    // An unknown exposure drops its unit as well, leaving "EXIF: ISO 100;".
    if (!shutter.isEmpty())
        b += QStringLiteral("; ") + shutter + QLatin1Char(' ') + LangText("ALS_SECONDS_SHORT_3");
    b += QLatin1Char(';');
    return QLatin1Char('(') + a + QStringLiteral("). ") + b;
}

// A work area of 1920 x 1080 at 0,0 becomes 1536 x 864 at 192,108.
QRect TQuickViewInfo::ShrunkWorkArea(const QRect &workArea)
{
    // Halves round to even, as every layout rounding of the programs does.
    const int dx = static_cast<int>(std::nearbyint(workArea.width() * 0.1));
    const int dy = static_cast<int>(std::nearbyint(workArea.height() * 0.1));
    return QRect(workArea.x() + dx, workArea.y() + dy, workArea.width() - 2 * dx, workArea.height() - 2 * dy);
}

QRect TQuickViewInfo::WindowRect(const QRect &shrunkArea, int pictureWidth, int pictureHeight)
{
    // An empty picture has no proportions to fit, so the window takes the whole area.
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return shrunkArea;
    return ScaleRectToFit(shrunkArea, QRect(0, 0, pictureWidth, pictureHeight));
}

QPoint TQuickViewInfo::CursorInside(const QRect &client, const QPoint &cursor)
{
    QPoint point = cursor;
    // Taken from the width because QRect::right() is one pixel less. With x 100 and width 800 the
    // edge is 900: a cursor at 950 goes to 850, one at 20 to 150, and one at 900 stays.
    const int right = client.x() + client.width();
    const int bottom = client.y() + client.height();
    if (point.x() < client.x())
        point.setX(client.x() + 50);
    else if (point.x() > right)
        point.setX(right - 50);
    if (point.y() < client.y())
        point.setY(client.y() + 50);
    else if (point.y() > bottom)
        point.setY(bottom - 50);
    return point;
}

bool TQuickViewInfo::ShouldClose(const QRect &client, const QPoint &cursor, bool buttonHeld)
{
    return !buttonHeld && !PointInRect(cursor, client.adjusted(-8, -8, 8, 8));
}

} // namespace korvane
