/*
 * Loads the strip's pictures with one loader thread and a decoding pool. Execute loops: Prune
 * drops flights no longer wanted, HandOn stores and delivers the finished ones at the front, and
 * Launch takes one more file through Take and Begin. The queue, visible range and filling number
 * are shared with the strip's thread and touched under the worker's lock; the setters then call
 * Wake so that a sleeping loop looks again. A file stays queued until Received removes it, and
 * BusyIn keeps it from being taken twice. LoadFile runs the same steps for one file on the
 * caller's thread.
 */
#include "importer/StripImageLoad.h"

#include "database/DbConnection.h"
#include "importer/ImporterDataBaseHelper.h"
#include "importer/StripDebugLog.h"
#include "safes/Fingerprint.h"
#include "shared/ThumbnailStreams.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

// Gives 0 when stat fails, so a file that vanished after its fingerprint was taken looks like an
// empty one.
qint64 FileSize(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<qint64>(info.st_size) : 0;
}

} // namespace

// Path, Generation and Gone are not copied, so the caller has to match the result to its item
// first. A gone file brings an empty Hash.
void ApplyLoadResult(TStripItemDataObj &item, const TStripLoadResult &result)
{
    item.Loaded = result.Loaded;
    item.InCatalogue = result.InCatalogue;
    item.WorkFile = result.WorkFile;
    item.Hash = QString::fromLatin1(result.Hash);
    item.Width = result.Width;
    item.Height = result.Height;
    item.Size = result.Size;
}

TStripImageLoad::TStripImageLoad(const QString &catalogue, TSink sink, TStripDebugLog *log, int decodeThreads)
    : m_catalogue(catalogue), m_sink(std::move(sink)), m_log(log),
      m_pool(decodeThreads, TDecodePool::TPriority::Interactive)
{
}

TStripImageLoad::~TStripImageLoad()
{
    Stop();
}

void TStripImageLoad::Start()
{
    m_worker.Start([this] { Execute(); });
}

void TStripImageLoad::Stop()
{
    // The request comes before the wake-up: a loop woken first could find no stop, and sleep again
    // for up to k_IdleWait.
    m_worker.RequestStop();
    // The thread may be waiting for its decoding rather than for the queue.
    Wake();
    m_worker.Join();
}

void TStripImageLoad::SetQueue(std::vector<TStripLoadEntry> entries, quint64 generation)
{
    // A new filling: what was queued or under way belongs to the old one.
    if (generation != Generation())
        m_worker.Restart();
    // Builds the new queue from the list alone, so a file missing from it leaves the queue. If its
    // decoding has already begun, its result is still delivered.
    m_worker.Edit([&](TWorker::TQueue &queue) {
        if (generation != m_generation) {
            m_generation = generation;
            m_handed.clear();
        }
        TWorker::TQueue fresh;
        for (TStripLoadEntry &entry : entries) {
            if (m_handed.contains(entry.Path))
                continue;
            TPending pending;
            // A file waiting for its retry keeps waiting, and one under way
            // or whose result is on its way is not taken again.
            for (const TPending &old : queue)
                if (old.Entry.Path == entry.Path) {
                    pending.RetryAt = old.RetryAt;
                    pending.BusyIn = old.BusyIn;
                    break;
                }
            // Moved only after the search above, which still compares entry.Path.
            pending.Entry = std::move(entry);
            fresh.push_back(std::move(pending));
        }
        queue = std::move(fresh);
        ++m_changes;
    });
    Wake();
}

void TStripImageLoad::Forget(const QString &path)
{
    // This alone queues nothing: the file is loaded again once a later SetQueue lists it.
    m_worker.Edit([&](TWorker::TQueue &) { m_handed.remove(path); });
}

quint64 TStripImageLoad::Generation() const
{
    // The number of the strip's filling, not to be confused with m_worker.Generation(), which
    // tells the worker's runs apart.
    return m_worker.Look([this](const TWorker::TQueue &) { return m_generation; });
}

void TStripImageLoad::SetVisibleRange(int first, int last)
{
    // An unchanged range leaves m_changes alone and wakes nobody, which spares Prune a pass over
    // the queue.
    const bool changed = m_worker.Edit([&](TWorker::TQueue &) {
        if (first == m_firstVisible && last == m_lastVisible)
            return false;
        m_firstVisible = first;
        m_lastVisible = last;
        ++m_changes;
        return true;
    });
    if (changed)
        Wake();
}

