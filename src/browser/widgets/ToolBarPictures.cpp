/*
 * Paints tool bar pictures with QPainter and wraps them in icons. ToolPicture hands out a QIcon
 * around an engine that knows only which picture it stands for. When Qt asks for a size, the
 * engine looks in its cache, and on a miss Render makes a transparent square and Draw picks the
 * shape function. The shapes place their points as fractions of the edge length s, so one
 * description serves any size.
 */
#include "browser/widgets/ToolBarPictures.h"

#include "shared/widgets/ImageCollection.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

const QColor k_Green(0x2e, 0x9a, 0x2e);
const QColor k_Blue(0x2a, 0x5d, 0xb0);
const QColor k_Frame(0x44, 0x4c, 0x58);

// A white arrow on a disc pointing down (dy 1) or up (dy -1).
void VerticalArrow(QPainter &p, double s, int dy)
{
    // Turns the shape over by mirroring each height. For s 16 the tip at 0.8 lies at 12.8 when
    // pointing down and at 3.2 when pointing up.
    const auto y = [&](double v) { return s * (dy > 0 ? v : 1 - v); };
    QPainterPath arrow;
    arrow.moveTo(s * 0.42, y(0.22));
    arrow.lineTo(s * 0.58, y(0.22));
    arrow.lineTo(s * 0.58, y(0.5));
    arrow.lineTo(s * 0.74, y(0.5));
    arrow.lineTo(s * 0.5, y(0.8));
    arrow.lineTo(s * 0.26, y(0.5));
    arrow.lineTo(s * 0.42, y(0.5));
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(arrow);
}

// A window with two panes; the chosen panes are filled.
void Panes(QPainter &p, double s, bool left, bool right)
{
    // The pen grows with the picture but never gets thinner than a pixel: 1 at 16, 3 at 48.
    const double line = std::max(1.0, s / 16);
    const QRectF frame(s * 0.08, s * 0.16, s * 0.84, s * 0.68);
    p.setPen(QPen(k_Frame, line));
    p.setBrush(Qt::white);
    p.drawRect(frame);
    p.setBrush(k_Frame);
    p.drawRect(QRectF(frame.left(), frame.top(), frame.width(), s * 0.1));
    // For s 100 the frame spans 8 to 92 and the panes start at 34 and are 42 high. The left pane
    // runs from 14 to 47, the right from 53 to 86, which leaves 3 on either side of the divider at
    // 50.
    const double top = frame.top() + s * 0.18, height = frame.bottom() - top - s * 0.08;
    const double half = frame.width() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(k_Blue);
    if (left)
        p.drawRect(QRectF(frame.left() + s * 0.06, top, half - s * 0.09, height));
    if (right)
        p.drawRect(QRectF(frame.center().x() + s * 0.03, top, half - s * 0.09, height));
    p.setPen(QPen(k_Frame, line));
    p.drawLine(QPointF(frame.center().x(), top), QPointF(frame.center().x(), top + height));
}

