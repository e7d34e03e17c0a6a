#pragma once

#include "platform/WorkerThread.h"

#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <vector>

namespace korvane {

class TOpenSafeList;

// A decoded 300-pixel thumbnail handed from the loader thread to the view.
// A null bitmap: the catalogue holds none that can be shown (no row, no
// picture, a closed safe, bytes that do not decode).
struct TLoadedThumb
{
    int ImageId = 0;
    bool Final = true; // the 300-pixel thumbnail, else the 96-pixel icon
    QImage Bitmap;
    quint64 Generation = 0;
};

// Loads and decodes the 300-pixel thumbnails of a thumbnail view on a thread
// of its own, with its own catalogue connection, so that decoding a screenful
// of JPEGs never holds up a frame; also the icons a frame had no time left for. Requests are served newest first (the
// cells just painted), a request already waiting is not queued twice, and
// the view drops requests of cells no longer on screen. Owned by the view;
// its destructor stops and joins the thread. Results come to the view's
// thread, and those of loads made before a Clear never come.
class TThumbLoader : public QObject
{
    Q_OBJECT

public:
    // The catalogue file and the open-safe list the blobs of safe files are
    // deciphered with (the list guards itself).
    TThumbLoader(const QString &catalogueFile, const TOpenSafeList *openSafes, QObject *parent = nullptr);
    ~TThumbLoader() override;
    TThumbLoader(const TThumbLoader &) = delete;
    TThumbLoader &operator=(const TThumbLoader &) = delete;

    struct TRequest
    {
        int ImageId = 0;
        int SafeId = 0;
        bool Final = true;
    };

    void Request(int imageId, int safeId, bool final = true);
    // The requests of a whole frame in one go, the last served first: one
    // hand-over instead of one for each cell.
    void Request(const std::vector<TRequest> &requests);
    // Forgets waiting requests of other images.
    void KeepOnly(const QSet<int> &imageIds);
    // Forgets every waiting request; the result of a load already under way
    // is dropped.
    void Clear();
    quint64 Generation() const;
    // Requests waiting or being loaded.
    int Pending() const;
    // Whether this picture of the image is waiting or being loaded.
    bool Waiting(int imageId, bool final) const;

signals:
    // Emitted on the thread that made the loader, for results still current.
    void Loaded(korvane::TLoadedThumb thumb);

private:
    void Run();
    struct TWork
    {
        int ImageId = 0;
        int SafeId = 0;
        bool Final = true;
    };
    static qint64 KeyOf(int imageId, bool final) { return qint64(imageId) * 2 + (final ? 1 : 0); }
    static qint64 KeyOf(const TWork &work) { return KeyOf(work.ImageId, work.Final); }
    // Queues one request unless it waits already; under the worker's lock.
    bool Queue(std::deque<TWork> &queue, const TRequest &request);

    const QString m_catalogueFile;
    const TOpenSafeList *m_openSafes;
    QSet<qint64> m_waiting;                      // KeyOf the queued requests; touched under the worker's lock
    TWorkerThread<TWork, TLoadedThumb> m_worker; // newest request at the front
};

} // namespace korvane

Q_DECLARE_METATYPE(korvane::TLoadedThumb)
