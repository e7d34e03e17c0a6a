/*
 * Hands the painting of a plain widget to a callback its owner sets, and draws preview pictures
 * where PlacePreview puts them, flipped as it says.
 */
#include "importer/widgets/PaintBox.h"

#include "importer/ExistsQuestion.h"

#include <QPainter>

namespace korvane {

void TPaintBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (OnPaint)
        OnPaint(painter);
}

void DrawPreview(QPainter &painter, const QImage &picture, QSize pixelSize, const QRect &box, int orientation)
{
    if (picture.isNull())
        return;
    const TPreviewPlacement placement = PlacePreview(picture.size(), pixelSize, box, orientation);
    if (placement.Rect.isEmpty())
        return;
    // mirrored() takes the horizontal flag first and makes a new image; an unflipped picture
    // shares its pixels instead.
    const QImage shown = placement.FlipVertical || placement.FlipHorizontal
                             ? picture.mirrored(placement.FlipHorizontal, placement.FlipVertical)
                             : picture;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(placement.Rect, shown);
}

} // namespace korvane
