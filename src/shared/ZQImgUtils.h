#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;

namespace korvane {

// Small picture and file routines shared by the windows and the thumbnail
// makers. Plain functions; none keeps state between calls.

// The extension with its dot, in any case.
bool IsVideoFile(const QString &extension);

// A new empty file in the system's temporary folder; the caller deletes it.
// Empty when none could be made.
QString CreateTempFileName();

// Releases the picture's pixels and leaves it empty and usable.
void FreeBitmap(QImage *bitmap);

// Recolours the picture as a tint of the colour whose brightness follows each
// pixel's red channel; pure black pixels stay black.
void ShadeBitmap(QImage &bitmap, const QColor &color);
// A factor above 0 moves the colour towards white, 0 or below towards black.
QColor ShadeColor(const QColor &color, float factor);
// Each channel: round(c1 x weight + c2 x (1 - weight)), halves to even.
QColor BlendColors(const QColor &color1, const QColor &color2, float weight);

// Fills the rectangle with bands running through the colours in order, one
// line at a time (columns when horizontal, rows otherwise). Needs at least
// two colours; with fewer it draws nothing and answers false.
bool FillGradient(QPainter &painter, const QRect &rect, bool horizontal, const QList<QColor> &colors);

// JPEG and bitmap streams. A bitmap stream holds what a ".bmp" file holds.
QByteArray BitmapToJpegStream(const QImage &bitmap, int quality);
bool LoadBitmapFromJpegStream(const QByteArray &stream, QImage &bitmap);
bool ConvertBitmapStreamToJpeg(QByteArray &stream, int quality);
bool ConvertJpegStreamToBitmap(QByteArray &stream);
QByteArray BitmapToBitmapStream(const QImage &bitmap);

// Fits a width x height picture into the box with its proportions kept,
// enlarging as well as shrinking; with centre it is centred in the box, without
// it is placed at the origin. The margin is taken off every side.
QRect FitRect(int width, int height, const QRect &box, bool centre, int margin);
// The importer's variant: the centred form sits one pixel further left.
QRect ImporterFitRect(int width, int height, const QRect &box, bool centre, int margin);
QRect InsetRect(const QRect &rect, int amount);
// Where an inner picture sits centred in an outer area (negative when larger).
QPoint GetCenterOffset(int innerWidth, int innerHeight, int outerWidth, int outerHeight);

// The image file types the open dialogs offer: a name (or language key) and
// the dialog's pattern list.
struct TImageFileType
{
    QString Name;
    QString Patterns;
};
const QList<TImageFileType> &ImageFileTypes();

} // namespace korvane
