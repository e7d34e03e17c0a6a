#include "browser/ThumbLoader.h"

#include "database/DataBaseHelper.h"
#include "database/DbConnection.h"
#include "shared/ZQImgUtils.h"

#include <algorithm>

namespace korvane {

namespace {

constexpr int k_IconKind = 0;      // the 96-pixel ICON bitmap stream
constexpr int k_ThumbnailKind = 1; // the 300-pixel THUMBNAIL stream

QImage Decode(const QByteArray &blob, bool final)
{
    QImage bitmap;
    const bool decoded = final ? LoadBitmapFromJpegStream(blob, bitmap) : bitmap.loadFromData(blob, "bmp");
    return decoded ? bitmap : QImage();
}

} // namespace

TThumbLoader::TThumbLoader(const QString &catalogueFile, const TOpenSafeList *openSafes, QObject *parent)
    : QObject(parent), m_catalogueFile(catalogueFile), m_openSafes(openSafes)
{
    qRegisterMetaType<korvane::TLoadedThumb>();
    m_thread = std::thread([this] { Run(); });
}

TThumbLoader::~TThumbLoader()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_queue.clear();
        m_waiting.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void TThumbLoader::Request(int imageId, int safeId, bool final)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_waiting.contains(KeyOf(imageId, final)))
            return;
        m_waiting.insert(KeyOf(imageId, final));
        m_queue.push_front({imageId, safeId, final});
    }
    m_wake.notify_one();
}

void TThumbLoader::Request(const std::vector<TRequest> &requests)
{
    bool added = false;
    {
        std::lock_guard lock(m_mutex);
        for (const TRequest &request : requests) {
            const qint64 key = KeyOf(request.ImageId, request.Final);
            if (m_waiting.contains(key))
                continue;
            m_waiting.insert(key);
            m_queue.push_front({request.ImageId, request.SafeId, request.Final});
            added = true;
        }
    }
    if (added)
        m_wake.notify_one();
}

void TThumbLoader::KeepOnly(const QSet<int> &imageIds)
{
    std::lock_guard lock(m_mutex);
    const auto stale = [&](const TWork &work) { return !imageIds.contains(work.ImageId); };
    for (const TWork &work : m_queue)
        if (stale(work))
            m_waiting.remove(KeyOf(work.ImageId, work.Final));
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(), stale), m_queue.end());
}

void TThumbLoader::Clear()
{
    std::lock_guard lock(m_mutex);
    m_queue.clear();
    m_waiting.clear();
    ++m_generation;
}

quint64 TThumbLoader::Generation() const
{
    return m_generation;
}

int TThumbLoader::Pending() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_queue.size()) + m_busy;
}

bool TThumbLoader::Waiting(int imageId, bool final) const
{
    const qint64 key = KeyOf(imageId, final);
    std::lock_guard lock(m_mutex);
    return m_loading == key || m_waiting.contains(key);
}

bool TThumbLoader::WaitForWork(TWork &work, quint64 &generation)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
    if (m_stop)
        return false;
    work = m_queue.front();
    m_queue.pop_front();
    m_waiting.remove(KeyOf(work.ImageId, work.Final));
    generation = m_generation;
    m_busy = 1;
    m_loading = KeyOf(work.ImageId, work.Final);
    return true;
}

void TThumbLoader::Run()
{
    // SQLite connections belong to the thread that opened them.
    TDbConnection connection;
    const bool open = connection.Open(m_catalogueFile);
    TDataBaseHelper helper(&connection);
    helper.SetOpenSafes(m_openSafes);
    TWork work;
    quint64 generation = 0;
    while (WaitForWork(work, generation)) {
        TLoadedThumb thumb;
        thumb.ImageId = work.ImageId;
        thumb.Final = work.Final;
        thumb.Generation = generation;
        if (open) {
            const std::optional<QByteArray> blob =
                helper.LoadImageBlob(work.ImageId, work.Final ? k_ThumbnailKind : k_IconKind, work.SafeId,
                                     TDataBaseHelper::TReadLock::OwnConnection);
            if (blob && !blob->isEmpty())
                thumb.Bitmap = Decode(*blob, work.Final);
        }
        emit Loaded(thumb);
        std::lock_guard lock(m_mutex);
        m_busy = 0;
        m_loading = -1;
    }
}

} // namespace korvane