void TStripImageLoad::SetWorkEnabled(bool on)
{
    // Switching off makes Take answer Wait and Wanted answer false, so Prune withdraws files still
    // waiting for a decoding thread. Those already being decoded finish and are delivered.
    m_worker.Edit([&](TWorker::TQueue &) {
        m_workEnabled = on;
        ++m_changes;
    });
    Wake();
}

void TStripImageLoad::SetLoadAllImages(bool on)
{
    m_worker.Edit([&](TWorker::TQueue &) {
        m_loadAll = on;
        ++m_changes;
    });
    Wake();
}

bool TStripImageLoad::Idle() const
{
    return m_worker.IsIdle();
}

TStripImageLoad::TPending TStripImageLoad::Take(TWorker::TQueue &queue) const
{
    std::optional<size_t> next;
    if (m_workEnabled)
        next = NextItem(queue, std::chrono::steady_clock::now());
    TPending task;
    if (next) {
        // Marked in the queue before the copy is made, so that the next Take passes over this
        // entry while the run lasts.
        queue[*next].BusyIn = m_worker.Generation();
        task = queue[*next];
        task.Generation = m_generation;
    } else {
        // Tells Launch that the queue holds entries but none may start now, because of retries,
        // the range or work being off.
        task.Wait = true;
    }
    return task;
}

std::optional<size_t> TStripImageLoad::NextItem(const TWorker::TQueue &queue,
                                                std::chrono::steady_clock::time_point now) const
{
    // The queue holds only what needs loading, in the strip's order, each
    // with its index in the strip; the ranges below are ranges of indices.
    const quint64 run = m_worker.Generation();
    // A new entry has the clock's epoch as RetryAt and is ready at once. A BusyIn left by an
    // earlier run does not block it.
    const auto ready = [&](size_t i) { return queue[i].RetryAt <= now && queue[i].BusyIn != run; };
    // Stops at the first index beyond `to`, which is right only while the queue is sorted by
    // ascending Index.
    const auto firstFrom = [&](int from, int to) -> std::optional<size_t> {
        for (size_t i = 0; i < queue.size(); ++i) {
            const int index = queue[i].Entry.Index;
            if (index > to)
                break;
            if (index >= from && ready(i))
                return i;
        }
        return std::nullopt;
    };
    if (queue.empty())
        return std::nullopt;
    const int lastIndex = queue.back().Entry.Index;
    // From the top of the visible part to the end, then from the strip's start for what was passed
    // over.
    if (m_loadAll) {
        if (auto i = firstFrom(m_firstVisible, lastIndex))
            return i;
        return firstFrom(0, lastIndex);
    }
    // The visible part and as much again below it, then as much above it.
    if (auto i = firstFrom(m_firstVisible, std::min(2 * m_lastVisible - m_firstVisible, lastIndex)))
        return i;
    // With 10 to 14 visible, the search above covers 10 to 18 (2 * 14 - 10), and low is 2 * 10 -
    // 14 + 1 = 7, so this one goes from 10 up the strip to 7.
    const int low = std::max(2 * m_firstVisible - m_lastVisible + 1, 0);
    // Runs backwards so that the picture nearest the visible part comes first. Testing before the
    // decrement lets i reach 0 without wrapping round.
    for (size_t i = queue.size(); i-- > 0;) {
        const int index = queue[i].Entry.Index;
        if (index < low)
            break;
        if (index <= m_firstVisible && ready(i))
            return i;
    }
    return std::nullopt;
}

// Uses the same bounds as NextItem, and the two must change together: otherwise Prune would
// withdraw files that Take picks again at once.
bool TStripImageLoad::Wanted(int index) const
{
    if (!m_workEnabled)
        return false;
    if (m_loadAll)
        return true;
    const int low = std::max(2 * m_firstVisible - m_lastVisible + 1, 0);
    return index >= low && index <= 2 * m_lastVisible - m_firstVisible;
}

void TStripImageLoad::Log(const QString &text) const
{
    if (m_log)
        m_log->Write(text);
}

quint64 TStripImageLoad::WakeCount() const
{
    std::lock_guard lock(m_wakeMutex);
    return m_wakeCount;
}

void TStripImageLoad::Wake()
{
    // Counting under the mutex means a wake-up that falls between WakeCount and WaitForWake is not
    // lost: the count then differs from `seen` and the wait ends at once.
    std::lock_guard lock(m_wakeMutex);
    ++m_wakeCount;
    m_woken.notify_all();
}

void TStripImageLoad::WaitForWake(quint64 seen) const
{
    // Bounded: a file waiting for its retry wakes nobody.
    std::unique_lock lock(m_wakeMutex);
    m_woken.wait_for(lock, k_IdleWait, [&] { return m_wakeCount != seen; });
}

