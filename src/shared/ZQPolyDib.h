#pragma once

#include "platform/image/ImageSession.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <memory>

class QPainter;

namespace korvane {

// One picture loaded through the image library, for the thumbnail makers, the
// thumbnail view's rotation and clipboard commands, the quick view and the
// category icons. An object belongs to one thread at a time and is never shared.
class TCustomPolyDib
{
public:
    TCustomPolyDib();
    virtual ~TCustomPolyDib();
    TCustomPolyDib(const TCustomPolyDib &) = delete;
    TCustomPolyDib &operator=(const TCustomPolyDib &) = delete;

    // The picture reduced to fit width x height, upright. When the image
    // library could only give a picture smaller than asked although the image
    // is larger, the whole image is loaded and reduced instead.
    bool LoadThumbnail(const QString &fileName, int width, int height);
    bool LoadImage(const QString &fileName);

    // Draws the picture from the rectangle's top-left corner at the scale that
    // makes it cover the whole rectangle (DrawScale), clipped to it.
    virtual void Draw(QPainter &painter, const QRect &rect);
    // The whole picture into the rectangle (the caller sizes the rectangle).
    void DrawUnscaled(QPainter &painter, const QRect &rect, int value);
    void DrawWithMargin(QPainter &painter, const QRect &rect, int margin, int value);

    // Turns the file on disk (direction 1 a quarter turn clockwise, 2 counter-
    // clockwise, 3 a half turn) and reloads it at the size held before. On
    // failure the file and the picture held are unchanged and RotateError
    // tells why.
    bool RotateImageFile(const QString &fileName, int direction);
    QString RotateError() const { return m_rotateError; }

    bool CopyToClipboard();

    void ReadImageInfo();
    int GetWidth() const { return m_info.Width; }
    int GetHeight() const { return m_info.Height; }
    int GetImageWidth() const { return m_info.FileWidth; }
    int GetImageHeight() const { return m_info.FileHeight; }
    bool IsEmpty() const { return m_info.Width == 0 || m_info.Height == 0; }

    const QImage &Picture() const { return m_session->Picture(); }
    quint8 Filter() const { return m_filter; }
    QString IccProfilePath() const { return m_iccProfilePath; }

    // The larger of the two factors that stretch the picture to the
    // rectangle's width and to its height.
    static double DrawScale(const QSize &picture, const QRect &rect);

    // The file name of the screen's colour profile; empty when the desktop
    // publishes none.
    static QString GetMonitorIcmProfile();

protected:
    void DrawWithFilter(QPainter &painter, const QRect &rect, quint8 filter);
    void NewSession();
    virtual void SetUpSession();

    std::unique_ptr<TImageSession> m_session;
    quint8 m_filter = 0;
    QString m_iccProfilePath;
    TSessionImageInfo m_info;
    QString m_rotateError;
};

// The picture object the programs create: draws with the smooth filter.
class TPolyDib : public TCustomPolyDib
{
public:
    TPolyDib();
    void Draw(QPainter &painter, const QRect &rect) override;
};

// The importer's picture object, set up for its thumbnail maker.
class TPolyImageDib final : public TCustomPolyDib
{
public:
    TPolyImageDib();
    // Takes the profile only when that file exists.
    void SetICCProfile(const QString &path);

protected:
    void SetUpSession() override;
};

} // namespace korvane
