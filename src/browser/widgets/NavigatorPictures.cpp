/*
 * Paints the small navigator icons with QPainter on a transparent canvas. NavigatorPicture() picks
 * the drawing by number and passes it the rating or the kind of calendar; nothing is cached, so
 * each call paints anew.
 */
#include "browser/widgets/NavigatorPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace korvane {

namespace {

constexpr int k_Size = 16;

// Ten corners, 36 degrees apart, alternate between the outer and the inner radius. The angle
// starts at -90 degrees, which is straight up because y grows downwards: corner 0 is the top tip,
// corner 1 the notch at -54 degrees.
QPainterPath Star(QPointF centre, double outer, double inner)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const double radius = i % 2 == 0 ? outer : inner;
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

QPixmap Canvas()
{
    QPixmap pixmap(k_Size, k_Size);
    // A new pixmap has undefined content until it is filled.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A gold star with the rating's number of dots beneath it; hollow for unrated.
QPixmap DrawRating(int rating)
{
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath star = Star(QPointF(8, 6.5), 6.5, 2.8);
    p.setPen(QPen(QColor(160, 110, 0), 1));
    p.setBrush(rating == 0 ? QBrush(Qt::NoBrush) : QBrush(QColor(255, 196, 30)));
    p.drawPath(star);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 80, 0));
    // Centres the row of dots on x = 8 with 3 pixels between them: rating 3 starts at 5 and gives
    // 5, 8 and 11, rating 5 runs from 2 to 14. For rating 0 the loop draws nothing.
    const double left = 8 - (rating - 1) * 1.5;
    for (int i = 0; i < rating; ++i)
        p.drawEllipse(QPointF(left + i * 3.0, 14.2), 1.1, 1.1);
    return pixmap;
}

// A calendar page: red binding, white sheet, ruled for a year or with one
// day picked out for a month.
QPixmap DrawCalendar(bool year)
{
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setPen(QColor(90, 90, 100));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(QRect(2, 3, 12, 3), year ? QColor(200, 50, 40) : QColor(60, 110, 190));
    p.setPen(QColor(150, 150, 160));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            p.drawPoint(3 + column * 3, 8 + row * 2);
    if (!year)
        p.fillRect(QRect(8, 9, 3, 3), QColor(60, 110, 190));
    return pixmap;
}

} // namespace

QIcon NavigatorPicture(int number)
{
    if (number == 5)
        return QIcon(DrawCalendar(true));
    if (number == 48)
        return QIcon(DrawCalendar(false));
    // 6 becomes rating 0, the hollow star, and 11 becomes rating 5.
    if (number >= 6 && number <= 11)
        return QIcon(DrawRating(number - 6));
    return QIcon();
}

} // namespace korvane
