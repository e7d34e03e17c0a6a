/*
 * Counts how often each tone from 0 to 255 occurs per channel, then paints those counts as filled
 * curves. Count must run first, since Draw reads only the stored bins and total and paints a bare
 * background while the total is zero. One count can serve several draws in different sizes and
 * modes.
 */
#include "shared/Histogram.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace korvane {

void THistogram::Count(const QImage &picture)
{
    // Cleared before the null check, so a null picture also wipes the previous counts.
    for (auto &bins : m_bins)
        bins.fill(0);
    m_total = 0;
    if (picture.isNull())
        return;
    // Gives every pixel the 32-bit QRgb layout that the cast below relies on, whatever the source
    // format.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            ++m_bins[chRed][r];
            ++m_bins[chGreen][g];
            ++m_bins[chBlue][b];
            // Rec. 601 weights in integers: (77 + 150 + 29) / 256 = 1.
            ++m_bins[chLuma][(77 * r + 150 * g + 29 * b) >> 8];
        }
    }
    m_total = quint64(rgb.width()) * quint64(rgb.height());
}

void THistogram::Draw(QImage &target, TMode mode, const QColor &background) const
{
    if (target.isNull())
        return;
    target.fill(background);
    if (m_total == 0)
        return;
    // Both lists need names: the copy in channels only refers to their arrays, which live as long
    // as these variables.
    const std::initializer_list<TChannel> colour = {chRed, chGreen, chBlue};
    const std::initializer_list<TChannel> mono = {chLuma};
    const auto channels = mode == hmMonochrome ? mono : colour;
    // Starting at 1 avoids dividing by zero when all the counted pixels sit in tones 0 and 255.
    quint32 peak = 1;
    for (const TChannel channel : channels)
        peak = std::max(peak, *std::max_element(m_bins[channel].begin() + 1, m_bins[channel].end() - 1));

    const int width = target.width(), height = target.height();
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const TChannel channel : channels) {
        QPainterPath path(QPointF(0, height));
        for (int tone = 0; tone < 256; ++tone) {
            // Tones 0 and 255 can exceed the peak, so they are cut off: 1000 against a peak of 200
            // gives 5, drawn as 1.
            const double level = std::min(1.0, double(m_bins[channel][tone]) / peak);
            path.lineTo(QPointF(tone * (width - 1) / 255.0, height - level * (height - 1)));
        }
        path.lineTo(QPointF(width - 1, height));
        path.closeSubpath();
        QColor fill;
        switch (channel) {
        case chRed:
            fill = QColor(200, 40, 40);
            break;
        case chGreen:
            fill = QColor(40, 170, 40);
            break;
        case chBlue:
            fill = QColor(40, 70, 210);
            break;
        default:
            fill = QColor(90, 90, 90);
            break;
        }
        // See-through, so that where the channels overlap all of them show.
        if (mode != hmMonochrome)
            fill.setAlpha(130);
        painter.fillPath(path, fill);
    }
}

} // namespace korvane