void TStripImageLoad::Execute()
{
    Log(QStringLiteral("Старт"));
    TDbConnection connection(QStringLiteral("ImageLoadThreadDB"));
    // A missing catalogue leaves the connection closed; the loader still
    // reports every file, none of them as catalogued. The strip starts its
    // loader before the main window names the catalogue.
    if (!m_catalogue.isEmpty())
        connection.Open(m_catalogue, {QStringLiteral("IMAGES")});
    const TImporterDataBaseHelper db(&connection);
    // With 4 decoding threads, for example, 4 * 2 = 8 files may be under way.
    const size_t limit = static_cast<size_t>(k_FilesPerDecodeThread) * static_cast<size_t>(m_pool.ThreadCount());
    TFlights flights;
    quint64 changesSeen = 0;
    while (!m_worker.Stopping()) {
        // Read before looking, so that a decoding that ends meanwhile is not
        // slept through.
        const quint64 seen = WakeCount();
        // Pruning first frees places that Launch can fill in the same pass, and saves HandOn from
        // storing results of an ended run.
        Prune(flights, changesSeen);
        bool moved = HandOn(db, flights);
        // Launch stands left of the || so that it runs even when HandOn already moved something.
        // It takes one file at a time, so finished decodings are handed on between two
        // fingerprints.
        if (flights.size() < limit)
            moved = Launch(db, flights) || moved;
        // With no flights there is nothing to wait for here: Launch has already waited in Next or
        // Pause.
        if (!moved && !flights.empty())
            WaitForWake(seen);
    }
    GiveUp(flights);
    m_worker.Done();
}

bool TStripImageLoad::Launch(const TImporterDataBaseHelper &db, TFlights &flights)
{
    const TWorker::TTake take = [this](TWorker::TQueue &queue) { return Take(queue); };
    TPending job;
    // Next may block until something is queued, which is harmless only with no flights; otherwise
    // finished decodings would lie unstored meanwhile, so TryNext is used.
    quint64 run = 0;
    // With nothing under way the thread may wait for the queue itself.
    const bool taken = flights.empty() ? m_worker.Next(job, run, take) : m_worker.TryNext(job, run, take);
    if (!taken)
        return false;
    if (job.Wait) {
        if (flights.empty())
            m_worker.Pause(static_cast<int>(k_IdleWait.count()));
        return false;
    }
    Begin(job, run, db, flights);
    return true;
}

void TStripImageLoad::Begin(const TPending &job, quint64 run, const TImporterDataBaseHelper &db, TFlights &flights)
{
    TFlight flight{job, run, {}, false, nullptr, nullptr};
    try {
        std::optional<TStripLoadResult> examined = Examine(job.Entry.Path, m_log);
        if (!examined) {
            // No flight is made; the entry goes back to the queue and is tried again after
            // k_RetryWait.
            Settle(job, run, false);
            return;
        }
        flight.Result = std::move(*examined);
        // Only a fingerprint without a row needs thumbnails. A gone file has no fingerprint to
        // look up.
        if (!flight.Result.Gone)
            flight.MakeThumbnails = LookUp(db, flight.Result, m_log) == -1;
    } catch (...) {
        Log(QStringLiteral("Except"));
        Settle(job, run, false);
        return;
    }
    flight.Result.Generation = job.Generation;
    if (!flight.Result.Gone) {
        // Shared by flight and job, so a decoding still running when its flight is dropped keeps
        // valid memory to write to.
        auto decoded = std::make_shared<TDecoded>();
        flight.Decoded = decoded;
        flight.Decoding = m_pool.Submit([this, decoded, path = job.Entry.Path, make = flight.MakeThumbnails] {
            try {
                Decode(path, make, *decoded);
            } catch (...) {
                // An exception must still lead to Done: a flight that never became ready would
                // hold up all those behind it.
                decoded->Failed = true;
            }
            // The release pairs with the acquire in Ready, which makes the decoded fields visible
            // to the loader's thread. Done is set before Wake so that the woken loop finds it.
            decoded->Done.store(true, std::memory_order_release);
            Wake();
        });
    }
    // A gone file joins the row too, ready at once, so that results keep the order of picking.
    flights.push_back(std::move(flight));
}

