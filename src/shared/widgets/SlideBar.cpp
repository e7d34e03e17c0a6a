/*
 * Paints a slider and turns input into an integer value, drawing it either from 16 x 16 pictures
 * built in memory or from plain lines, as m_defaultDrawing chooses. Mouse, wheel, key and timer
 * steps end in SetPositionByUser, which raises m_byUser around SetPosition, where the range check,
 * signals, hint and repaint happen. The thumb's geometry is cached: mode, style and size changes
 * run ComputeThumbMetrics and then ComputeThumbRect, and painting and release handling read
 * m_thumbRect. Colour, alpha and focus changes have to run ComputeTint, because the picture mode
 * paints the ready-made m_tintedThumb.
 */
#include "shared/widgets/SlideBar.h"

#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace korvane {

namespace {

// Ties go to the even neighbour, as everywhere in the slider's arithmetic.
int RoundEven(double value)
{
    // nearbyint follows the current floating-point rounding mode, which by default rounds to
    // nearest with ties to even: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(value));
}

QImage NewPicture()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it must be cleared before anything is drawn with
    // blending.
    image.fill(Qt::transparent);
    return image;
}

// The slider's pictures are the project's own drawings, all 16 x 16 with an
// alpha channel; the "1" set (bar-2 thumb style) has a deeper groove.
QImage DrawPicture(const char *name, bool set1)
{
    QImage image = NewPicture();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // As a QByteArray the name is compared by content. A name that matches no branch leaves the
    // picture fully transparent.
    const QByteArray n(name);
    const int grooveTop = set1 ? 6 : 7;
    const int grooveHeight = set1 ? 4 : 3;
    const QColor dark(0x70, 0x70, 0x78);
    const QColor light(0xf4, 0xf4, 0xf8);
    // Both column bounds are inclusive, hence the + 1 in the width: groove(0, 15) fills all 16
    // columns, so middle pieces placed side by side join without a gap.
    auto groove = [&](int left, int right) {
        QLinearGradient g(0, grooveTop, 0, grooveTop + grooveHeight);
        g.setColorAt(0, dark);
        g.setColorAt(1, light);
        p.fillRect(QRect(left, grooveTop, right - left + 1, grooveHeight), g);
        p.setPen(QColor(0x50, 0x50, 0x58, 160));
        p.drawLine(left, grooveTop, right, grooveTop);
    };
    if (n == "PNG_BGNPIC") {
        groove(0, 15);
    } else if (n == "PNG_BGNDLEFT") {
        groove(6, 15);
        p.setBrush(dark);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(4, grooveTop, grooveHeight, grooveHeight));
    } else if (n == "PNG_BGNDRIGHT") {
        groove(0, 9);
        p.setBrush(light);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(12 - grooveHeight, grooveTop, grooveHeight, grooveHeight));
    } else if (n == "PNG_TCKPIC") {
        p.setPen(QColor(0x60, 0x60, 0x68));
        p.drawLine(QPointF(8, 2), QPointF(8, 4));
        p.drawLine(QPointF(8, 12), QPointF(8, 14));
    } else if (n == "PNG_ZEROTICK") {
        p.setPen(QPen(QColor(0x20, 0x20, 0x28), 1.5));
        p.drawLine(QPointF(8, 1), QPointF(8, 5));
        p.drawLine(QPointF(8, 11), QPointF(8, 15));
    } else if (n == "PNG_DIVPIC") {
        QPolygonF mark;
        mark << QPointF(8, 2) << QPointF(11, 8) << QPointF(8, 14) << QPointF(5, 8);
        p.setPen(QColor(0x00, 0x60, 0x00));
        p.setBrush(QColor(0x30, 0xa0, 0x30));
        p.drawPolygon(mark);
    } else if (n == "PNG_RESPIC") {
        p.setPen(QPen(QColor(0x00, 0x70, 0x00), 1.6, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // This one starts at twelve o'clock, where the arrow head sits, and runs through 270
        // degrees to three o'clock.
        p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
        QPolygonF head;
        head << QPointF(8, 1) << QPointF(11, 3) << QPointF(8, 5.5);
        p.setBrush(QColor(0x00, 0x70, 0x00));
        p.drawPolygon(head);
    } else if (n == "PNG_PLUSMINUS") {
        p.setPen(QPen(QColor(0x30, 0x30, 0x38), 1.4));
        p.drawLine(QPointF(5, 4), QPointF(11, 4)); // plus, upper half
        p.drawLine(QPointF(8, 1), QPointF(8, 7));
        p.drawLine(QPointF(5, 12), QPointF(11, 12)); // minus, lower half
    } else if (n == "PNG_TMBPIC") {
        QLinearGradient g(0, 0, 0, 16);
        g.setColorAt(0, QColor(0xff, 0xff, 0xff));
        g.setColorAt(1, QColor(0xb8, 0xbc, 0xc8));
        p.setBrush(g);
        p.setPen(QPen(QColor(0x50, 0x54, 0x60), 1));
        p.drawRoundedRect(QRectF(3.5, 1.5, 9, 13), 3, 3);
        p.setPen(QColor(0x80, 0x84, 0x90));
        p.drawLine(QPointF(6, 6), QPointF(10, 6));
        p.drawLine(QPointF(6, 8), QPointF(10, 8));
        p.drawLine(QPointF(6, 10), QPointF(10, 10));
    }
    return image;
}

// The line-drawn mode's thumbs: the mask is the picture's alpha.
QImage DrawThumbBitmap(TSlideBar::TThumbStyle style)
{
    using S = TSlideBar;
    // The style tests here compare enum order: the bars must stay first and the circles directly
    // after them, or a style gets the wrong shape and size.
    const bool bar = style <= S::tsBar4;
    QImage image(bar ? 9 : 13, bar ? 17 : 13, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill(0xd8, 0xd8, 0xd8);
    if (style == S::tsCircle1R)
        fill = QColor(0xe0, 0x40, 0x40);
    else if (style == S::tsCircle1G)
        fill = QColor(0x40, 0xb0, 0x40);
    else if (style == S::tsCircle1B)
        fill = QColor(0x40, 0x60, 0xe0);
    p.setBrush(fill);
    p.setPen(QColor(0x40, 0x40, 0x40));
    // The half-pixel inset keeps the one-pixel outline, which is centred on the path, inside the
    // image instead of cutting it at the border.
    const QRectF r = QRectF(image.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (bar) {
        // The corner radius grows with the enum value, from 1 for tsBar1 to 4 for tsBar4.
        p.drawRoundedRect(r, 1 + style, 1 + style);
    } else if (style <= S::tsCircle1B) {
        p.drawEllipse(r);
    } else if (style == S::tsSquare1) {
        p.drawRect(r.adjusted(1, 1, -1, -1));
    } else {
        QPolygonF diamond;
        diamond << QPointF(r.center().x(), r.top()) << QPointF(r.right(), r.center().y())
                << QPointF(r.center().x(), r.bottom()) << QPointF(r.left(), r.center().y());
        p.drawPolygon(diamond);
    }
    return image;
}

} // namespace

TSlideBar::TSlideBar(QWidget *parent, bool importerBuild) : QWidget(parent), m_importerBuild(importerBuild)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // With minimum and maximum equal, ComputeThumbRect returns early, so in this build the thumb
    // rectangle stays empty until a real range is set.
    if (importerBuild) {
        m_min = m_max = m_position = m_divider = m_divider2 = 0;
        m_ticks = false;
        m_drawResetIcon = false;
    } else {
        resize(width(), 16);
    }
    m_thumbStyle = tsBar1;
    SetThumbStyle(tsBar2);
    SetHandCursor(true);
}

TSlideBar::~TSlideBar() = default;

// ---------------------------------------------------------------- values

void TSlideBar::SetMin(int value)
{
    // The position and the dividers are not adjusted to the new range and no signal is sent.
    // ComputeThumbRect clamps where the thumb is drawn, and DividerActive checks the dividers
    // against the range at each use.
    m_min = value;
    ComputeThumbRect();
    update();
}

void TSlideBar::SetMax(int value)
{
    m_max = value;
    ComputeThumbRect();
    update();
}

void TSlideBar::SetPosition(int value)
{
    // A value outside the range is dropped, not clamped, and an unchanged value sends no signal;
    // the hint and the repaint below still happen in both cases. The new value is stored before
    // Change goes out, so a slot reads it from Position(), while ThumbRect() still gives the old
    // place until the metrics are recomputed below.
    if (value >= m_min && value <= m_max && value != m_position) {
        m_position = value;
        emit Change();
        if (m_importerBuild)
            emit ChangeEx(m_byUser);
    }
    ComputeThumbMetrics();
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    // Over the reset zone or a plus/minus button the hint describes that control, so a value
    // change, such as one from the repeat timer, must not overwrite it.
    if (!InResetZone(pointer.x()) && PlusMinusAt(pointer.x(), pointer.y()) == 0)
        SetHintText(m_hintPosition.isEmpty() ? QString::number(m_position) : m_hintPosition);
    repaint();
}

void TSlideBar::SetPositionByUser(int value)
{
    // The flag stays up while the signals run, so a slot that calls SetPosition from inside Change
    // is also reported by ChangeEx as a user's change.
    m_byUser = true;
    SetPosition(value);
    m_byUser = false;
}

void TSlideBar::StepBy(int delta)
{
    // A step past either end is ignored by SetPosition: with a maximum of 10, a step of +1 from 10
    // asks for 11 and changes nothing.
    SetPositionByUser(m_position + delta);
}

void TSlideBar::SetDivider(int value)
{
    // The value is checked against the range in force now, and one outside it is replaced by
    // k_NoDivider and not remembered. Set the minimum and maximum first. Clearing the divider this
    // way sends no Change.
    if (value < m_min || value > m_max) {
        m_divider = k_NoDivider;
    } else {
        m_divider = value;
        emit Change();
    }
    update();
}

void TSlideBar::SetDivider2(int value)
{
    // Here Change is sent in either case, also when the value falls outside the range and the
    // divider is cleared.
    m_divider2 = value < m_min || value > m_max ? k_NoDivider : value;
    emit Change();
    update();
}

bool TSlideBar::DividerActive(int divider) const
{
    // A divider equal to the position counts as inactive, since there is nothing to return to: at
    // 5 with the divider at 5, the mark, the reset icon and the reset zone all disappear together.
    // k_NoDivider fails the range test as long as the minimum lies above it.
    return divider >= m_min && divider <= m_max && divider != m_position;
}

void TSlideBar::SetThumbStyle(TThumbStyle style)
{
    // The null test lets the first call through even if the style is already the current one;
    // otherwise the pictures would never be loaded.
    if (style == m_thumbStyle && !m_thumbPic.isNull())
        return;
    m_thumbStyle = style;
    m_thumbBitmap = DrawThumbBitmap(style);
    // This redraws the tick and plus/minus pictures too, so pictures given through SetTickPicture
    // or SetPlusMinusPicture are lost on a style change and have to be set again afterwards.
    LoadPictures();
    ComputeThumbMetrics();
    update();
}

void TSlideBar::SetBgndMode(TSlideBgndMode mode)
{
    m_bgndMode = mode;
    update();
}

void TSlideBar::SetDefaultDrawing(bool on)
{
    m_defaultDrawing = on;
    // The two modes use thumbs of different sizes, 16 x 16 for the picture and 9 x 17 or 13 x 13
    // for the bitmap, so the cached metrics must follow the switch.
    ComputeThumbMetrics();
    update();
}

void TSlideBar::SetTicks(bool on)
{
    m_ticks = on;
    update();
}

void TSlideBar::SetPlusMinus(bool on)
{
    m_plusMinus = on;
    update();
}

void TSlideBar::SetThumbZoom(bool on)
{
    m_thumbZoom = on;
    update();
}

void TSlideBar::SetDrawResetIcon(bool on)
{
    m_drawResetIcon = on;
    update();
}

void TSlideBar::SetHandCursor(bool on)
{
    if (on)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void TSlideBar::SetStyle(TBarStyle style)
{
    m_style = style;
    update();
}

void TSlideBar::SetThickness(int value)
{
    // A thickness outside 1 to 5 leaves the current one in place; it is not clamped.
    if (value < 1 || value > 5)
        return;
    m_thickness = value;
    update();
}

void TSlideBar::SetThumbColor(const QColor &color)
{
    m_thumbColor = color;
    ComputeTint();
    update();
}

void TSlideBar::SetGlobalColor(const QColor &color)
{
    m_globalColor = color;
    ComputeTint();
    update();
}

void TSlideBar::SetAlphaBlendValue(int value)
{
    m_alpha = std::clamp(value, 0, 255);
    ComputeTint();
    update();
}

void TSlideBar::SetAutoRotateIcons(bool on)
{
    m_autoRotateIcons = on;
    ComputeTint();
    update();
}

void TSlideBar::SetPlusMinusPicture(const QImage &picture)
{
    m_plusMinusPic = picture;
    update();
}

void TSlideBar::SetTickPicture(const QImage &picture)
{
    m_tickPic = picture;
    update();
}

// ---------------------------------------------------------------- geometry

void TSlideBar::LoadPictures()
{
    const bool set1 = m_thumbStyle == tsBar2;
    m_divPic = DrawPicture("PNG_DIVPIC", set1);
    m_resPic = DrawPicture("PNG_RESPIC", set1);
    m_tickPic = DrawPicture("PNG_TCKPIC", set1);
    m_zeroTickPic = DrawPicture("PNG_ZEROTICK", set1);
    m_bgndPic = DrawPicture("PNG_BGNPIC", set1);
    m_bgndLeft = DrawPicture("PNG_BGNDLEFT", set1);
    m_bgndRight = DrawPicture("PNG_BGNDRIGHT", set1);
    m_plusMinusPic = DrawPicture("PNG_PLUSMINUS", set1);
    m_thumbPic = DrawPicture("PNG_TMBPIC", false);
    // The tinted thumb is derived from m_thumbPic, so it has to be rebuilt after that picture is
    // replaced.
    ComputeTint();
}

void TSlideBar::ComputeTint()
{
    if (m_thumbPic.isNull())
        return;
    const QColor c = m_thumbColor.isValid() ? m_thumbColor : m_globalColor;
    // The focus state is baked into the image: without focus the thumb is darkened by a tenth. The
    // focus handlers therefore have to call this method, as a repaint alone would show the old
    // brightness.
    const double k = hasFocus() ? 1.0 : 0.9;
    const double r = k * c.red() / 255.0, g = k * c.green() / 255.0, b = k * c.blue() / 255.0;
    const double a = m_alpha / 255.0;
    // Tinting works on a copy, so m_thumbPic keeps its colours and repeated calls do not darken
    // the thumb further.
    QImage tinted = m_thumbPic.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < tinted.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(tinted.scanLine(y));
        for (int x = 0; x < tinted.width(); ++x) {
            const QRgb px = line[x];
            // Pixels are premultiplied, so alpha scales the colour channels as well. Each factor
            // is at most 1, which keeps every channel no larger than its pixel's alpha. With a
            // white tint, full alpha and no focus, a red of 200 becomes 200 * 0.9 = 180.
            line[x] = qRgba(RoundEven(qRed(px) * r * a), RoundEven(qGreen(px) * g * a), RoundEven(qBlue(px) * b * a),
                            RoundEven(qAlpha(px) * a));
        }
    }
    // A quarter turn followed by a left-right mirror swaps the x and y axes, so the picture's top
    // left corner stays at the top left.
    if (m_orientation == orVertical && m_autoRotateIcons)
        tinted = tinted.transformed(QTransform().rotate(90)).mirrored(true, false);
    m_tintedThumb = tinted;
}

void TSlideBar::ComputeThumbMetrics()
{
    // The thumb is measured from the image that the current mode draws. The halves are whole
    // numbers: a bitmap 9 wide gives 4 and one 17 high gives 8.
    const QImage &source = !m_defaultDrawing && !m_thumbPic.isNull() ? m_thumbPic : m_thumbBitmap;
    m_thumbW = source.isNull() ? 16 : source.width();
    m_thumbH = source.isNull() ? 16 : source.height();
    m_halfW = m_thumbW / 2;
    m_halfH = m_thumbH / 2;
    ComputeThumbRect();
}

void TSlideBar::ComputeThumbRect()
{
    // An empty range would divide by zero below, so the previous rectangle is kept.
    if (m_max == m_min)
        return;
    const double span = m_max - m_min;
    int left, top;
    if (m_orientation == orHorizontal) {
        const int t = TrackEnd();
        // With a width of 118 and the 16-pixel thumb, the track ends at 100 and the left edge can
        // travel 100 - 8 = 92 pixels. At position 4 in 1 to 10 that is 3 * 92 / 9 = 30.67, so 31.
        // The inner max keeps the upper bound from dropping below 0 in a narrow control, where
        // std::clamp would be undefined.
        left = std::clamp(RoundEven((m_position - m_min) * (t - m_halfW) / span), 0, std::max(0, t - m_halfW));
        top = (height() - m_thumbH) / 2;
    } else {
        const int d = height() - m_thumbH;
        // Vertically the maximum is at the top, so the distance is subtracted. With 100 pixels of
        // travel, 3 in 0 to 10 gives 100 - 30 = 70.
        top = std::clamp(d - RoundEven((m_position - m_min) * d / span), 0, std::max(0, d));
        left = (width() - m_halfW) / 2;
    }
    // The rectangle is m_halfW columns wide and the full thumb height. QRect takes inclusive
    // corners, hence the - 1 on both.
    m_thumbRect = QRect(QPoint(left, top), QPoint(left + m_halfW - 1, top + m_thumbH - 1));
}

int TSlideBar::PointToPosition(int x, int y) const
{
    // t is the fraction of the range at the point. Horizontally, a width of 118 and m_halfW of 8
    // make x = 50 give 44 / 88 = 0.5; in 1 to 10 that is 4.5, which rounds to 4, so the result is
    // 5. Vertically the fraction grows towards the top.
    double t;
    if (m_orientation == orHorizontal)
        t = static_cast<double>(x - m_halfW + 2) / (width() - 2 * m_halfW - 14);
    else
        t = static_cast<double>(height() - y - m_halfH + 1) / (height() - 2 * m_halfH + 2);
    // At a size where the divisor is zero, 0 / 0 gives NaN, which clamp cannot order. Any other
    // numerator gives an infinity, which the clamp turns into 0 or 1.
    if (std::isnan(t))
        t = 0;
    t = std::clamp(t, 0.0, 1.0);
    // The max guards against a minimum above the maximum; the result is then the minimum.
    return std::clamp(RoundEven((m_max - m_min) * t) + m_min, m_min, std::max(m_min, m_max));
}

bool TSlideBar::InResetZone(int x) const
{
    // The zone is the last seven columns, 111 to 117 at a width of 118, and exists only while the
    // first divider is active. The height is not looked at.
    return x >= width() - 7 && x <= width() - 1 && DividerActive(m_divider);
}

int TSlideBar::PlusMinusAt(int x, int y) const
{
    if (m_defaultDrawing || !m_plusMinus || m_plusMinusPic.isNull())
        return 0;
    if (m_orientation == orHorizontal) {
        // At a width of 118 the buttons cover columns 102 to 107, starting two pixels past
        // TrackEnd(), where PaintPictures puts their picture. The upper half steps up and the
        // lower half down.
        if (x >= width() - 16 && x < width() - 10)
            return y < height() / 2 ? 1 : -1;
    } else if (y >= height() - 16 && y < height() - 10) {
        return x < width() / 2 ? 1 : -1;
    }
    return 0;
}

void TSlideBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The shape decides the orientation, a square counting as horizontal, so a value given to
    // SetOrientation lasts only until the next resize. The metrics below depend on it and must
    // come after.
    m_orientation = width() >= height() ? orHorizontal : orVertical;
    ComputeThumbMetrics();
}

