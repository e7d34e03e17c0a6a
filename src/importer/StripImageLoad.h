#pragma once

#include "importer/StripItemData.h"
#include "platform/DateTime.h"
#include "platform/DecodePool.h"
#include "platform/WorkerThread.h"
#include "shared/ThumbnailStreams.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace korvane {

class TImporterDataBaseHelper;
class TStripDebugLog;

// A picture of the strip that still needs its thumbnail, as the strip hands
// it to the loader: its place in the strip's order, its file and the time a
// new thumbnail row is stored with.
struct TStripLoadEntry
{
    int Index = 0;
    QString Path;
    TDateTime Date = 0.0;
};

// What the loader found out about one file. A copy travels to the main
// thread; Generation names the strip filling it was asked for, so a result
// for a strip cleared meanwhile is recognised and dropped.
struct TStripLoadResult
{
    quint64 Generation = 0;
    QString Path;
    bool Loaded = true;
    bool InCatalogue = false; // false: no thumbnail could be made, or the file is gone
    bool Gone = false;        // the file no longer exists
    QString WorkFile;         // always empty: the source file serves
    QByteArray Hash;
    int Width = 0;
    int Height = 0;
    qint64 Size = 0;
};

// Gives the strip's item what the loader found out about its file.
void ApplyLoadResult(TStripItemDataObj &item, const TStripLoadResult &result);

// The strip's background loader: for each picture it takes the fingerprint,
// finds the catalogue's thumbnail row or makes and stores one, and reads the
// picture's size. It works around the visible part of the strip first and
// hands each result by value to `sink`, which is called on the thread that
// made the loader (the strip's), never for a result of a strip filling or a
// run that ended meanwhile.
//
// The loader's own thread picks the files in that order and does the cheap
// steps (is the file there, its fingerprint, the catalogue look-up); the
// decoding (the thumbnails and the picture's size) runs on the loader's
// decoding pool, several files at once, at the loader's own priority: the
// user is looking at these pictures. The loader's thread then stores the
// new rows and hands the results on in the order it picked the files. At most
// k_FilesPerDecodeThread files per pool thread are under way, so memory stays
// bounded however many pictures the strip holds.
//
// The loader never touches the strip's items: the strip gives it a list of
// what needs loading (SetQueue) whenever that changes. A file counts as
// handed out only once its result reached the sink, so a result dropped by a
// stop is loaded again after the next start. It has its own catalogue
// connection, made and used on its thread only.
class TStripImageLoad
{
public:
    using TSink = std::function<void(TStripLoadResult)>;
    // Answers true when the work under way is no longer wanted.
    using TCancelled = std::function<bool()>;

    // How long the loader sleeps when nothing queued can be loaded now (a
    // file waiting for its retry, work switched off, nothing near the
    // visible part); a queue that was empty wakes it at once.
    static constexpr std::chrono::milliseconds k_IdleWait{25};
    // A file that another program keeps from being opened is tried again
    // after this.
    static constexpr std::chrono::milliseconds k_RetryWait{1000};
    // Files under way (taken and not yet handed on) per decoding thread:
    // enough to keep every thread busy while the loader's thread stores and
    // hands on, few enough to bound the memory the thumbnails take.
    static constexpr int k_FilesPerDecodeThread = 2;

    // decodeThreads <= 0: the decoding pool's own count (one per core less
    // one).
    TStripImageLoad(const QString &catalogue, TSink sink, TStripDebugLog *log = nullptr, int decodeThreads = 0);
    // Stops and joins the thread; decoding still running ends first.
    ~TStripImageLoad();
    TStripImageLoad(const TStripImageLoad &) = delete;
    TStripImageLoad &operator=(const TStripImageLoad &) = delete;

    // Start after Stop begins again with the queue as it stands.
    void Start();
    // Returns once the loader's thread has ended: files still waiting for a
    // decoding thread are given up, those being decoded end on their own and
    // are forgotten, and nothing more reaches the sink.
    void Stop();
    bool Running() const { return m_worker.Running(); }

    // Replaces what needs loading. With a new generation everything pending
    // is forgotten (the strip was cleared); with the same one, files already
    // handed out are not taken again.
    void SetQueue(std::vector<TStripLoadEntry> entries, quint64 generation);
    // The file may be loaded again (its item was refreshed).
    void Forget(const QString &path);
    quint64 Generation() const;
    void SetVisibleRange(int first, int last);
    void SetWorkEnabled(bool on);
    void SetLoadAllImages(bool on);
    // Nothing queued, nothing being worked on and no result on its way.
    bool Idle() const;
    int DecodeThreadCount() const { return m_pool.ThreadCount(); }

