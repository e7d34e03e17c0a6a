/*
 * Draws one-pixel lines and frames and fills rectangles with stepped gradients. A gradient asks
 * PercentOf where a row or column lies and MixColors for its colour, then draws one line there.
 * The functions keep no state of their own, but they leave the painter's pen changed.
 */
#include "shared/widgets/SpkGraphTools.h"

#include <QPainter>

#include <cmath>

namespace korvane {

void DrawLine(QPainter &painter, int x1, int y1, int x2, int y2, const QColor &color)
{
    painter.setPen(QPen(color, 1));
    painter.drawLine(x1, y1, x2, y2);
    // The end pixel is drawn separately, so the corners of a frame close whatever the line does
    // with its last point.
    painter.drawPoint(x2, y2);
}

void DrawFrame(QPainter &painter, int left, int top, int right, int bottom, const QColor &color)
{
    DrawLine(painter, left, top, right, top, color);
    DrawLine(painter, right, top, right, bottom, color);
    DrawLine(painter, right, bottom, left, bottom, color);
    DrawLine(painter, left, bottom, left, top, color);
}

void DrawRectFrame(QPainter &painter, const QRect &rect, const QColor &color)
{
    DrawFrame(painter, rect.left(), rect.top(), rect.right(), rect.bottom(), color);
}

QColor LightenColor(const QColor &color, int percent)
{
    const auto channel = [percent](int c) { return static_cast<int>(std::lround((255 - c) * percent / 100.0 + c)); };
    return QColor(channel(color.red()), channel(color.green()), channel(color.blue()));
}

QColor MixColors(const QColor &from, const QColor &to, int percent)
{
    const auto channel = [percent](int a, int b) {
        return static_cast<int>(std::lround((b - a) * percent / 100.0 + a));
    };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()));
}

int PercentOf(int min, int value, int max)
{
    if (min == max)
        return max;
    return static_cast<int>(std::lround((value - min) * 100.0 / (max - min)));
}

void FillVerticalGradient(QPainter &painter, const QRect &rect, const QColor &from, const QColor &to)
{
    // Both ends are included: five rows take 0, 25, 50, 75 and 100 percent.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        painter.setPen(MixColors(from, to, PercentOf(rect.top(), y, rect.bottom())));
        painter.drawLine(rect.left(), y, rect.right(), y);
    }
}

void FillHorizontalGradient(QPainter &painter, const QRect &rect, const QColor &from, const QColor &to)
{
    for (int x = rect.left(); x <= rect.right(); ++x) {
        painter.setPen(MixColors(from, to, PercentOf(rect.left(), x, rect.right())));
        painter.drawLine(x, rect.top(), x, rect.bottom());
    }
}

} // namespace korvane