std::vector<TSlideBar::TBgndPiece> TSlideBar::BackgroundPieces() const
{
    std::vector<TBgndPiece> pieces;
    const int w = m_bgndPic.width(), h = m_bgndPic.height();
    switch (m_bgndMode) {
    case sbCentered:
        pieces.push_back({TBgndPiece::pkWhole, QRect((width() - w) / 2, (height() - h) / 2, w, h)});
        break;
    case sbStretch:
        pieces.push_back({TBgndPiece::pkWhole, rect()});
        break;
    case sbTile:
        if (w <= 0 || h <= 0) {
            pieces.push_back({TBgndPiece::pkWhole, rect()});
            break;
        }
        // The extra column and row cover the remainder of the integer division: at a width of 118
        // with 16-pixel tiles, columns 0 to 8 reach 144.
        for (int col = 0; col <= width() / w + 1; ++col)
            for (int row = 0; row <= height() / h + 1; ++row)
                pieces.push_back({TBgndPiece::pkMiddle, QRect(col * w, row * h, w, h)});
        break;
    case sbCenterTiled:
        if (m_orientation == orHorizontal) {
            const int t = TrackEnd();
            pieces.push_back({TBgndPiece::pkLeft,
                              QRect(0, (height() - m_bgndLeft.height()) / 2, m_bgndLeft.width(), m_bgndLeft.height())});
            const int rightX = t - m_bgndRight.width();
            pieces.push_back({TBgndPiece::pkRight, QRect(rightX, (height() - m_bgndRight.height()) / 2,
                                                         m_bgndRight.width(), m_bgndRight.height())});
            int x = m_bgndLeft.width();
            if (w > 0) {
                // Whole pieces are laid while they fit before the right end piece, and the rest is
                // filled by a partial one. At a width of 118 the right piece starts at 84, so
                // whole pieces go to 16, 32, 48 and 64, and a partial one of 4 columns to 80.
                for (; x + w <= rightX; x += w)
                    pieces.push_back({TBgndPiece::pkMiddle, QRect(x, (height() - h) / 2, w, h)});
                if (rightX > x)
                    pieces.push_back({TBgndPiece::pkPartial, QRect(x, (height() - h) / 2, rightX - x, h)});
            }
        } else {
            pieces.push_back({TBgndPiece::pkLeft,
                              QRect((width() - m_bgndLeft.width()) / 2, 0, m_bgndLeft.width(), m_bgndLeft.height())});
            const int bottomY = height() - m_bgndRight.height();
            pieces.push_back({TBgndPiece::pkRight, QRect((width() - m_bgndRight.width()) / 2, bottomY,
                                                         m_bgndRight.width(), m_bgndRight.height())});
            // Vertically one row is left free between pieces, and a remainder too small for a
            // whole piece stays unpainted.
            if (h > 0)
                for (int y = m_bgndLeft.height() + 1; y + h <= bottomY - 1; y += h + 1)
                    pieces.push_back({TBgndPiece::pkMiddle, QRect((width() - w) / 2, y, w, h)});
        }
        break;
    }
    return pieces;
}

