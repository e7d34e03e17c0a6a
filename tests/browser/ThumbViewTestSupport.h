#pragma once

#include "database/DataBaseHelper.h"
#include "shared/ItemStruct.h"
#include "shared/ZQImgUtils.h"

#include <QCryptographicHash>
#include <QImage>
#include <QPainter>

namespace korvane::test {

// A photograph a user might have: sky, hills and a sun, in a hue of its own.
inline QImage Photo(int seed, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter p(&picture);
    const int hue = (seed * 47) % 360;
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor::fromHsv(hue, 120, 230));
    sky.setColorAt(1, QColor::fromHsv(hue, 30, 250));
    p.fillRect(picture.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 90));
    p.drawEllipse(QPointF(width * 0.75, height * 0.25), width / 10.0, width / 10.0);
    p.setBrush(QColor::fromHsv((hue + 120) % 360, 140, 120));
    p.drawEllipse(QRectF(-width * 0.3, height * 0.6, width * 1.0, height * 0.8));
    p.setBrush(QColor::fromHsv((hue + 140) % 360, 160, 90));
    p.drawEllipse(QRectF(width * 0.3, height * 0.7, width * 1.0, height * 0.7));
    return picture;
}

// Both thumbnail streams of the picture stored as a catalogue image row, as
// the scanner stores them; the row's id.
inline int StoreThumbnail(TDataBaseHelper &helper, const QImage &picture, int seed, int safeId = 0)
{
    const QImage icon = picture.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QImage thumbnail = picture.scaled(300, 300, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QByteArray fingerprint =
        QCryptographicHash::hash(QByteArray::number(seed) + "-thumb", QCryptographicHash::Md5);
    return helper.StoreImage(fingerprint, safeId, BitmapToBitmapStream(icon), BitmapToJpegStream(thumbnail, 70),
                             40000.0);
}

inline TItemStruct MakeItem(int id, int imageId, const QString &folder, const QString &name, double dateTime,
                            int rating, int width = 4000, int height = 3000)
{
    TItemStruct item;
    item.Id = id;
    item.ImageId = imageId;
    item.FolderId = static_cast<int>(qHash(folder) & 0xFFFF) + 1;
    item.FolderName = folder;
    item.FileName = name;
    item.FullPath = folder + name;
    item.DateTime = dateTime;
    item.Rating = static_cast<int16_t>(rating);
    item.Width = width;
    item.Height = height;
    item.SortValue = DefaultSortValue(id, dateTime);
    return item;
}

} // namespace korvane::test
