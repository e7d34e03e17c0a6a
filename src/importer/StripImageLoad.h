#pragma once

#include "importer/StripItemData.h"
#include "platform/DateTime.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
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
// loader's thread (the strip queues it to the main thread).
//
// The loader never touches the strip's items: the strip gives it a list of
// what needs loading (SetQueue) whenever that changes, under the loader's
// lock. It has its own catalogue connection, made on its thread.
class TStripImageLoad
{
public:
    using TSink = std::function<void(TStripLoadResult)>;

    // How long the loader sleeps when there is nothing to do; a new queue
    // wakes it at once.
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
    // at its next step and nothing is reported for it.
    void Stop();
    bool Running() const { return m_thread.joinable(); }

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
    // Nothing queued and nothing being worked on.
    bool Idle() const;

    // The work for one file, on the caller's connection. Nothing when the
    // file could not be opened for another reason than being gone (it is
    // tried later) or when `stop` was raised meanwhile.
    static std::optional<TStripLoadResult> LoadFile(const TImporterDataBaseHelper &db, const QString &path,
                                                    TDateTime date, TStripDebugLog *log,
                                                    const std::atomic<bool> *stop = nullptr);

private:
    struct TPending
    {
        TStripLoadEntry Entry;
        std::chrono::steady_clock::time_point RetryAt{};
    };

    void Execute();
    // Under m_lock: the next entry to load, or none.
    std::optional<size_t> NextItem(std::chrono::steady_clock::time_point now) const;
    void Log(const QString &text) const;

    const QString m_catalogue;
    const TSink m_sink;
    TStripDebugLog *const m_log;

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<TPending> m_queue; // in the strip's order
    QSet<QString> m_handed;
    quint64 m_generation = 0;
    int m_firstVisible = 0;
    int m_lastVisible = 0;
    bool m_workEnabled = true;
    bool m_loadAll = false;
    bool m_busy = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace korvane