// ---------------------------------------------------------------- painting

void TSlideBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_defaultDrawing)
        PaintLines(painter);
    else
        PaintPictures(painter);
}

void TSlideBar::PaintPictures(QPainter &painter)
{
    // Without a parent widget nothing is painted in this mode, not even the background.
    if (!parentWidget())
        return;
    const bool vertical = m_orientation == orVertical;
    for (const TBgndPiece &piece : BackgroundPieces()) {
        switch (piece.Kind) {
        case TBgndPiece::pkLeft:
            painter.drawImage(piece.Rect.topLeft(), m_bgndLeft);
            break;
        case TBgndPiece::pkRight:
            painter.drawImage(piece.Rect.topLeft(), m_bgndRight);
            break;
        case TBgndPiece::pkPartial:
            // The leading columns of one more middle piece, blended by its alpha.
            painter.drawImage(piece.Rect.topLeft(), m_bgndPic, QRect(0, 0, piece.Rect.width(), m_bgndPic.height()));
            break;
        case TBgndPiece::pkMiddle:
            painter.drawImage(piece.Rect.topLeft(), m_bgndPic);
            break;
        case TBgndPiece::pkWhole:
            painter.drawImage(piece.Rect, m_bgndPic);
            break;
        }
    }
    // Later drawing covers earlier: marks go over the background, then the buttons and the reset
    // icon, and the thumb comes last so that it stays on top.
    PaintTicksAndDividers(painter, true);
    if (m_plusMinus && m_hot && !m_plusMinusPic.isNull()) {
        const QPoint at = vertical ? QPoint((width() - m_plusMinusPic.width()) / 2, height() - m_plusMinusPic.height())
                                   : QPoint(TrackEnd() + 2, (height() - m_plusMinusPic.height()) / 2);
        painter.drawImage(at, m_plusMinusPic);
    }
    if (DividerActive(m_divider) && !m_resPic.isNull()) {
        if (!vertical && m_drawResetIcon)
            painter.drawImage(QPoint(width() - 17, (height() - m_resPic.height()) / 2), m_resPic);
        else if (vertical)
            painter.drawImage(QPoint((width() - m_resPic.width()) / 2, height() - m_resPic.height()), m_resPic);
    }
    if (m_tintedThumb.isNull())
        return;
    QRect r = m_thumbRect;
    // The rectangle grows with the value. With m_halfW and m_halfH both 8, s is 4 - 4 = 0 at the
    // minimum and 4 - 8 = -4 at the maximum, and a negative s widens every side by that much.
    // Without zoom only the left edge of the result is used, so the thumb is then shifted rather
    // than scaled.
    if (m_min < m_max) {
        int s = (r.right() - r.left() + 1) / 2;
        const double f = static_cast<double>(m_position - m_min) / (m_max - m_min);
        s -= RoundEven(m_halfH / 2.0 * (1 - f) + m_halfH * f);
        r.adjust(s, s, -s, -s);
    }
    if (m_thumbZoom)
        painter.drawImage(r, m_tintedThumb);
    else
        painter.drawImage(QPoint(r.left(), (height() - m_tintedThumb.height()) / 2), m_tintedThumb);
}

