#pragma once

#include <QColor>
#include <QImage>

#include <array>

namespace korvane {

// The tonal histogram of a picture, counted once and drawn into a bitmap of
// any size: the information frame's histogram panel. Needs no screen.
class THistogram
{
public:
    enum TChannel { chRed, chGreen, chBlue, chLuma, chCount };
    // What Draw paints: the three colour channels over each other, or the
    // brightness alone.
    enum TMode { hmColor = 1, hmMonochrome = 2 };

    // Counts every pixel of the picture (a null picture counts nothing).
    void Count(const QImage &picture);
    const std::array<quint32, 256> &Bins(TChannel channel) const { return m_bins[channel]; }
    quint64 Total() const { return m_total; }

    // Fills the target with the background and draws the counted histogram
    // over its whole area, one column per tone scaled to the target's width.
    // The peaks at pure black and pure white do not set the scale, so that a
    // clipped sky leaves the rest of the curve readable.
    void Draw(QImage &target, TMode mode, const QColor &background) const;

private:
    std::array<std::array<quint32, 256>, chCount> m_bins{};
    quint64 m_total = 0;
};

} // namespace korvane
