#pragma once

#include "database/DataBaseHelper.h"
#include "shared/ItemStruct.h"
#include "shared/ZQImgUtils.h"
#include "shared/zqSync.h"

#include <QCryptographicHash>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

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

// SyncObj's catalogue lock held by a thread of its own, as the scanner or the
// thumbnail loader holds it for a statement, until Release, the end of the
// scope or at most longest (so that code waiting for it by mistake fails
// instead of hanging).
class TCatalogueLockHolder
{
public:
    explicit TCatalogueLockHolder(std::chrono::milliseconds longest = std::chrono::seconds(5))
        : m_thread([this, longest] {
              TDBLocker lock;
              std::unique_lock guard(m_mutex);
              m_held = true;
              m_changed.notify_all();
              m_changed.wait_for(guard, longest, [this] { return m_release; });
          })
    {
        std::unique_lock guard(m_mutex);
        m_changed.wait(guard, [this] { return m_held; });
    }
    ~TCatalogueLockHolder() { Release(); }
    TCatalogueLockHolder(const TCatalogueLockHolder &) = delete;
    TCatalogueLockHolder &operator=(const TCatalogueLockHolder &) = delete;

    void Release()
    {
        {
            std::lock_guard guard(m_mutex);
            m_release = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_release = false;
    std::thread m_thread;
};

} // namespace korvane::test
