#pragma once

#include "platform/image/DecodedImage.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

namespace korvane {

// Sizes of the picture a session holds and of the image in its file (both
// upright when the session turns pictures upright).
struct TSessionImageInfo
{
    int Width = 0;
    int Height = 0;
    int FileWidth = 0;
    int FileHeight = 0;
};

// One decoded picture and the operations on it: load at a requested size or in
// full, resize, draw onto a painter, copy to the clipboard. Loads never throw
// and never crash on a bad file; they answer false and leave the session
// empty. A session belongs to one thread at a time.
class TImageSession
{
public:
    // With fast scaling on, pictures are reduced by nearest neighbour.
    void SetFastScaleThumbnails(bool on) { m_fastScale = on; }
    bool FastScaleThumbnails() const { return m_fastScale; }
    // Pictures are turned upright by the orientation the file records (on by
    // default: the catalogue's thumbnails must be upright whoever makes them).
    void SetAutoRotate(bool on) { m_autoRotate = on; }
    bool AutoRotate() const { return m_autoRotate; }
    // The colour profile that loaded pictures are meant for; kept for the
    // caller, pictures are delivered in the file's own colours.
    void SetAutoIccProfile(const QString &path) { m_iccProfile = path; }
    QString AutoIccProfile() const { return m_iccProfile; }

    // The picture reduced to fit width x height (never enlarged); decoders
    // work at the smallest scale that still covers that size and may take a
    // preview embedded in the file when it is large enough.
    bool LoadThumbnail(const QString &fileName, int width, int height, int filter);
    bool LoadImage(const QString &fileName);
    // Scales the picture held to width x height, or to fit into it with
    // keepAspect; false when the session is empty or the size is not sane.
    bool Resize(int width, int height, int filter, bool keepAspect);
    void Unload();

    TSessionImageInfo GetImageInfo() const;
    const QImage &Picture() const { return m_picture; }
    bool IsEmpty() const { return m_picture.isNull() || m_picture.width() == 0 || m_picture.height() == 0; }

    // Draws the picture from the rectangle's top-left corner at the scale,
    // clipped to the rectangle. Filter 0 is nearest neighbour, any other smooth.
    void Draw(QPainter &painter, const QRect &rect, double scale, int filter) const;
    // Draws the whole picture into the whole rectangle.
    void DrawStretched(QPainter &painter, const QRect &rect, int filter) const;

    // Needs a running QGuiApplication (and its thread); false otherwise.
    bool CopyToClipboard() const;

    // True when the extension is one the library reads and the file's first
    // bytes are of a format it decodes.
    static bool IsSupportedImageFile(const QString &fileName);

    // The file decoded as stored, for callers that handle sizes themselves.
    static bool DecodeFile(const QString &fileName, const QSize &box, TDecodedImage &out);

private:
    bool Load(const QString &fileName, const QSize &box, int filter);
    Qt::TransformationMode Mode(int filter) const;

    QImage m_picture;
    QSize m_fileSize;
    bool m_fastScale = false;
    bool m_autoRotate = true;
    QString m_iccProfile;
};

} // namespace korvane
