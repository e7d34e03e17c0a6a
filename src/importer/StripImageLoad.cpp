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

qint64 FileSize(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<qint64>(info.st_size) : 0;
}

} // namespace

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

TStripImageLoad::TStripImageLoad(const QString &catalogue, TSink sink, TStripDebugLog *log)
    : m_catalogue(catalogue), m_sink(std::move(sink)), m_log(log)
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
    m_worker.Stop();
}

void TStripImageLoad::SetQueue(std::vector<TStripLoadEntry> entries, quint64 generation)
{
    // A new filling: what was queued or under way belongs to the old one.
    if (generation != Generation())
        m_worker.Restart();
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
            // A file waiting for its retry keeps waiting, and one whose
            // result is on its way is not taken again.
            for (const TPending &old : queue)
                if (old.Entry.Path == entry.Path) {
                    pending.RetryAt = old.RetryAt;
                    pending.DeliveredIn = old.DeliveredIn;
                    break;
                }
            pending.Entry = std::move(entry);
            fresh.push_back(std::move(pending));
        }
        queue = std::move(fresh);
    });
}

void TStripImageLoad::Forget(const QString &path)
{
    m_worker.Edit([&](TWorker::TQueue &) { m_handed.remove(path); });
}

quint64 TStripImageLoad::Generation() const
{
    return m_worker.Look([this](const TWorker::TQueue &) { return m_generation; });
}

void TStripImageLoad::SetVisibleRange(int first, int last)
{
    m_worker.Edit([&](TWorker::TQueue &) {
        m_firstVisible = first;
        m_lastVisible = last;
    });
}

void TStripImageLoad::SetWorkEnabled(bool on)
{
    m_worker.Edit([&](TWorker::TQueue &) { m_workEnabled = on; });
}

void TStripImageLoad::SetLoadAllImages(bool on)
{
    m_worker.Edit([&](TWorker::TQueue &) { m_loadAll = on; });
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
        task = queue[*next];
        task.Generation = m_generation;
    } else {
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
    const auto ready = [&](size_t i) { return queue[i].RetryAt <= now && queue[i].DeliveredIn != run; };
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
    if (m_loadAll) {
        if (auto i = firstFrom(m_firstVisible, lastIndex))
            return i;
        return firstFrom(0, lastIndex);
    }
    // The visible part and as much again below it, then as much above it.
    if (auto i = firstFrom(m_firstVisible, std::min(2 * m_lastVisible - m_firstVisible, lastIndex)))
        return i;
    const int low = std::max(2 * m_firstVisible - m_lastVisible + 1, 0);
    for (size_t i = queue.size(); i-- > 0;) {
        const int index = queue[i].Entry.Index;
        if (index < low)
            break;
        if (index <= m_firstVisible && ready(i))
            return i;
    }
    return std::nullopt;
}

void TStripImageLoad::Log(const QString &text) const
{
    if (m_log)
        m_log->Write(text);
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
    TImporterDataBaseHelper db(&connection);
    const TWorker::TTake take = [this](TWorker::TQueue &queue) { return Take(queue); };
    TPending job;
    quint64 run = 0;
    while (m_worker.Next(job, run, take)) {
        if (job.Wait) {
            m_worker.Pause(static_cast<int>(k_IdleWait.count()));
            continue;
        }
        std::optional<TStripLoadResult> result;
        try {
            result = LoadFile(db, job.Entry.Path, job.Entry.Date, m_log,
                              [&] { return m_worker.Stopping() || m_worker.Superseded(run); });
        } catch (...) {
            Log(QStringLiteral("Except"));
        }
        Settle(job, run, result.has_value());
        if (result) {
            result->Generation = job.Generation;
            m_worker.Deliver(run, std::move(*result));
        }
    }
}

void TStripImageLoad::Settle(const TPending &job, quint64 generation, bool loaded)
{
    m_worker.Edit([&](TWorker::TQueue &queue) {
        if (m_worker.Superseded(generation))
            return;
        const auto it =
            std::find_if(queue.begin(), queue.end(), [&](const TPending &p) { return p.Entry.Path == job.Entry.Path; });
        if (it == queue.end())
            return;
        if (loaded)
            it->DeliveredIn = generation;
        else // not readable now: later, and the others first
            it->RetryAt = std::chrono::steady_clock::now() + k_RetryWait;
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
    m_sink(std::move(result));
}

std::optional<TStripLoadResult> TStripImageLoad::LoadFile(const TImporterDataBaseHelper &db, const QString &path,
                                                          TDateTime date, TStripDebugLog *log,
                                                          const TCancelled &cancelled)
{
    const auto write = [&](const QString &text) {
        if (log)
            log->Write(text);
    };
    write(QStringLiteral("Обработка файла ") + path);
    TStripLoadResult result;
    result.Path = path;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        write(QStringLiteral("Нет доступа к файлу ") + path);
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
    if (cancelled && cancelled())
        return std::nullopt;

    const int id = db.FindImageIdByHash(hash);
    if (id == -1) {
        write(QStringLiteral("Файл в базе не найден ") + path);
        TThumbnailStreams streams;
        result.InCatalogue = CreateThumbnailStreams(path, streams);
        if (cancelled && cancelled())
            return std::nullopt;
        const bool stored = result.InCatalogue && db.AddImage(hash, streams.Small, date, streams.Large) != -1;
        write((stored ? QStringLiteral("Файл в базу загружен ") : QStringLiteral("Файл в базу не загружен ")) + path);
    } else {
        result.InCatalogue = true;
        write(QStringLiteral("Файл в базе найден ") + path + QStringLiteral(" ID:") + QString::number(id));
    }
    GetImageFileSize(path, result.Width, result.Height);
    result.Size = FileSize(path);
    return result;
}

} // namespace korvane
