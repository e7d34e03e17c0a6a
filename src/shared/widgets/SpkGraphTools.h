#pragma once

#include <QColor>
#include <QRect>

class QPainter;

namespace korvane {

// Small drawing routines of the roll panel: lines that include their end
// point, frames, and gradients drawn one line per row or column so that the
// steps match the percentages exactly.
void DrawLine(QPainter &painter, int x1, int y1, int x2, int y2, const QColor &color);
void DrawFrame(QPainter &painter, int left, int top, int right, int bottom, const QColor &color);
void DrawRectFrame(QPainter &painter, const QRect &rect, const QColor &color);
// Each channel c becomes round((255 - c) * p / 100 + c).
QColor LightenColor(const QColor &color, int percent);
// Each channel becomes round((to - from) * p / 100 + from).
QColor MixColors(const QColor &from, const QColor &to, int percent);
// round((value - min) * 100 / (max - min)); max itself when min = max.
int PercentOf(int min, int value, int max);
// One horizontal line per row, from the top colour to the bottom colour.
void FillVerticalGradient(QPainter &painter, const QRect &rect, const QColor &from, const QColor &to);
// One vertical line per column, from the left colour to the right colour.
void FillHorizontalGradient(QPainter &painter, const QRect &rect, const QColor &from, const QColor &to);

} // namespace korvane
