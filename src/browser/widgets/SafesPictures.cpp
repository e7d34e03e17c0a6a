/*
 * Supplies the icon for a numbered picture of the safes list, preferring the desktop theme and
 * falling back to painted pixmaps. SafesPicture() rejects numbers outside the enum, has Draw()
 * paint the picture at three sizes, and passes the result to QIcon::fromTheme() as the fallback.
 * The shapes are given as fractions of the size, so one set of coordinates serves 16, 24 and 32
 * pixels.
 */
#include "browser/widgets/SafesPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace korvane {

namespace {

// Indexed directly by the TSafesPicture number, so the order and length must follow the enum:
// spEdit is 4 and gives "document-properties".
const char *const k_ThemeNames[] = {"changes-prevent",     "changes-allow", "document-open", "window-close",
                                    "document-properties", "edit-delete",   "list-add"};

void DrawPadlock(QPainter &p, int size, bool open, const QColor &body)
{
    const qreal s = size;
    p.setPen(QPen(QColor(90, 90, 90), s / 10.0, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    const qreal left = s * 0.3;
    const qreal right = s * 0.7;
    const qreal top = s * 0.12;
    // An open padlock has its shackle raised by 0.12 of the size and its right leg cut short. At
    // size 100 that leg ends at 30 - 12 = 18, while a closed one runs down to 48, just below the
    // body's top edge at 46.
    const qreal lift = open ? s * 0.12 : 0.0;
    shackle.moveTo(left, s * 0.48 - lift);
    shackle.lineTo(left, s * 0.32 - lift);
    shackle.arcTo(QRectF(left, top - lift, right - left, (right - left)), 180, -180);
    shackle.lineTo(right, open ? s * 0.3 - lift : s * 0.48);
    p.drawPath(shackle);
    p.setPen(QPen(body.darker(150), s / 16.0));
    p.setBrush(body);
    // Painted after the shackle, so the body covers the leg ends of a closed padlock.
    p.drawRoundedRect(QRectF(s * 0.18, s * 0.46, s * 0.64, s * 0.44), s * 0.08, s * 0.08);
    p.setBrush(QColor(60, 60, 60));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(s * 0.5, s * 0.64), s * 0.06, s * 0.06);
}

QPixmap Draw(int number, int size)
{
    QPixmap pixmap(size, size);
    // A new QPixmap has undefined contents, so it must be cleared before anything is painted on
    // it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    switch (number) {
    case spClosedSafe:
    case spClose:
        DrawPadlock(p, size, false, QColor(214, 170, 60));
        break;
    case spOpenSafe:
    case spOpen:
        DrawPadlock(p, size, true, QColor(110, 180, 90));
        break;
    case spEdit: {
        // With the origin at the centre and the axes turned by 45 degrees, the pencil can be
        // described upright, and its tip ends up at the lower left.
        p.translate(s / 2, s / 2);
        p.rotate(45);
        p.setPen(QPen(QColor(80, 80, 80), s / 16.0));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(QRectF(-s * 0.1, -s * 0.4, s * 0.2, s * 0.6));
        QPainterPath tip;
        tip.moveTo(-s * 0.1, s * 0.2);
        tip.lineTo(s * 0.1, s * 0.2);
        tip.lineTo(0, s * 0.4);
        tip.closeSubpath();
        p.setBrush(QColor(60, 60, 60));
        p.drawPath(tip);
        break;
    }
    case spDelete:
        p.setPen(QPen(QColor(200, 40, 40), s / 7.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.25, s * 0.25), QPointF(s * 0.75, s * 0.75));
        p.drawLine(QPointF(s * 0.75, s * 0.25), QPointF(s * 0.25, s * 0.75));
        break;
    case spCreate:
        p.setPen(QPen(QColor(40, 150, 60), s / 6.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.5, s * 0.2), QPointF(s * 0.5, s * 0.8));
        p.drawLine(QPointF(s * 0.2, s * 0.5), QPointF(s * 0.8, s * 0.5));
        break;
    default:
        break;
    }
    return pixmap;
}

} // namespace

QIcon SafesPicture(int number)
{
    // This check guards the array index below; a number out of range gives a null icon.
    if (number < spClosedSafe || number > spCreate)
        return {};
    QIcon fallback;
    for (int size : {16, 24, 32})
        fallback.addPixmap(Draw(number, size));
    return QIcon::fromTheme(QLatin1String(k_ThemeNames[number]), fallback);
}

} // namespace korvane
