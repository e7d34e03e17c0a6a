#include "browser/ThumbLoader.h"

#include "database/DataBaseHelper.h"
#include "database/DbConnection.h"
#include "shared/ZQImgUtils.h"

#include <algorithm>

namespace korvane {

namespace {

constexpr int k_ThumbnailKind = 1; // the 300-pixel THUMBNAIL stream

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
        m_safeOf.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void TThumbLoader::Request(int imageId, int safeId)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_safeOf.contains(imageId))
            return;
        m_safeOf.insert(imageId, safeId);
        m_queue.push_front(imageId);
    }
    m_wake.notify_one();
}

void TThumbLoader::KeepOnly(const QSet<int> &imageIds)
{
    std::lock_guard lock(m_mutex);
    const auto stale = [&](int id) { return !imageIds.contains(id); };
    for (int id : m_queue)
        if (stale(id))
            m_safeOf.remove(id);
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(), stale), m_queue.end());
}

void TThumbLoader::Clear()
{
    std::lock_guard lock(m_mutex);
    m_queue.clear();
    m_safeOf.clear();
    ++m_generation;
}

quint64 TThumbLoader::Generation() const
{
    std::lock_guard lock(m_mutex);
    return m_generation;
}

int TThumbLoader::Pending() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_queue.size()) + m_busy;
}

bool TThumbLoader::WaitForWork(int &imageId, int &safeId, quint64 &generation)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
    if (m_stop)
        return false;
    imageId = m_queue.front();
    m_queue.pop_front();
    safeId = m_safeOf.take(imageId);
    generation = m_generation;
    m_busy = 1;
    return true;
}

void TThumbLoader::Run()
{
    // SQLite connections belong to the thread that opened them.
    TDbConnection connection;
    const bool open = connection.Open(m_catalogueFile);
    TDataBaseHelper helper(&connection);
    helper.SetOpenSafes(m_openSafes);
    int imageId = 0;
    int safeId = 0;
    quint64 generation = 0;
    while (WaitForWork(imageId, safeId, generation)) {
        TLoadedThumb thumb;
        thumb.ImageId = imageId;
        thumb.Generation = generation;
        if (open) {
            const std::optional<QByteArray> blob = helper.LoadImageBlob(imageId, k_ThumbnailKind, safeId);
            if (blob && !blob->isEmpty() && !LoadBitmapFromJpegStream(*blob, thumb.Bitmap))
                thumb.Bitmap = QImage();
        }
        emit Loaded(thumb);
        std::lock_guard lock(m_mutex);
        m_busy = 0;
    }
}

} // namespace korvane