bool TStripImageLoad::HandOn(const TImporterDataBaseHelper &db, TFlights &flights)
{
    // Counts only the unbroken run of ready flights at the front: if the first and third are ready
    // but not the second, count is 1.
    size_t count = 0;
    while (count < flights.size() && flights[count].Ready())
        ++count;
    if (count == 0)
        return false;
    const std::vector<bool> stored = StoreRows(db, flights, count);
    std::vector<TFlight> done;
    done.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        done.push_back(std::move(flights.front()));
        flights.pop_front();
    }
    for (size_t i = 0; i < done.size(); ++i) {
        TFlight &flight = done[i];
        const bool failed = flight.Decoded && flight.Decoded->Failed;
        if (failed)
            Log(QStringLiteral("Except"));
        else if (flight.Decoded)
            Complete(flight.Result, *flight.Decoded, flight.MakeThumbnails, stored[i], m_log);
        // Settling comes before delivering. The other way round, a file received, forgotten and
        // queued again in between would be marked busy with no work left to clear it.
        Settle(flight.Job, flight.Run, !failed);
        if (!failed)
            m_worker.Deliver(flight.Run, std::move(flight.Result));
    }
    return true;
}

std::vector<bool> TStripImageLoad::StoreRows(const TImporterDataBaseHelper &db, const TFlights &flights,
                                             size_t count) const
{
    std::vector<bool> stored(count, false);
    std::vector<size_t> rows;
    for (size_t i = 0; i < count; ++i) {
        const TFlight &flight = flights[i];
        // Made is true only when thumbnails were asked for and succeeded, so files already in the
        // catalogue and gone files add no row.
        if (flight.Decoded && !flight.Decoded->Failed && flight.Decoded->Made && !m_worker.Superseded(flight.Run))
            rows.push_back(i);
    }
    const auto store = [&] {
        for (const size_t i : rows) {
            const TFlight &flight = flights[i];
            const TThumbnailStreams &streams = flight.Decoded->Streams;
            stored[i] = db.AddImage(flight.Result.Hash, streams.Small, flight.Job.Entry.Date, streams.Large) != -1;
        }
        // True even if single rows failed: `stored` tells which, and the other rows keep their
        // transaction.
        return true;
    };
    // Several rows in one transaction (each its own savepoint); should the
    // transaction fail as a whole, each row on its own.
    if (rows.size() > 1 && db.Write(store))
        return stored;
    // A transaction that failed may have left true for rows it did not keep, so the flags start
    // over. A single row comes straight here.
    std::fill(stored.begin(), stored.end(), false);
    store();
    return stored;
}

void TStripImageLoad::Prune(TFlights &flights, quint64 &changesSeen)
{
    // A new filling or a stop: nothing under way is wanted any more.
    std::erase_if(flights, [this](const TFlight &flight) {
        if (!m_worker.Superseded(flight.Run))
            return false;
        if (flight.Decoding)
            flight.Decoding->Cancel();
        return true;
    });
    if (flights.empty())
        return;
    // Files that left the part of the strip worked on, or the strip, and
    // that wait for a decoding thread make way for those now wanted.
    if (m_worker.Look([this](const TWorker::TQueue &) { return m_changes; }) == changesSeen)
        return;
    m_worker.Edit([&](TWorker::TQueue &queue) {
        // Noted under the lock together with the queue it describes, so a later change is seen in
        // the next pass.
        changesSeen = m_changes;
        std::erase_if(flights, [&](const TFlight &flight) {
            const auto it = std::find_if(queue.begin(), queue.end(),
                                         [&](const TPending &p) { return p.Entry.Path == flight.Job.Entry.Path; });
            // Takes the index from the queue, not from the flight, since a newer list may have
            // moved the file.
            const bool wanted = it != queue.end() && Wanted(it->Entry.Index);
            // The order matters: a gone file has no Decoding, but Ready is true for it and keeps
            // the null pointer from being used.
            if (wanted || flight.Ready() || !flight.Decoding->Cancel())
                return false;
            // Lets the file be taken again in this run, once it comes back into range.
            if (it != queue.end())
                it->BusyIn = 0;
            return true;
        });
    });
}

void TStripImageLoad::GiveUp(TFlights &flights)
{
    // Cancels the jobs still waiting; the results of those already running are ignored.
    for (const TFlight &flight : flights)
        if (flight.Decoding)
            flight.Decoding->Cancel();
    flights.clear();
}

void TStripImageLoad::Settle(const TPending &job, quint64 run, bool loaded)
{
    m_worker.Edit([&](TWorker::TQueue &queue) {
        // The entry may already belong to a newer run, which must not inherit this one's busy mark
        // or retry time.
        if (m_worker.Superseded(run))
            return;
        const auto it =
            std::find_if(queue.begin(), queue.end(), [&](const TPending &p) { return p.Entry.Path == job.Entry.Path; });
        if (it == queue.end())
            return;
        if (loaded) {
            it->BusyIn = run;
        } else { // not readable now: later, and the others first
            it->BusyIn = 0;
            it->RetryAt = std::chrono::steady_clock::now() + k_RetryWait;
        }
    });
}