void TSlideBar::PaintTicksAndDividers(QPainter &painter, bool pictures)
{
    const bool vertical = m_orientation == orVertical;
    const QColor light = m_style == bsRaised ? m_lineColor : m_lineColorShadow;
    const QColor shadow = m_style == bsRaised ? m_lineColorShadow : m_lineColor;
    if (m_ticks && m_max >= m_min) {
        const double step =
            m_max == m_min ? 0.0
                           : static_cast<double>(vertical ? height() - m_thumbH : width() - m_thumbW) / (m_max - m_min);
        // One tick is drawn for each integer in the range, so the cost of a repaint grows with the
        // range. The tick at the maximum is placed from the control's edge instead of from step,
        // so truncation cannot move it.
        for (int i = m_min; i <= m_max; ++i) {
            int at;
            if (!vertical)
                at = i == m_max ? width() + m_halfW - m_thumbW - 1 : m_halfW + static_cast<int>(step * (i - m_min));
            else
                at = i == m_max ? m_halfH : (height() + m_halfH - m_thumbH) - static_cast<int>(step * (i - m_min)) - 1;
            if (pictures) {
                // The zero tick marks the value 0 itself, not the start of the range, and appears
                // only if the range contains 0.
                const QImage &tick = i == 0 ? m_zeroTickPic : m_tickPic;
                if (tick.isNull())
                    continue;
                if (!vertical)
                    painter.drawImage(QPoint(at - tick.width() / 2, (height() - tick.height()) / 2), tick);
                else
                    painter.drawImage(QPoint((width() - tick.width()) / 2, at - tick.height() / 2), tick);
            } else if (!vertical) {
                const int y = height() / 2 - m_thickness / 2 - 4;
                painter.setPen(QPen(light, 1));
                painter.drawLine(at, y - 2, at, y);
                painter.setPen(QPen(shadow, 1));
                painter.drawLine(at + 1, y - 2, at + 1, y);
            } else {
                const int x = width() / 2 - m_thickness / 2 - 4;
                painter.setPen(QPen(light, 1));
                painter.drawLine(x - 2, at, x, at);
                painter.setPen(QPen(shadow, 1));
                painter.drawLine(x - 2, at + 1, x, at + 1);
            }
        }
    }
    // The ticks cope with a single-value range by using a step of 0, but the divider positions
    // divide by the span.
    if (m_max == m_min)
        return;
    const double span = m_max - m_min;
    for (int which = 0; which < 2; ++which) {
        const int value = which == 0 ? m_divider : m_divider2;
        if (!DividerActive(value))
            continue;
        int y = 0;
        if (vertical)
            y = value == m_max
                    ? m_halfH
                    : (height() + m_halfH - m_thumbH) - RoundEven((height() - m_thumbH) / span * (value - m_min)) - 1;
        if (pictures) {
            if (m_divPic.isNull())
                continue;
            if (!vertical) {
                const int x = std::clamp(RoundEven((TrackEnd() - m_thumbW) / span * (value - m_min)), 0,
                                         std::max(0, TrackEnd() - m_halfW));
                painter.drawImage(QPoint(x, (height() - m_divPic.height()) / 2), m_divPic);
            } else {
                painter.drawImage(QPoint((width() - m_divPic.width()) / 2, y - m_divPic.height() / 2), m_divPic);
            }
        } else {
            // The first divider is drawn larger, so the two can be told apart in the line mode,
            // where both share one colour.
            const int radius = which == 0 ? 2 : 1;
            const QColor pen = isEnabled() ? m_dividerColor : m_dividerColorDisabled;
            QPoint centre;
            if (!vertical)
                centre =
                    QPoint(value == m_max ? TrackEnd() - 1
                                          : m_halfW + RoundEven((width() - m_thumbW - 16) / span * (value - m_min)),
                           height() / 2);
            else
                centre = QPoint(width() / 2, y);
            painter.setPen(pen);
            painter.setBrush(isEnabled() ? QColor(Qt::white) : pen);
            painter.drawEllipse(centre, radius, radius);
            if (isEnabled() && !vertical) {
                painter.setPen(Qt::black);
                painter.drawLine(centre.x(), centre.y() - m_thickness - 1, centre.x(), centre.y() + m_thickness + 1);
            }
            // The painter keeps its brush between calls, so it is cleared to stop later shapes
            // from being filled.
            painter.setBrush(Qt::NoBrush);
        }
    }
}

