#pragma once

#include "importer/StripItemData.h"
#include "platform/DateTime.h"
#include "platform/WorkerThread.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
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

// The strip's background loader: for each picture in turn it takes the
// fingerprint, finds the catalogue's thumbnail row or makes and stores one,
// and reads the picture's size. It works around the visible part of the strip
// first and hands each result by value to `sink`, which is called on the
// thread that made the loader (the strip's), never for a result of a strip
// filling or a run that ended meanwhile.
//
// The loader never touches the strip's items: the strip gives it a list of
// what needs loading (SetQueue) whenever that changes. A file counts as
// handed out only once its result reached the sink, so a result dropped by a
// stop is loaded again after the next start. It has its own catalogue
// connection, made on its thread.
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

    TStripImageLoad(const QString &catalogue, TSink sink, TStripDebugLog *log = nullptr);
    // Stops and joins the thread.
    ~TStripImageLoad();
    TStripImageLoad(const TStripImageLoad &) = delete;
    TStripImageLoad &operator=(const TStripImageLoad &) = delete;

    // Start after Stop begins again with the queue as it stands.
    void Start();
    // Returns once the thread has ended; a file being worked on is given up
    // at its next step, and nothing more reaches the sink.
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

    // The work for one file, on the caller's connection. Nothing when the
    // file could not be opened for another reason than being gone (it is
    // tried later) or when `cancelled` answered true meanwhile.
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
        // The run of the worker whose result for it is on its way; while
        // that run lasts the file is not taken again.
        quint64 DeliveredIn = 0;
        // Set on the copy the worker takes: the strip's generation.
        quint64 Generation = 0;
        // Set on the copy the worker takes when nothing can be loaded now.
        bool Wait = false;
    };
    using TWorker = TWorkerThread<TPending, TStripLoadResult>;

    void Execute();
    // Under the worker's lock: the next file to load, or one to wait with.
    TPending Take(TWorker::TQueue &queue) const;
    std::optional<size_t> NextItem(const TWorker::TQueue &queue, std::chrono::steady_clock::time_point now) const;
    void Settle(const TPending &job, quint64 generation, bool loaded);
    void Received(TStripLoadResult result);
    void Log(const QString &text) const;

    const QString m_catalogue;
    const TSink m_sink;
    TStripDebugLog *const m_log;

    // Kept beside the worker's queue, touched only under its lock (in its
    // Edit, Look and Take).
    QSet<QString> m_handed;
    quint64 m_generation = 0;
    int m_firstVisible = 0;
    int m_lastVisible = 0;
    bool m_workEnabled = true;
    bool m_loadAll = false;
    // Last: its thread ends before the members it reads go.
    TWorker m_worker{[this](TStripLoadResult result) { Received(std::move(result)); }};
};

} // namespace korvane
