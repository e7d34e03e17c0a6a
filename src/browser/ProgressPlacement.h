#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace korvane {

// Where the scan-progress window may stand: it always rests against the
// nearer of the two edges of its quarter of the work area, inside it.
namespace ProgressPlacement {

// The place for a window of this size proposed at this corner.
QPoint PullToEdge(QPoint proposed, QSize size, const QRect &workArea);
// Whether top-level windows of this windowing system can place themselves;
// where they cannot, the window lives inside the main window instead.
bool PlacesOwnWindows(const QString &platformName);

} // namespace ProgressPlacement
} // namespace korvane