void TSlideBar::PaintLines(QPainter &painter)
{
    const bool vertical = m_orientation == orVertical;
    // The light colour goes on the top and left edges and the shadow on the bottom and right.
    // Swapping the two is all that makes the groove look lowered instead of raised.
    const QColor light = m_style == bsRaised ? m_lineColor : m_lineColorShadow;
    const QColor shadow = m_style == bsRaised ? m_lineColorShadow : m_lineColor;
    // The inner area comes out exactly m_thickness pixels across. In a horizontal control 16 high,
    // a thickness of 1 gives rows 7 to 9 with one inside the border, and 2 gives rows 6 to 9 with
    // two inside.
    QRect track;
    if (!vertical)
        track = QRect(QPoint(m_halfW, height() / 2 - m_thickness / 2 - 1),
                      QPoint(width() + m_halfW - m_thumbW, height() / 2 + m_thickness - m_thickness / 2));
    else
        track = QRect(QPoint(width() / 2 - m_thickness / 2 - 1, m_halfH),
                      QPoint(width() / 2 + m_thickness - m_thickness / 2, height() + m_halfH - m_thumbH));
    painter.fillRect(track.adjusted(1, 1, -1, -1), hasFocus() ? m_activeColor : m_inactiveColor);
    painter.setPen(light);
    painter.drawLine(track.topLeft(), track.topRight());
    painter.drawLine(track.topLeft(), track.bottomLeft());
    painter.setPen(shadow);
    painter.drawLine(track.bottomLeft(), track.bottomRight());
    painter.drawLine(track.topRight(), track.bottomRight());
    if (m_drawResetIcon && DividerActive(m_divider)) {
        // A return arrow the size of the reset zone, its shadow first.
        const int x = width() - 7, y = height() - 7;
        const auto arrow = [&](int dx, int dy, const QColor &colour, bool shaft) {
            painter.setPen(colour);
            painter.drawLine(x + 5 + dx, y + dy, x + 5 + dx, y + 3 + dy);
            painter.drawLine(x + 5 + dx, y + 3 + dy, x + 1 + dx, y + 3 + dy);
            painter.drawLine(x + 1 + dx, y + 3 + dy, x + 3 + dx, y + 1 + dy);
            if (shaft)
                painter.drawLine(x + 1 + dx, y + 3 + dy, x + 3 + dx, y + 5 + dy);
        };
        arrow(0, 0, isEnabled() ? m_crossColorShadow : m_crossColorShadowDisabled, false);
        arrow(-1, -1, isEnabled() ? m_crossColor : m_crossColorDisabled, true);
    }
    PaintTicksAndDividers(painter, false);
    if (!m_thumbBitmap.isNull())
        painter.drawImage(m_thumbRect, m_thumbBitmap);
}

