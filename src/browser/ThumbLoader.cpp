/*
 * Feeds image requests to a worker thread and hands decoded pictures back through a signal. The
 * calling thread edits a queue and a set of keys together under the worker's lock; the worker
 * thread takes work from the front, reads the blob through its own connection, decodes it and
 * delivers the result. A key leaves the set when its entry leaves the queue, so the two agree
 * whenever the lock is free.
 */
#include "browser/ThumbLoader.h"

#include "database/DataBaseHelper.h"
#include "database/DbConnection.h"
#include "shared/ZQImgUtils.h"

namespace korvane {

namespace {

constexpr int k_IconKind = 0;      // the 96-pixel ICON bitmap stream
constexpr int k_ThumbnailKind = 1; // the 300-pixel THUMBNAIL stream

QImage Decode(const QByteArray &blob, bool final)
{
    QImage bitmap;
    const bool decoded = final ? LoadBitmapFromJpegStream(blob, bitmap) : bitmap.loadFromData(blob, "bmp");
    // The loader's verdict decides, not the bitmap: whatever a failed load left in it is discarded
    // for a null image.
    return decoded ? bitmap : QImage();
}

} // namespace

TThumbLoader::TThumbLoader(const QString &catalogueFile, const TOpenSafeList *openSafes, QObject *parent)
    : QObject(parent), m_catalogueFile(catalogueFile), m_openSafes(openSafes),
      m_worker([this](const TLoadedThumb &thumb) { emit Loaded(thumb); })
{
    qRegisterMetaType<korvane::TLoadedThumb>();
    // Run uses the key set and the file name, so the thread starts only once the members are
    // constructed.
    m_worker.Start([this] { Run(); });
}

TThumbLoader::~TThumbLoader()
{
    m_worker.Stop();
}

bool TThumbLoader::Queue(std::deque<TWork> &queue, const TRequest &request)
{
    // Icon and thumbnail have separate keys, so both may wait at once: image 7 gives 14 for the
    // icon and 15 for the thumbnail.
    const qint64 key = KeyOf(request.ImageId, request.Final);
    if (m_waiting.contains(key))
        return false;
    m_waiting.insert(key);
    queue.push_front({request.ImageId, request.SafeId, request.Final});
    return true;
}

void TThumbLoader::Request(int imageId, int safeId, bool final)
{
    m_worker.Edit([&](std::deque<TWork> &queue) { Queue(queue, {imageId, safeId, final}); });
}

void TThumbLoader::Request(const std::vector<TRequest> &requests)
{
    m_worker.Edit([&](std::deque<TWork> &queue) {
        for (const TRequest &request : requests)
            Queue(queue, request);
    });
}

void TThumbLoader::KeepOnly(const QSet<int> &imageIds)
{
    m_worker.Edit([&](std::deque<TWork> &queue) {
        const auto stale = [&](const TWork &work) { return !imageIds.contains(work.ImageId); };
        // The keys go first, while the stale entries are still in the queue to name them.
        for (const TWork &work : queue)
            if (stale(work))
                m_waiting.remove(KeyOf(work));
        std::erase_if(queue, stale);
    });
}

void TThumbLoader::Clear()
{
    m_worker.Edit([&](std::deque<TWork> &queue) {
        queue.clear();
        m_waiting.clear();
    });
    // A load under way has already left the queue, so emptying that cannot reach it.
    m_worker.Restart();
}

quint64 TThumbLoader::Generation() const
{
    return m_worker.Generation();
}

int TThumbLoader::Pending() const
{
    return m_worker.Pending();
}

bool TThumbLoader::Waiting(int imageId, bool final) const
{
    const qint64 key = KeyOf(imageId, final);
    return m_worker.Look([&](const std::deque<TWork> &, const TWork *loading) {
        // A request being loaded has no key in the set any more, so it is compared separately.
        return (loading && KeyOf(*loading) == key) || m_waiting.contains(key);
    });
}

void TThumbLoader::Run()
{
    // SQLite connections belong to the thread that opened them.
    TDbConnection connection;
    // A failed open does not end the thread: each request is still answered, with a null bitmap.
    const bool open = connection.Open(m_catalogueFile);
    TDataBaseHelper helper(&connection);
    helper.SetOpenSafes(m_openSafes);
    const auto take = [this](std::deque<TWork> &queue) {
        const TWork work = queue.front();
        queue.pop_front();
        // From here on the same picture can be queued again, even while this load runs.
        m_waiting.remove(KeyOf(work));
        return work;
    };
    TWork work;
    quint64 generation = 0;
    while (m_worker.Next(work, generation, take)) {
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
        m_worker.Deliver(generation, thumb);
    }
}

} // namespace korvane
