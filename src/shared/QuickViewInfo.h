#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

namespace korvane {

// The facts the quick view sums up in its caption.
struct TQuickViewFacts
{
    int Width = 0;
    int Height = 0;
    qint64 FileSize = 0;
    QString Extension; // upper case, without the dot
    double BitsPerChannel = 0;
    int ISOSpeed = 0;
    double ExposureTime = 0; // seconds; 0 when the file records none
};

// What the quick view decides without a screen: its caption, its place on the
// desktop and when it closes. Numbers always carry a point, whatever the
// locale, as the caption has always shown them.
class TQuickViewInfo
{
public:
    // Reads the facts of the file under `readName`; the extension is taken
    // from `plainName` (a safe file's picture is read under another name).
    static TQuickViewFacts ReadFacts(const QString &readName, const QString &plainName);

    // "(A). B": megapixels, size, file size, type and bits per channel, then
    // ISO speed and shutter speed.
    static QString InfoCaption(const TQuickViewFacts &facts);
    // The shutter speed as shown: the nearest common fraction below one
    // second, whole seconds ("2", "2.5") from one second up, and nothing
    // when the exposure is not known (0).
    static QString ShutterText(double exposureTime);

    // The desktop's work area less a tenth of its width on the left and on
    // the right and a tenth of its height at the top and at the bottom.
    static QRect ShrunkWorkArea(const QRect &workArea);
    // The window for a picture of that size: fitted into the shrunk area and
    // centred there.
    static QRect WindowRect(const QRect &shrunkArea, int pictureWidth, int pictureHeight);

    // Where the cursor is put when the window shows: coordinates outside the
    // client area are brought 50 pixels inside its edge.
    static QPoint CursorInside(const QRect &client, const QPoint &cursor);
    // The window closes once the cursor is more than 8 pixels outside its
    // client area while no mouse button is held.
    static bool ShouldClose(const QRect &client, const QPoint &cursor, bool buttonHeld);
};

} // namespace korvane