// ---------------------------------------------------------------- input

void TSlideBar::SetHintText(const QString &text)
{
    // This runs on each mouse move, so an unchanged text returns early instead of popping up the
    // same tooltip again.
    if (text == m_lastHint)
        return;
    m_lastHint = text;
    setToolTip(text);
    if (underMouse() && !text.isEmpty())
        QToolTip::showText(QCursor::pos(), text, this);
}

void TSlideBar::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const int x = event->position().toPoint().x();
    const int y = event->position().toPoint().y();
    // The order of the tests sets the precedence: reset zone, then buttons, then track. The first
    // two return before MouseDown is emitted and before a drag starts. The reset itself waits for
    // the release.
    if (event->button() == Qt::LeftButton && InResetZone(x)) {
        m_resetPressed = true;
        return;
    }
    if (event->button() == Qt::LeftButton) {
        if (const int direction = PlusMinusAt(x, y)) {
            // The press makes the first step at once; the timer adds further ones only if the
            // button stays down.
            StepBy(direction);
            StartRepeat(direction);
            return;
        }
    }
    if (x > TrackEnd())
        return;
    emit MouseDown(event->button(), event->modifiers(), x, y);
    m_dragging = true;
    // m_lastDrag is set to the pressed point, so the direct call of mouseMoveEvent would see no
    // movement. m_firstMove makes it take the value anyway, and a left click on the track jumps
    // there at once.
    m_firstMove = true;
    m_lastDrag = m_orientation == orVertical ? y : x;
    mouseMoveEvent(event);
    // The right button ends a drag and returns to the first divider, if there is one. It runs
    // after the move handling, so it has the last word when the left button is held as well.
    if (event->buttons() & Qt::RightButton) {
        m_dragging = false;
        if (m_divider != k_NoDivider)
            SetPositionByUser(m_divider);
    }
}