void TStripImageLoad::Received(TStripLoadResult result)
{
    // Only now is the file handed out: a result dropped on its way (a stop)
    // leaves it queued for the next start.
    m_worker.Edit([&](TWorker::TQueue &queue) {
        std::erase_if(queue, [&](const TPending &p) { return p.Entry.Path == result.Path; });
        m_handed.insert(result.Path);
    });
    // Called after Edit has returned, so the sink may itself call SetQueue or Forget, which need
    // the same lock.
    m_sink(std::move(result));
}

std::optional<TStripLoadResult> TStripImageLoad::LoadFile(const TImporterDataBaseHelper &db, const QString &path,
                                                          TDateTime date, TStripDebugLog *log,
                                                          const TCancelled &cancelled)
{
    std::optional<TStripLoadResult> result = Examine(path, log);
    if (!result || result->Gone)
        return result;
    if (cancelled && cancelled())
        return std::nullopt;
    const bool make = LookUp(db, *result, log) == -1;
    TDecoded decoded;
    Decode(path, make, decoded);
    // Asked again before AddImage, so a load cancelled during decoding leaves no row behind.
    if (cancelled && cancelled())
        return std::nullopt;
    const bool stored =
        decoded.Made && db.AddImage(result->Hash, decoded.Streams.Small, date, decoded.Streams.Large) != -1;
    Complete(*result, decoded, make, stored, log);
    return result;
}

std::optional<TStripLoadResult> TStripImageLoad::Examine(const QString &path, TStripDebugLog *log)
{
    const auto write = [&](const QString &text) {
        if (log)
            log->Write(text);
    };
    write(QStringLiteral("Обработка файла ") + path);
    TStripLoadResult result;
    result.Path = path;
    // Opened only to learn whether and why access fails; the descriptor is closed again before the
    // fingerprint is taken.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, because writing the log may change errno.
        const int error = errno;
        write(QStringLiteral("Нет доступа к файлу ") + path);
        // These two mean that the path no longer exists. Anything else, such as EACCES, may pass,
        // so the file is left for a later try.
        if (error != ENOENT && error != ENOTDIR)
            return std::nullopt;
        write(QStringLiteral("Файл удален ") + path);
        result.Gone = true;
        return result;
    }
    ::close(fd);

    QByteArray hash;
    if (!FileFingerprint(path, 0, hash)) {
        // Held for writing by another program: its contents are not final.
        write(QStringLiteral("HashCode ") + path + QStringLiteral(" error"));
        return std::nullopt;
    }
    result.Hash = hash;
    write(QStringLiteral("HashCode ") + path + QLatin1Char(' ') + QString::fromLatin1(hash));
    return result;
}

int TStripImageLoad::LookUp(const TImporterDataBaseHelper &db, const TStripLoadResult &examined, TStripDebugLog *log)
{
    const int id = db.FindImageIdByHash(examined.Hash);
    if (log) {
        if (id == -1)
            log->Write(QStringLiteral("Файл в базе не найден ") + examined.Path);
        else
            log->Write(QStringLiteral("Файл в базе найден ") + examined.Path + QStringLiteral(" ID:") +
                       QString::number(id));
    }
    return id;
}

void TStripImageLoad::Decode(const QString &path, bool makeThumbnails, TDecoded &decoded)
{
    if (makeThumbnails)
        decoded.Made = CreateThumbnailStreams(path, decoded.Streams);
    // Read for catalogued pictures too, since the result carries width, height and size either
    // way.
    GetImageFileSize(path, decoded.Width, decoded.Height);
    decoded.Size = FileSize(path);
}

void TStripImageLoad::Complete(TStripLoadResult &result, const TDecoded &decoded, bool madeThumbnails, bool stored,
                               TStripDebugLog *log)
{
    // True when a row was found or the thumbnails were made; `stored` only chooses the wording of
    // the log line.
    result.InCatalogue = !madeThumbnails || decoded.Made;
    if (madeThumbnails && log)
        log->Write((stored ? QStringLiteral("Файл в базу загружен ") : QStringLiteral("Файл в базу не загружен ")) +
                   result.Path);
    result.Width = decoded.Width;
    result.Height = decoded.Height;
    result.Size = decoded.Size;
}

} // namespace korvane
