#pragma once

#include <QList>
#include <QRect>

namespace korvane {

// Where a restored window goes when the screens have changed since its
// rectangle was stored (a monitor unplugged, a smaller resolution).
namespace WindowPlacement {

// How much of a window's caption must be on a screen for the user to grab it.
inline constexpr int k_MinVisible = 40;

// The rectangle as it is when the user can reach its caption on one of the
// screens (their available areas; the first is the primary one); otherwise
// the same size, shrunk to fit, centred on the first screen. Without screens
// the rectangle stays as it is.
QRect OnScreen(const QRect &rect, const QList<QRect> &screens);

} // namespace WindowPlacement
} // namespace korvane