void TSlideBar::UpdateHint(const QPoint &pos)
{
    // The zones are tested in the same order as in mousePressEvent, so the hint names what a left
    // press would do.
    if (InResetZone(pos.x())) {
        setCursor(Qt::PointingHandCursor);
        SetHintText(m_hintReset);
    } else if (const int direction = PlusMinusAt(pos.x(), pos.y())) {
        setCursor(Qt::PointingHandCursor);
        if (m_orientation == orHorizontal)
            SetHintText(direction > 0 ? m_hintUp : m_hintDown);
    } else if (pos.x() < TrackEnd()) {
        setCursor(Qt::PointingHandCursor);
        SetHintText(m_hintPosition.isEmpty() ? QString::number(m_position) : m_hintPosition);
    } else {
        unsetCursor();
        SetHintText(QString());
    }
}

void TSlideBar::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (!m_hot && m_plusMinus) {
        m_hot = true;
        ComputeTint();
        update();
    }
    UpdateHint(pos);
    emit MouseMove(Qt::LeftButton, event->modifiers(), pos.x(), pos.y());
    if ((event->buttons() & Qt::LeftButton) && m_dragging) {
        const int along = m_orientation == orVertical ? pos.y() : pos.x();
        // Only movement along the slider counts; moving across it leaves the value alone. Beyond
        // the ends PointToPosition clamps, so a drag keeps holding the minimum or maximum.
        if (along != m_lastDrag || m_firstMove)
            SetPositionByUser(PointToPosition(pos.x(), pos.y()));
        m_lastDrag = along;
        m_firstMove = false;
    }
}