    // The work for one file, on the caller's connection and thread. Nothing
    // when the file could not be opened for another reason than being gone
    // (it is tried later) or when `cancelled` answered true meanwhile.
    static std::optional<TStripLoadResult> LoadFile(const TImporterDataBaseHelper &db, const QString &path,
                                                    TDateTime date, TStripDebugLog *log,
                                                    const TCancelled &cancelled = {});

private:
    // A file to load as the loader's queue keeps it. It stays queued while
    // it is worked on and while its result is on its way to the sink.
    struct TPending
    {
        TStripLoadEntry Entry;
        std::chrono::steady_clock::time_point RetryAt{};
        // The run of the worker that took it: while that run lasts, and the
        // file is being worked on or its result is on its way, it is not
        // taken again.
        quint64 BusyIn = 0;
        // Set on the copy the worker takes: the strip's generation.
        quint64 Generation = 0;
        // Set on the copy the worker takes when nothing can be loaded now.
        bool Wait = false;
    };
    using TWorker = TWorkerThread<TPending, TStripLoadResult>;

    // What decoding one file found out. A pool thread fills it, then sets
    // Done; the loader's thread reads it only after that.
    struct TDecoded
    {
        bool Failed = false; // the decoder threw: the file is tried later
        bool Made = false;   // both thumbnails were asked for and made
        TThumbnailStreams Streams;
        int Width = 0;
        int Height = 0;
        qint64 Size = 0;
        std::atomic<bool> Done{false};
    };

    // A file the loader's thread has taken and not yet handed on.
    struct TFlight
    {
        TPending Job;
        quint64 Run = 0;
        TStripLoadResult Result; // its fingerprint so far, or its being gone
        bool MakeThumbnails = false;
        // Both null for a file that needs no decoding (it is gone).
        std::shared_ptr<TDecoded> Decoded;
        std::shared_ptr<TDecodeJob> Decoding;

        bool Ready() const { return !Decoded || Decoded->Done.load(std::memory_order_acquire); }
    };
    using TFlights = std::deque<TFlight>;

    // The steps of LoadFile. Examine: nothing when the file cannot be read
    // now, else a result marked gone or carrying the fingerprint.
    static std::optional<TStripLoadResult> Examine(const QString &path, TStripDebugLog *log);
    // The catalogue's row of the fingerprint, or -1.
    static int LookUp(const TImporterDataBaseHelper &db, const TStripLoadResult &examined, TStripDebugLog *log);
    static void Decode(const QString &path, bool makeThumbnails, TDecoded &decoded);
    static void Complete(TStripLoadResult &result, const TDecoded &decoded, bool madeThumbnails, bool stored,
                         TStripDebugLog *log);

    void Execute();
    // Takes the next file and starts on it; false when none could be taken.
    bool Launch(const TImporterDataBaseHelper &db, TFlights &flights);
    void Begin(const TPending &job, quint64 run, const TImporterDataBaseHelper &db, TFlights &flights);
    // Stores and hands on the files at the front whose decoding ended;
    // false when the front one is still being decoded.
    bool HandOn(const TImporterDataBaseHelper &db, TFlights &flights);
    // The new rows of the finished files, in one transaction where it can.
    std::vector<bool> StoreRows(const TImporterDataBaseHelper &db, const TFlights &flights, size_t count) const;
    // Gives up what no longer belongs to the run or is no longer wanted.
    void Prune(TFlights &flights, quint64 &changesSeen);
    static void GiveUp(TFlights &flights);

    // Under the worker's lock: the next file to load, or one to wait with.
    TPending Take(TWorker::TQueue &queue) const;
    std::optional<size_t> NextItem(const TWorker::TQueue &queue, std::chrono::steady_clock::time_point now) const;
    // Under the worker's lock: whether NextItem would come to the index.
    bool Wanted(int index) const;
    void Settle(const TPending &job, quint64 run, bool loaded);
    void Received(TStripLoadResult result);
    void Log(const QString &text) const;

    // The loader's thread waits here while its files are being decoded.
    quint64 WakeCount() const;
    void Wake();
    void WaitForWake(quint64 seen) const;

    const QString m_catalogue;
    const TSink m_sink;
    TStripDebugLog *const m_log;

    mutable std::mutex m_wakeMutex;
    mutable std::condition_variable m_woken;
    quint64 m_wakeCount = 0;

    // Kept beside the worker's queue, touched only under its lock (in its
    // Edit, Look and Take).
    QSet<QString> m_handed;
    quint64 m_generation = 0;
    int m_firstVisible = 0;
    int m_lastVisible = 0;
    bool m_workEnabled = true;
    bool m_loadAll = false;
    // Counts the changes that may leave a file under way unwanted.
    quint64 m_changes = 0;

    // After what its jobs touch (the wake-up): its destructor waits for the
    // jobs still running.
    TDecodePool m_pool;
    // Last: its thread ends before the members it reads go.
    TWorker m_worker{[this](TStripLoadResult result) { Received(std::move(result)); }};
};

} // namespace korvane