// A round arrow three quarters of the way around, turning left or right.
void RotateArrow(QPainter &p, double s, bool clockwise)
{
    const double width = std::max(1.5, s / 8);
    const QRectF circle(s * 0.2, s * 0.2, s * 0.6, s * 0.6);
    // Qt counts angles counter-clockwise from three o'clock, so 90 is the top. Turning right ends
    // at -180, the left side; turning left ends at 360, the right side.
    const double start = 90, sweep = clockwise ? -270 : 270;
    QPainterPath arc;
    arc.arcMoveTo(circle, start);
    arc.arcTo(circle, start, sweep);
    // Flat caps end the stroke level with the base of the head.
    p.setPen(QPen(k_Blue, width, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    // The head sits at the arc's end, pointing along it.
    const double end = (start + sweep) * M_PI / 180;
    // The sine is subtracted because screen heights grow downwards. For s 100 and a right turn the
    // centre is 50,50 and the radius 30, so this point is 20,50.
    const QPointF tip(circle.center().x() + std::cos(end) * circle.width() / 2,
                      circle.center().y() - std::sin(end) * circle.height() / 2);
    const double direction = clockwise ? -1 : 1;
    // The direction of travel at the arc's end; the sign follows the turn. In both cases it comes
    // out as 0,-1, straight up, since either arc ends at the side of the circle while rising.
    const QPointF along(-std::sin(end) * direction, -std::cos(end) * direction);
    const QPointF across(along.y(), -along.x());
    const double head = s * 0.2;
    QPolygonF triangle;
    // The point found above is the middle of the base, not the apex. In the example the apex is
    // 20,30 and the base runs from 4,50 to 36,50.
    triangle << tip + along * head << tip + across * head * 0.8 << tip - across * head * 0.8;
    p.setPen(Qt::NoPen);
    p.setBrush(k_Blue);
    p.drawPolygon(triangle);
}

// Painted from back to front: body, lighter door, dial with its hand, and two feet that start at
// 0.84, where the body ends.
void Safe(QPainter &p, double s)
{
    const double line = std::max(1.0, s / 20);
    p.setPen(QPen(k_Frame.darker(130), line));
    p.setBrush(QColor(0x70, 0x7c, 0x8c));
    p.drawRoundedRect(QRectF(s * 0.1, s * 0.12, s * 0.8, s * 0.72), s * 0.08, s * 0.08);
    p.setBrush(QColor(0xa8, 0xb4, 0xc2));
    p.drawRoundedRect(QRectF(s * 0.18, s * 0.2, s * 0.64, s * 0.56), s * 0.05, s * 0.05);
    p.setBrush(QColor(0xe8, 0xc0, 0x40));
    p.drawEllipse(QPointF(s * 0.5, s * 0.48), s * 0.14, s * 0.14);
    p.drawLine(QPointF(s * 0.5, s * 0.48), QPointF(s * 0.6, s * 0.38));
    p.setBrush(k_Frame);
    p.drawRect(QRectF(s * 0.18, s * 0.84, s * 0.12, s * 0.06));
    p.drawRect(QRectF(s * 0.7, s * 0.84, s * 0.12, s * 0.06));
}

void Viewer(QPainter &p, double s)
{
    const double line = std::max(1.0, s / 16);
    const QRectF screen(s * 0.08, s * 0.14, s * 0.84, s * 0.6);
    p.setPen(QPen(k_Frame, line));
    p.setBrush(QColor(0xbf, 0xdc, 0xf5));
    p.drawRect(screen);
    // The hills share the screen's lower corners, so they fill it from edge to edge; the peaks lie
    // at 0.38 and 0.44 with a dip at 0.56 between them.
    QPolygonF hills;
    hills << QPointF(screen.left(), screen.bottom()) << QPointF(s * 0.36, s * 0.38) << QPointF(s * 0.52, s * 0.56)
          << QPointF(s * 0.66, s * 0.44) << QPointF(screen.right(), screen.bottom());
    p.setPen(Qt::NoPen);
    p.setBrush(k_Green);
    p.drawPolygon(hills);
    p.setPen(QPen(k_Frame, line));
    p.drawLine(QPointF(s * 0.5, screen.bottom()), QPointF(s * 0.5, s * 0.86));
    p.drawLine(QPointF(s * 0.3, s * 0.86), QPointF(s * 0.7, s * 0.86));
}

void Palette(QPainter &p, double s)
{
    p.setPen(QPen(QColor(0x8a, 0x6a, 0x3a), std::max(1.0, s / 20)));
    p.setBrush(QColor(0xf0, 0xd8, 0xa8));
    p.drawEllipse(QRectF(s * 0.08, s * 0.16, s * 0.84, s * 0.68));
    p.setPen(Qt::NoPen);
    const QColor colours[] = {QColor(0xd0, 0x20, 0x20), QColor(0x20, 0x60, 0xd0), QColor(0x20, 0xa0, 0x30),
                              QColor(0xe8, 0xb0, 0x10)};
    const QPointF spots[] = {{0.3, 0.36}, {0.5, 0.28}, {0.7, 0.36}, {0.72, 0.58}};
    // Colours and spots are paired by index, so both arrays and this bound have to change
    // together.
    for (int i = 0; i < 4; ++i) {
        p.setBrush(colours[i]);
        p.drawEllipse(QPointF(s * spots[i].x(), s * spots[i].y()), s * 0.08, s * 0.08);
    }
    // The hole is painted white and does not show the button behind it.
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(s * 0.38, s * 0.62), s * 0.09, s * 0.09);
}

void Tag(QPainter &p, double s)
{
    QPolygonF tag;
    tag << QPointF(s * 0.1, s * 0.5) << QPointF(s * 0.34, s * 0.22) << QPointF(s * 0.9, s * 0.22)
        << QPointF(s * 0.9, s * 0.78) << QPointF(s * 0.34, s * 0.78);
    p.setPen(QPen(QColor(0xa0, 0x60, 0x00), std::max(1.0, s / 20), Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    p.setBrush(QColor(0xf0, 0xa0, 0x30));
    p.drawPolygon(tag);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(s * 0.34, s * 0.5), s * 0.07, s * 0.07);
}

void Padlock(QPainter &p, double s)
{
    const double line = std::max(1.5, s / 10);
    p.setPen(QPen(QColor(0x70, 0x78, 0x80), line));
    p.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree, so this is the upper half. For s 100 it ends at
    // height 35, where the two straight legs begin.
    p.drawArc(QRectF(s * 0.28, s * 0.1, s * 0.44, s * 0.5), 0, 180 * 16);
    p.drawLine(QPointF(s * 0.28, s * 0.35), QPointF(s * 0.28, s * 0.46));
    p.drawLine(QPointF(s * 0.72, s * 0.35), QPointF(s * 0.72, s * 0.46));
    p.setPen(QPen(QColor(0x98, 0x70, 0x10), std::max(1.0, s / 20)));
    p.setBrush(QColor(0xe8, 0xc0, 0x40));
    // Painted after the shackle: its legs reach down to 0.46 and the body starts at 0.44, so their
    // ends are covered.
    p.drawRoundedRect(QRectF(s * 0.16, s * 0.44, s * 0.68, s * 0.46), s * 0.06, s * 0.06);
    p.setBrush(k_Frame);
    p.drawEllipse(QPointF(s * 0.5, s * 0.64), s * 0.06, s * 0.06);
}

void Draw(QPainter &p, TToolPicture picture, double s)
{
    // There is no default, so a compiler can warn when a new picture lacks a case.
    switch (picture) {
    case TToolPicture::Import:
        // The arrow is white and needs the disc beneath it.
        TImageCollection::PaintDisc(p, s, k_Green);
        VerticalArrow(p, s, 1);
        break;
    case TToolPicture::FolderUp:
        TImageCollection::PaintDisc(p, s, k_Green);
        VerticalArrow(p, s, -1);
        break;
    case TToolPicture::Safes:
        Safe(p, s);
        break;
    case TToolPicture::PanelLeft:
        Panes(p, s, true, false);
        break;
    case TToolPicture::PanelRight:
        Panes(p, s, false, true);
        break;
    case TToolPicture::PanelBoth:
        Panes(p, s, true, true);
        break;
    case TToolPicture::Viewer:
        Viewer(p, s);
        break;
    case TToolPicture::FilterProduct:
        Palette(p, s);
        break;
    case TToolPicture::Category:
        Tag(p, s);
        break;
    case TToolPicture::Encrypt:
        Padlock(p, s);
        break;
    case TToolPicture::RotateLeft:
        RotateArrow(p, s, false);
        break;
    case TToolPicture::RotateRight:
        RotateArrow(p, s, true);
        break;
    case TToolPicture::Help:
        // The empty source rectangle stands for the whole glyph.
        p.drawPixmap(QRectF(0, 0, s, s), TImageCollection::DrawGlyph(TImageCollection::glQuestion, int(s)), QRectF());
        break;
    }
}

// Draws a picture at the size a button asks for, once per size and mode:
// a start paints each picture at one size only.
class TDrawnIconEngine : public QIconEngine
{
public:
    explicit TDrawnIconEngine(TToolPicture picture) : m_picture(picture) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The device's scale is passed on so that a 16 pixel button on a screen with scale 2 gets
        // a 32 pixel drawing instead of an enlarged one.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        // The shorter side counts, in device pixels: 24 by 20 at scale 1.5 gives 30. The minimum
        // of 1 keeps an empty size from producing a null pixmap.
        const int edge = std::max(1, static_cast<int>(std::lround(std::min(size.width(), size.height()) * scale)));
        const bool disabled = mode == QIcon::Disabled;
        // A new key inserts a null pixmap, which marks it as not yet drawn. The reference stays
        // valid because Render does not touch the cache. Active and selected share the normal
        // picture.
        QPixmap &cached = m_cache[qMakePair(edge, disabled)];
        if (cached.isNull()) {
            cached = Render(edge);
            if (disabled) {
                QStyleOption option;
                option.palette = QApplication::palette();
                // The style derives the disabled look from the normal picture, using the palette
                // in the option.
                cached = QApplication::style()->generatedIconPixmap(QIcon::Disabled, cached, &option);
            }
            cached.setDevicePixelRatio(scale);
        }
        return cached;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int edge = std::min(size.width(), size.height());
        return QSize(edge, edge);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        // Only a hint; scaledPixmap draws other sizes as well.
        return {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48)};
    }

    // A copy starts with an empty cache and draws again on demand.
    QIconEngine *clone() const override { return new TDrawnIconEngine(m_picture); }
    QString key() const override { return QStringLiteral("KorvaneToolPicture"); }

private:
    QPixmap Render(int edge) const
    {
        QPixmap pixmap(edge, edge);
        // A new pixmap has undefined contents, so it has to be cleared first.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        Draw(painter, m_picture, edge);
        return pixmap;
    }

    TToolPicture m_picture;
    QHash<QPair<int, bool>, QPixmap> m_cache;
};

} // namespace

QIcon ToolPicture(TToolPicture picture)
{
    // The icon takes ownership of the engine, and nothing is drawn until a size is asked for.
    return QIcon(new TDrawnIconEngine(picture));
}

} // namespace korvane