void TSlideBar::mouseReleaseEvent(QMouseEvent *event)
{
    // The timer goes first, before any early return, so no release can leave it stepping. Deleting
    // it also makes the next press start again at the slow interval.
    delete m_repeat;
    m_repeat = nullptr;
    const QPoint pos = event->position().toPoint();
    // A reset needs both the press and the release in the zone. Reset is emitted after the value
    // has changed, so its receivers see the divider's value as the position.
    if (m_resetPressed && InResetZone(pos.x())) {
        m_resetPressed = false;
        SetPositionByUser(m_divider);
        emit Reset();
        return;
    }
    if (PlusMinusAt(pos.x(), pos.y()) != 0 || pos.x() > TrackEnd())
        return;
    m_resetPressed = false;
    if (event->button() == Qt::LeftButton) {
        int value;
        // A drag takes the value under the pointer. Without one, as when the press began on a
        // button and ended over the track, the value moves a single step towards the pointer, or
        // not at all if it is exactly at the centre.
        if (m_dragging) {
            value = PointToPosition(pos.x(), pos.y());
        } else if (m_orientation == orHorizontal) {
            const int centre = m_thumbRect.left() + m_halfW;
            value = m_position + (pos.x() < centre ? -1 : (pos.x() > centre ? 1 : 0));
        } else {
            const int centre = m_thumbRect.top() + m_halfH;
            value = m_position + (pos.y() < centre ? 1 : (pos.y() > centre ? -1 : 0));
        }
        value = std::clamp(value, m_min, std::max(m_min, m_max));
        m_dragging = false;
        SetPositionByUser(value);
    }
    // This comes after the final value is set, so a receiver reading Position() gets the finished
    // result.
    emit MouseUp(event->button(), event->modifiers(), pos.x(), pos.y());
}

void TSlideBar::StartRepeat(int direction)
{
    if (!m_repeat) {
        m_repeat = new QTimer(this);
        m_repeat->setInterval(200);
        connect(m_repeat, &QTimer::timeout, this, &TSlideBar::RepeatTick);
    }
    // Restarting gives the new direction a full interval before its first repeated step.
    m_repeat->stop();
    m_repeatDirection = direction;
    m_repeat->start();
}

void TSlideBar::RepeatTick()
{
    const int next = m_position + m_repeatDirection;
    if (next < m_min || next > m_max)
        return; // keeps running without effect until the release
    StepBy(m_repeatDirection);
    // Each repeated step shortens the wait by 20 ms, from 200 down to 60, where it stays. The
    // pointer is tested again because StepBy runs the receivers' slots, and a release handled
    // there would have cleared it.
    if (m_repeat && m_repeat->interval() > 60)
        m_repeat->setInterval(m_repeat->interval() - 20);
}

void TSlideBar::keyPressEvent(QKeyEvent *event)
{
    // Keys pressed with one of these modifiers are swallowed without effect. The keypad modifier
    // is not among them, so the plus and minus of the keypad still step.
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
    case Qt::Key_Minus:
        if (m_position > m_min)
            StepBy(-1);
        break;
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Plus:
        if (m_position < m_max)
            StepBy(1);
        break;
    default:
        break;
    }
    // Enter and Escape stay here: they do not press the dialog's buttons.
    event->accept();
}

bool TSlideBar::focusNextPrevChild(bool)
{
    // Refusing the move keeps the focus here when Tab is pressed.
    return false;
}

bool TSlideBar::event(QEvent *event)
{
    // Accepting the override tells Qt that this widget wants the key itself, so it arrives as an
    // ordinary key press instead of triggering a shortcut.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    }
    // QWidget::event would treat Tab as a focus change, so it is handed straight to keyPressEvent,
    // which accepts it and does nothing.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

void TSlideBar::wheelEvent(QWheelEvent *event)
{
    // Accepting first keeps the wheel from scrolling a parent, even when the slider itself ignores
    // it. The enabling flag matters only in the importer build.
    event->accept();
    if (m_importerBuild && !m_enabledMouseWheel)
        return;
    // Some devices and modifier keys report the turn on the horizontal axis, so that is used when
    // the vertical one is zero. Only the sign counts: one event makes one step, however large the
    // turn.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    StepBy(delta >= 0 ? 1 : -1);
}

void TSlideBar::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    m_hot = true;
    // The brightness depends on the focus, so the thumb has to be tinted again before the repaint.
    ComputeTint();
    update();
}

void TSlideBar::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    ComputeTint();
    m_hot = false;
    update();
}

void TSlideBar::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (m_takeInputOnEnter)
        setFocus(Qt::MouseFocusReason);
    emit MouseEnter();
}

void TSlideBar::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // While the slider has the focus it stays hot, so the plus and minus picture remains visible
    // after the pointer has gone.
    if (!hasFocus()) {
        m_hot = false;
        ComputeTint();
        update();
    }
    emit MouseLeave();
}

} // namespace korvane
